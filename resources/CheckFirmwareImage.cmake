# Checks a supplied firmware image before it is embedded: exactly 262,144
# bytes (the 256 KiB user area from 0xFFFC0000) with its top 16 KiB blank
# (0xFF), since the tool never programs them.
#
# As a function: nvq_check_firmware_image(<path>) stops the configuration
# with a message that says what is wrong.
# As a script (the build step):
#   cmake -DNVQ_CHECK_IMAGE=<path> [-DNVQ_CHECK_OUT=<copy>] -P CheckFirmwareImage.cmake
# checks again (the file may have changed since configuring) and copies it.

set(NVQ_FIRMWARE_IMAGE_SIZE 262144)
set(NVQ_FIRMWARE_BLANK_TOP 16384)

function(nvq_check_firmware_image path)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    message(FATAL_ERROR "NVQ_FIRMWARE_IMAGE: \"${path}\" is not a file.")
  endif()
  file(SIZE "${path}" size)
  if(NOT size EQUAL NVQ_FIRMWARE_IMAGE_SIZE)
    message(FATAL_ERROR "NVQ_FIRMWARE_IMAGE: \"${path}\" has ${size} bytes; a raw image of the "
      "256 KiB user area (0xFFFC0000-0xFFFFFFFF) has exactly ${NVQ_FIRMWARE_IMAGE_SIZE}.")
  endif()
  math(EXPR top "${NVQ_FIRMWARE_IMAGE_SIZE} - ${NVQ_FIRMWARE_BLANK_TOP}")
  file(READ "${path}" hex OFFSET ${top} LIMIT ${NVQ_FIRMWARE_BLANK_TOP} HEX)
  # Removing every "f" leaves something exactly when a byte is not 0xFF.
  string(REPLACE "f" "" rest "${hex}")
  if(NOT rest STREQUAL "")
    math(EXPR top_hex "${top}" OUTPUT_FORMAT HEXADECIMAL)
    message(FATAL_ERROR "NVQ_FIRMWARE_IMAGE: \"${path}\" has data in its top 16 KiB "
      "(from offset ${top_hex}, address 0xFFFFC000); that area is never programmed and must be all 0xFF.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED NVQ_CHECK_IMAGE)
  nvq_check_firmware_image("${NVQ_CHECK_IMAGE}")
  if(DEFINED NVQ_CHECK_OUT)
    file(COPY_FILE "${NVQ_CHECK_IMAGE}" "${NVQ_CHECK_OUT}" ONLY_IF_DIFFERENT)
  endif()
endif()
