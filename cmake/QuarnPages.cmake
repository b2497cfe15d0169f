# quarn_embed_page(<target> NAME <Name> NAMESPACE <namespace> HEADER <header>)
#
# Builds a page into <target>: a generated source that defines <namespace>::k<Name>Page,
# k<Name>Style and k<Name>Script, which <header> declares, from the files pages/pages.cmake lists
# as QUARN_<NAME>_PAGE, _STYLES, _SCRIPTS and _IMPORTS, joined by EmbedPage.cmake whenever one
# of them changes.

set(QUARN_EMBED_PAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedPage.cmake)

function(quarn_embed_page target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "NAME;NAMESPACE;HEADER" "")
  if(NOT ARG_NAME OR NOT ARG_NAMESPACE OR NOT ARG_HEADER OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quarn_embed_page(${target}): expected NAME, NAMESPACE and HEADER")
  endif()
  string(TOUPPER ${ARG_NAME} key)
  string(TOLOWER ${ARG_NAME} name)
  set(page ${QUARN_${key}_PAGE})
  set(styles ${QUARN_${key}_STYLES})
  set(scripts ${QUARN_${key}_SCRIPTS})
  if(NOT page)
    message(FATAL_ERROR "quarn_embed_page(${target}): pages/pages.cmake lists no page ${ARG_NAME}")
  endif()

  set(files ${page} ${styles})
  foreach(script IN LISTS scripts)
    string(REGEX REPLACE "^[A-Za-z_][A-Za-z0-9_]*=" "" file "${script}")
    list(APPEND files ${file})
  endforeach()
  foreach(file IN LISTS files)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "The ${name} page needs ${file}, which is missing. The chart and 3-D libraries come "
                          "from the npm packages of package-lock.json: run scripts/setup (it runs npm ci), then "
                          "configure again.")
    endif()
  endforeach()

  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}_assets.cpp)
  string(REPLACE ";" "|" styles "${styles}")
  string(REPLACE ";" "|" scripts "${scripts}")
  string(REPLACE ";" "|" imports "${QUARN_${key}_IMPORTS}")
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DNAME=${ARG_NAME} -DNAMESPACE=${ARG_NAMESPACE} -DHEADER=${ARG_HEADER}
            -DPAGE=${page} -DSTYLES=${styles} -DSCRIPTS=${scripts} -DIMPORTS=${imports}
            -P ${QUARN_EMBED_PAGE_SCRIPT}
    DEPENDS ${files} ${QUARN_EMBED_PAGE_SCRIPT}
    COMMENT "Building the ${name} page into quarn"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
