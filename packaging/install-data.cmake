# Installs the data folder: every file of the build's program folder that is
# not a program (the resource library, image archives, loose pictures and
# sounds, the web page, the languages' folder locale/, and whatever else the
# asset build puts there), so no list has to be kept in step with the asset
# build.
# Set by the install rule: QUADRILL_DATA_SOURCE, QUADRILL_DATA_DEST.
if(IS_ABSOLUTE "${QUADRILL_DATA_DEST}")
  set(dest "${QUADRILL_DATA_DEST}")
else()
  set(dest "${CMAKE_INSTALL_PREFIX}/${QUADRILL_DATA_DEST}")
endif()
file(GLOB entries LIST_DIRECTORIES false "${QUADRILL_DATA_SOURCE}/*")
set(data)
foreach(f IN LISTS entries)
  file(READ "${f}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    list(APPEND data "${f}")
  endif()
endforeach()
if(NOT EXISTS "${QUADRILL_DATA_SOURCE}/Quadrill.dll")
  message(FATAL_ERROR "No Quadrill.dll in ${QUADRILL_DATA_SOURCE}: build the game first")
endif()
file(INSTALL DESTINATION "${dest}" TYPE FILE FILES ${data})
# Each language's catalogue and pictures, as the build lays them out.
if(IS_DIRECTORY "${QUADRILL_DATA_SOURCE}/locale")
  file(INSTALL DESTINATION "${dest}" TYPE DIRECTORY FILES "${QUADRILL_DATA_SOURCE}/locale")
endif()
