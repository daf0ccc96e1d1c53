# The fixed configuration built into the program (core/base/config.h): the sync service, the
# release manifest, the update public key and the legal pages. Each cache variable left empty
# keeps the value written in config.cpp; the environment variables of the same names without
# "DEFAULT_" still override them at run time.
set(VELNOR_FIXED_CONFIG_SETTINGS
    VELNOR_DEFAULT_SYNC_URL VELNOR_DEFAULT_UPDATE_ENDPOINT VELNOR_DEFAULT_UPDATE_PUBKEY
    VELNOR_DEFAULT_LEGAL_URL)
foreach(setting ${VELNOR_FIXED_CONFIG_SETTINGS})
  set(${setting} "" CACHE STRING "Built-in value of ${setting} (empty: the built-in default)")
endforeach()

# Compiles `target`'s copy of config.cpp with the settings that are set where this is called.
function(velnor_fixed_config target)
  foreach(setting ${VELNOR_FIXED_CONFIG_SETTINGS})
    if(NOT "${${setting}}" STREQUAL "")
      target_compile_definitions(${target} PRIVATE "${setting}=\"${${setting}}\"")
    endif()
  endforeach()
endfunction()
