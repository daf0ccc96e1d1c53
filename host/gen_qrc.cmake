# Writes a Qt resource file listing every file of the built page under /page and the window
# icons under /icons. Run at build time, since the page's file names carry content hashes.
file(GLOB_RECURSE page_files RELATIVE ${DIST} ${DIST}/*)
list(SORT page_files)
set(body "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/page\">\n")
foreach(f IN LISTS page_files)
  string(APPEND body "  <file alias=\"${f}\">${DIST}/${f}</file>\n")
endforeach()
string(APPEND body "</qresource>\n<qresource prefix=\"/icons\">\n")
foreach(size 32 128 256)
  string(APPEND body "  <file alias=\"velnor-${size}.png\">${ICONS}/velnor-${size}.png</file>\n")
endforeach()
string(APPEND body "</qresource>\n</RCC>\n")
file(WRITE ${OUT} "${body}")
