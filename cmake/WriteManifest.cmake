# cmake -DOUT=<manifest> -DFILES="<file>;<file>..." -P WriteManifest.cmake
# Writes the manifest of the data files: one line per file with its name,
# its size in bytes and its SHA-256, tab-separated. The game checks it at
# start and names any file that is missing or differs.
set(text "# Quadrill data files: name, size in bytes, SHA-256. Checked at every start.\n")
foreach(f ${FILES})
  get_filename_component(name ${f} NAME)
  file(SIZE ${f} size)
  file(SHA256 ${f} hash)
  string(APPEND text "${name}\t${size}\t${hash}\n")
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(RENAME ${OUT}.tmp ${OUT})
