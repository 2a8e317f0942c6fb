# Run by orvane_core_library's header check: -DCOMPILER, -DLIBRARY, -DSTAMP, and -DINCLUDES
# (the library's include folders, separated by "|").
string(REPLACE "|" ";" dirs "${INCLUDES}")
set(flags -std=c++20 -E -o /dev/null -x c++)
foreach(dir ${dirs})
  list(APPEND flags -I${dir})
endforeach()

get_filename_component(work ${STAMP} DIRECTORY)
set(probe ${work}/${LIBRARY}_probe.cpp)

function(preprocess header result_var output_var)
  file(WRITE ${probe} "#include <${header}>\n")
  execute_process(COMMAND ${COMPILER} ${flags} ${probe} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result_var} ${rc} PARENT_SCOPE)
  set(${output_var} "${out}" PARENT_SCOPE)
endfunction()

# Without Qt on the path at all the widget header would be missing for the wrong reason.
preprocess(QObject rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${LIBRARY}: the header check cannot find <QObject>:\n${out}")
endif()

preprocess(QWidget rc out)
if(rc EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} is a core library, yet its include path offers <QWidget>: "
                      "it links Qt Widgets or a widget library")
endif()
if(NOT out MATCHES "QWidget")
  message(FATAL_ERROR "${LIBRARY}: the header check failed for another reason:\n${out}")
endif()
file(REMOVE ${probe})
file(WRITE ${STAMP} "")
