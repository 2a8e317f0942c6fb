# orvane_core_library(<name> SOURCES ... [LIBS ...] [PRIVATE_LIBS ...])
# A library without widgets. Two checks run in every build, so a widget that creeps into a
# core library fails the build instead of waiting for a reviewer:
# - <name>_linkcheck links the library's own objects against nothing but its declared
#   dependencies: a widget symbol is an undefined reference there;
# - <name>_headercheck preprocesses `#include <QWidget>` with the library's include path
#   and fails unless the header is not found (and <QObject> is, so the check means something).
# Dependencies are limited to Qt Core, Sql, Network, DBus, the system libraries found through
# pkg-config or SQLite's package, and other core libraries.
set(ORVANE_CORE_ALLOWED_QT Qt6::Core Qt6::Sql Qt6::Network Qt6::DBus)
set(_orvane_core_dir ${CMAKE_CURRENT_LIST_DIR})

function(orvane_core_library name)
  cmake_parse_arguments(C "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${C_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${C_LIBS})
  target_link_libraries(${name} PRIVATE ${C_PRIVATE_LIBS})
  set_target_properties(${name} PROPERTIES ORVANE_CORE_LIBRARY TRUE ORVANE_CORE_DEPS "${C_LIBS};${C_PRIVATE_LIBS}")
  # Other core libraries may be declared later in the tree: checked once all are known.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _orvane_check_core_deps ${name})")

  set(stub ${CMAKE_BINARY_DIR}/core_checks/linkcheck_main.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "int main() { return 0; }\n")
  endif()
  add_executable(${name}_linkcheck ${stub} $<TARGET_OBJECTS:${name}>)
  target_link_libraries(${name}_linkcheck PRIVATE ${C_LIBS} ${C_PRIVATE_LIBS})
  target_link_options(${name}_linkcheck PRIVATE -Wl,--no-undefined)
  set_target_properties(${name}_linkcheck PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/core_checks)

  set(stamp ${CMAKE_BINARY_DIR}/core_checks/${name}.headercheck)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER} -DLIBRARY=${name} -DSTAMP=${stamp}
            "-DINCLUDES=$<JOIN:$<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>,|>"
            -P ${_orvane_core_dir}/CheckNoWidgetHeader.cmake
    DEPENDS ${_orvane_core_dir}/CheckNoWidgetHeader.cmake
    COMMENT "Checking that ${name} cannot include widget headers"
    VERBATIM)
  add_custom_target(${name}_headercheck ALL DEPENDS ${stamp})
endfunction()

function(_orvane_check_core_deps name)
  get_target_property(deps ${name} ORVANE_CORE_DEPS)
  foreach(dep ${deps})
    if(dep IN_LIST ORVANE_CORE_ALLOWED_QT OR dep MATCHES "^(PkgConfig|SQLite)::")
      continue()
    endif()
    if(TARGET ${dep})
      get_target_property(core ${dep} ORVANE_CORE_LIBRARY)
      if(core)
        continue()
      endif()
    endif()
    message(FATAL_ERROR "Core library ${name} may not depend on ${dep}: only Qt Core, Sql, Network, "
                        "DBus, system libraries and other core libraries")
  endforeach()
endfunction()
