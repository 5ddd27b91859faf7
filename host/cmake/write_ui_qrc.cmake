# Writes the resource list of the built page: every file under UI_DIST as
# ":/ui/<relative path>". The list carries a digest of all names and contents
# and is rewritten only when that digest changes, so rcc reruns exactly when
# the page changed.
if(NOT IS_DIRECTORY "${UI_DIST}" OR NOT EXISTS "${UI_DIST}/index.html")
  message(FATAL_ERROR "${UI_DIST}/index.html is missing: build the page first (make ui)")
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${UI_DIST}" "${UI_DIST}/*")
list(SORT files)

set(entries "")
set(digest_input "")
foreach(file IN LISTS files)
  file(SHA256 "${UI_DIST}/${file}" hash)
  string(APPEND digest_input "${file}:${hash}\n")
  string(APPEND entries "    <file alias=\"${file}\">${UI_DIST}/${file}</file>\n")
endforeach()
string(SHA256 digest "${digest_input}")

set(content "<!DOCTYPE RCC>\n<!-- page digest ${digest} -->\n<RCC version=\"1.0\">\n  <qresource prefix=\"/ui\">\n${entries}  </qresource>\n</RCC>\n")
if(EXISTS "${QRC}")
  file(READ "${QRC}" previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${QRC}" "${content}")
