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
vesk_store_setting(VESK_EPIC_LIVE_SANDBOX_ID "placeholder-live-sandbox" "Epic live sandbox id")
vesk_store_setting(VESK_EPIC_DEV_DEPLOYMENT_ID "placeholder-dev-deployment" "Epic development deployment id")
vesk_store_setting(VESK_EPIC_STAGE_DEPLOYMENT_ID "placeholder-stage-deployment" "Epic staging deployment id")
vesk_store_setting(VESK_EPIC_LIVE_DEPLOYMENT_ID "placeholder-live-deployment" "Epic live deployment id")
vesk_store_setting(VESK_EPIC_PRODUCT_ID "placeholder-product" "Epic product id")
vesk_store_setting(VESK_EPIC_CLIENT_ID "placeholder-client" "Epic client id")
vesk_store_setting(VESK_EPIC_CLIENT_SECRET "placeholder-secret" "Epic client secret")
vesk_store_setting(VESK_PLAYFAB_TITLE_ID "0" "Online service title id")
vesk_store_setting(VESK_PLAYFAB_ENDPOINT "https://placeholder.invalid" "Online service endpoint of the title")
vesk_store_setting(VESK_COMPANION_HOST "companion.invalid" "Host name of the companion page")

configure_file(${CMAKE_CURRENT_LIST_DIR}/store_settings.h.in ${CMAKE_BINARY_DIR}/generated/store_settings.h @ONLY)

# The stores' achievement and statistic keys: a key file (see
# cmake/make_achievement_keys.py), checked here so that a bad key fails the
# configure step with its line named. A relative path is taken from the
# source folder.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(DEFINED ENV{VESK_ACHIEVEMENT_KEYS_FILE})
  set(achievement_keys_default "$ENV{VESK_ACHIEVEMENT_KEYS_FILE}")
else()
  set(achievement_keys_default "${PROJECT_SOURCE_DIR}/online/achievement_keys.txt")
endif()
set(VESK_ACHIEVEMENT_KEYS_FILE "${achievement_keys_default}" CACHE FILEPATH
  "Achievement and statistic keys, one per line; see cmake/make_achievement_keys.py")
cmake_path(ABSOLUTE_PATH VESK_ACHIEVEMENT_KEYS_FILE BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE keys_file)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_achievement_keys.py ${keys_file}
          ${CMAKE_BINARY_DIR}/generated/achievement_keys.h
  RESULT_VARIABLE keys_failed ERROR_VARIABLE keys_error)
if(keys_failed)
  string(STRIP "${keys_error}" keys_error)
  message(FATAL_ERROR "VESK_ACHIEVEMENT_KEYS_FILE: ${keys_error}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${keys_file}
  ${CMAKE_CURRENT_LIST_DIR}/make_achievement_keys.py)
