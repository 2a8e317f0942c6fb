# ORVANE_SANITIZE=address,undefined builds everything with those sanitizers (scripts/test.sh
# --sanitize does so in build-san). A report ends the program at once, so a test that makes
# one fails; cmake/OrvaneTest.cmake passes the run-time options and suppressions to the tests.
set(ORVANE_SANITIZE "" CACHE STRING "Sanitizers to build with, comma-separated (e.g. address,undefined)")

# ORVANE_FUZZ=ON makes the libFuzzer programs of fuzz/ besides the corpus replays every build
# has. libFuzzer comes with clang (configure with CC=clang CXX=clang++); the code under test
# gets libFuzzer's coverage hooks and, unless other sanitizers are named, ASan and UBSan.
option(ORVANE_FUZZ "Build the libFuzzer programs in fuzz/ (clang)" OFF)
if(ORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORVANE_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  if(NOT ORVANE_SANITIZE)
    set(ORVANE_SANITIZE address,undefined)
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(ORVANE_SANITIZE)
  add_compile_options(-fsanitize=${ORVANE_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ORVANE_SANITIZE})
  # halt_on_error: the first report ends the program. The leak suppressions name leaks inside
  # Qt, D-Bus and fontconfig only; each line says why it is there.
  set(ORVANE_SANITIZER_ENV
      "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
      "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
endif()
