# Writes OUT: a C++ source that defines NAMESPACE::k<NAME>Page, k<NAME>Style and k<NAME>Script,
# which HEADER declares, from PAGE and the '|'-separated lists STYLES and SCRIPTS, each file's
# text as a raw string literal. Run as `cmake -DOUT=... -DNAME=... -DNAMESPACE=... -DHEADER=...
# -DPAGE=... -DSTYLES=... -DSCRIPTS=... [-DIMPORTS=...] -P EmbedPage.cmake`; quarn_embed_page
# (QuarnPages.cmake) runs it for a page that pages/pages.cmake lists.
#
# A SCRIPTS entry GLOBAL=PATH is an ES module (a library published only as modules) that
# becomes a plain script defining the variable GLOBAL, an object of its exports; its imports
# name earlier ones through IMPORTS, '|'-separated SPECIFIER=GLOBAL pairs. Only the shape
# bundlers emit is taken: named imports and one export list, at the top level.
set(delimiter "quarn_asset")
foreach(required OUT NAME NAMESPACE HEADER PAGE)
  if(NOT ${required})
    message(FATAL_ERROR "EmbedPage.cmake: -D${required}= is required")
  endif()
endforeach()

function(missing f)
  message(FATAL_ERROR "page: ${f} is missing. The chart and 3-D libraries come from the npm packages "
                      "of package-lock.json: run scripts/setup (it runs npm ci).")
endfunction()

# The module's text as a plain script: var GLOBAL = (function () { ...; return {exports}; })();
function(module_as_script out path global)
  file(READ "${path}" text)
  set(names "[ \t\r\n]*{([^}]*)}[ \t\r\n]*")
  set(from "from[ \t\r\n]*[\"']([^\"']*)[\"']")
  set(head "")
  set(reexported "")
  foreach(kind import export)
    string(REGEX MATCHALL "${kind}${names}${from}" statements "${text}")
    foreach(statement IN LISTS statements)
      string(REGEX REPLACE "^${kind}${names}${from}$" "\\1" list "${statement}")
      string(REGEX REPLACE "^${kind}${names}${from}$" "\\2" specifier "${statement}")
      set(source "")
      foreach(pair IN LISTS import_map)
        if(pair MATCHES "^(.*)=([A-Za-z_][A-Za-z0-9_]*)$" AND CMAKE_MATCH_1 STREQUAL specifier)
          set(source ${CMAKE_MATCH_2})
        endif()
      endforeach()
      if(NOT source)
        message(FATAL_ERROR "page: ${path} imports '${specifier}', which IMPORTS does not name")
      endif()
      if(kind STREQUAL "import")
        # {A as a, B} binds a and B; the destructuring {A: a, B} does the same
        string(REGEX REPLACE "[ \t\r\n]+as[ \t\r\n]+" ":" list "${list}")
        string(APPEND head "const {${list}} = ${source};\n")
      else()
        # re-exported: {A as B, C} from S is the object {B: S.A, C: S.C}
        string(REGEX REPLACE "([A-Za-z0-9_$]+)[ \t\r\n]+as[ \t\r\n]+([A-Za-z0-9_$]+)" "\\2:@\\1" list "${list}")
        string(REGEX REPLACE "(^|,)[ \t\r\n]*([A-Za-z0-9_$]+)[ \t\r\n]*(,|$)" "\\1\\2:@\\2\\3" list "${list}")
        string(REGEX REPLACE "(^|,)[ \t\r\n]*([A-Za-z0-9_$]+)[ \t\r\n]*(,|$)" "\\1\\2:@\\2\\3" list "${list}")
        string(REPLACE "@" "${source}." list "${list}")
        string(APPEND reexported "${list},")
      endif()
      string(REPLACE "${statement}" "" text "${text}")
    endforeach()
  endforeach()
  string(REGEX MATCHALL "export${names}" exports "${text}")
  list(LENGTH exports count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "page: ${path} has ${count} export lists where one was expected")
  endif()
  string(REGEX REPLACE "^export${names}$" "\\1" list "${exports}")
  string(REPLACE "${exports}" "" text "${text}")
  # {a as A} exports a under the name A: the object {A: a}
  string(REGEX REPLACE "([A-Za-z0-9_$]+)[ \t\r\n]+as[ \t\r\n]+([A-Za-z0-9_$]+)" "\\2:\\1" list "${list}")
  set(list "${reexported}${list}")
  if(text MATCHES "(^|[;}\n])[ \t]*(import|export)[ \t\r\n]*[{*]")
    message(FATAL_ERROR "page: ${path} has an import or export this embedding does not handle")
  endif()
  set(${out} "var ${global} = (function () {\n'use strict';\n${head}${text}\nreturn {${list}};\n})();\n" PARENT_SCOPE)
endfunction()

# Joins the files' texts; fails when one is missing or holds what would end its container.
function(read_texts out files forbidden what)
  string(REPLACE "|" ";" files "${files}")
  set(text "")
  foreach(f IN LISTS files)
    set(global "")
    if(f MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
      set(global ${CMAKE_MATCH_1})
      set(f ${CMAKE_MATCH_2})
    endif()
    if(NOT EXISTS "${f}")
      missing("${f}")
    endif()
    if(global)
      module_as_script(content "${f}" ${global})
    else()
      file(READ "${f}" content)
    endif()
    if(content MATCHES "\\)${delimiter}\"")
      message(FATAL_ERROR "page: ${f} holds the embedding delimiter ${delimiter}")
    endif()
    if(forbidden AND content MATCHES "${forbidden}")
      message(FATAL_ERROR "page: ${f} holds a closing ${what} tag, which would end the page's block early")
    endif()
    string(APPEND text "${content}\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" import_map "${IMPORTS}")
read_texts(page "${PAGE}" "" "")
read_texts(style "${STYLES}" "</[sS][tT][yY][lL][eE]" "style")
read_texts(script "${SCRIPTS}" "</[sS][cC][rR][iI][pP][tT]" "script")

file(WRITE "${OUT}.tmp"
  "// Generated by cmake/EmbedPage.cmake from the page's files; do not edit.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace ${NAMESPACE} {\n\n"
  "const std::string_view k${NAME}Page = R\"${delimiter}(${page})${delimiter}\";\n\n"
  "const std::string_view k${NAME}Style = R\"${delimiter}(${style})${delimiter}\";\n\n"
  "const std::string_view k${NAME}Script = R\"${delimiter}(${script})${delimiter}\";\n\n"
  "}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
