# The manifest of the data folder (Quadrill.manifest): name, size and
# SHA-256 of every data file the build puts there, written after them.
set(QUADRILL_MANIFEST ${QUADRILL_BIN_DIR}/Quadrill.manifest)
set(manifest_files ${QUADRILL_BIN_DIR}/Quadrill.dll ${archive_outputs} ${loose_outputs} ${language_outputs})
list(SORT manifest_files)
add_custom_command(OUTPUT ${QUADRILL_MANIFEST}
  COMMAND ${CMAKE_COMMAND} -DOUT=${QUADRILL_MANIFEST} "-DFILES=${manifest_files}" -DBASE=${QUADRILL_BIN_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/WriteManifest.cmake
  DEPENDS ${manifest_files} ${CMAKE_SOURCE_DIR}/cmake/WriteManifest.cmake
  COMMENT "Writing the data manifest Quadrill.manifest"
  VERBATIM)
add_custom_target(quadrill_manifest ALL DEPENDS ${QUADRILL_MANIFEST})
# The data files are made by quadrill_assets alone; this only reads them.
add_dependencies(quadrill_manifest quadrill_assets)
