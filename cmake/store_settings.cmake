# Store identifiers and credentials are build settings, filled from the build
# environment; the defaults are placeholders, never real values.
function(vesk_store_setting name default doc)
  if(DEFINED ENV{${name}})
    set(${name} "$ENV{${name}}" CACHE STRING "${doc}")
  else()
    set(${name} "${default}" CACHE STRING "${doc}")
  endif()
endfunction()

vesk_store_setting(VESK_EPIC_DEV_SANDBOX_ID "placeholder-dev-sandbox" "Epic development sandbox id")
vesk_store_setting(VESK_EPIC_STAGE_SANDBOX_ID "placeholder-stage-sandbox" "Epic staging sandbox id")

configure_file(${CMAKE_CURRENT_LIST_DIR}/store_settings.h.in ${CMAKE_BINARY_DIR}/generated/store_settings.h @ONLY)
