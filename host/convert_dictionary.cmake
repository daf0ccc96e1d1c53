# Converts one Hunspell dictionary for the engine: cmake -DCONVERT=tool -DDIC=x.dic -DBDIC=out
# -DWORK=folder -DSTAMP=file [-DOPTIONS=nocompound] -P convert_dictionary.cmake.
#
# The converter misreads some of what Debian's files carry, and the engine then refuses common
# words, so a plain copy is converted instead:
#  - morphological fields (after the condition of an affix rule, after the word in the list) go:
#    spell checking does not use them, Dutch's affix rules are misread with them ("mooie" refused)
#    and Danish's long ones are cut short (the converter's check fails);
#  - with OPTIONS "nocompound" the compound rules go too. British English needs it: its rules (for
#    ordinal numbers only, "21st") use flag characters the converter misreads, and with them the
#    engine refuses common suffixed words ("walked", "barely").
# A dictionary that still does not convert is left out with a warning: the program then does not
# offer it.
get_filename_component(name ${DIC} NAME_WE)
get_filename_component(dir ${DIC} DIRECTORY)
set(plain ${WORK}/${name})
file(MAKE_DIRECTORY ${plain})
file(REMOVE ${BDIC})
set(drop "^$")
if(OPTIONS STREQUAL "nocompound")
  set(drop "^(COMPOUNDRULE|COMPOUNDMIN|ONLYINCOMPOUND)")
endif()
execute_process(
  COMMAND awk -v drop=${drop}
          "$0 ~ drop && drop != \"^$\" { next } ($1 == \"SFX\" || $1 == \"PFX\") && NF > 5 { print $1, $2, $3, $4, $5; next } { print }"
          ${dir}/${name}.aff
  OUTPUT_FILE ${plain}/${name}.aff RESULT_VARIABLE failed)
if(NOT failed)
  execute_process(COMMAND sed -E "2,$ s/[[:space:]].*$//" ${DIC} OUTPUT_FILE ${plain}/${name}.dic
                  RESULT_VARIABLE failed)
endif()
if(NOT failed)
  execute_process(COMMAND ${CONVERT} ${plain}/${name}.dic ${BDIC} RESULT_VARIABLE failed OUTPUT_QUIET
                  ERROR_QUIET)
endif()
if(failed)
  file(REMOVE ${BDIC})
  message(WARNING "The ${name} spelling dictionary did not convert; it is left out")
endif()
file(TOUCH ${STAMP})
