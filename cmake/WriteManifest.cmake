# cmake -DOUT=<manifest> -DFILES="<file>;<file>..." [-DBASE=<folder>] -P WriteManifest.cmake
# Writes the manifest of the data files: one line per file with its name,
# its size in bytes and its SHA-256, tab-separated. The game checks it at
# start and names any file that is missing or differs. Files under BASE are
# named by their path from it (locale/de/buttons.bin), others by their name.
set(text "# Quadrill data files: name, size in bytes, SHA-256. Checked at every start.\n")
foreach(f ${FILES})
  get_filename_component(name ${f} NAME)
  if(BASE)
    file(RELATIVE_PATH rel ${BASE} ${f})
    if(NOT rel MATCHES "^\\.\\.")
      set(name ${rel})
    endif()
  endif()
  file(SIZE ${f} size)
  file(SHA256 ${f} hash)
  string(APPEND text "${name}\t${size}\t${hash}\n")
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(RENAME ${OUT}.tmp ${OUT})
