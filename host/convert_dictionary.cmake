# Converts one Hunspell dictionary for the engine: cmake -DCONVERT=tool -DDIC=x.dic -DBDIC=out
# -DWORK=folder -DSTAMP=file -P convert_dictionary.cmake. When the converter refuses the file as
# it is (Danish carries long morphological fields the engine's format cuts short), it is tried
# again with those fields stripped, which spell checking does not use. A dictionary that still
# does not convert is left out with a warning: the program then does not offer it.
get_filename_component(name ${DIC} NAME_WE)
get_filename_component(dir ${DIC} DIRECTORY)
file(REMOVE ${BDIC})
execute_process(COMMAND ${CONVERT} ${DIC} ${BDIC} RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
if(failed)
  file(REMOVE ${BDIC})
  file(MAKE_DIRECTORY ${WORK})
  execute_process(COMMAND sed -E "2,$ s/[[:space:]].*$//" ${DIC} OUTPUT_FILE ${WORK}/${name}.dic)
  configure_file(${dir}/${name}.aff ${WORK}/${name}.aff COPYONLY)
  execute_process(COMMAND ${CONVERT} ${WORK}/${name}.dic ${BDIC} RESULT_VARIABLE failed OUTPUT_QUIET
                  ERROR_QUIET)
  if(failed)
    file(REMOVE ${BDIC})
    message(WARNING "The ${name} spelling dictionary did not convert; it is left out")
  endif()
endif()
file(TOUCH ${STAMP})
