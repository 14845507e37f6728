# Builds the one self-contained page the server sends at "/": every line of
# ui/index.html that reads <!-- @inline NAME --> is replaced by ui/NAME, wrapped in
# <style> for .css and <script> for .js, so the page needs no second request.
file(READ ${UI_DIR}/index.html page)
string(REGEX MATCHALL "<!-- @inline [A-Za-z0-9_./-]+ -->" markers "${page}")
foreach(marker IN LISTS markers)
  string(REGEX REPLACE "<!-- @inline ([A-Za-z0-9_./-]+) -->" "\\1" name "${marker}")
  file(READ ${UI_DIR}/${name} part)
  if(name MATCHES "\\.css$")
    set(part "<style>\n${part}</style>")
  elseif(name MATCHES "\\.js$")
    set(part "<script>\n${part}</script>")
  endif()
  string(REPLACE "${marker}" "${part}" page "${page}")
endforeach()
file(WRITE ${OUT} "${page}")
