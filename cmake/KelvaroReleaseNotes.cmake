# SPDX-License-Identifier: MIT
#
# Reads the release notes in CHANGELOG.md, the one place they are written,
# and makes from them what the package and the software centres want:
#
#   KELVARO_RELEASE_DATE       YYYY-MM-DD of the release of PROJECT_VERSION
#   KELVARO_DEBIAN_CHANGELOG   the notes as a Debian changelog
#   KELVARO_METAINFO_RELEASES  the notes as AppStream <release> elements
#
# A version without an entry stops the configuration: a release is not made
# without its notes.
function(kelvaro_read_release_notes changelog maintainer)
  file(READ ${changelog} text)
  if(text MATCHES ";")
    message(FATAL_ERROR "${changelog}: write the notes without semicolons, which CMake lists cannot hold")
  endif()
  file(STRINGS ${changelog} lines ENCODING UTF-8)
  set(versions "")
  set(version "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ([0-9][0-9A-Za-z.~+-]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
      set(version ${CMAKE_MATCH_1})
      list(APPEND versions ${version})
      set(date_${version} ${CMAKE_MATCH_2})
      set(items_${version} "")
    elseif(version AND line MATCHES "^- (.+)$")
      list(APPEND items_${version} "${CMAKE_MATCH_1}")
    elseif(version AND line MATCHES "^  +([^ ].*)$")
      # A continuation line joins the item before it.
      list(POP_BACK items_${version} item)
      list(APPEND items_${version} "${item} ${CMAKE_MATCH_1}")
    elseif(line MATCHES "^## ")
      message(FATAL_ERROR "${changelog}: a release heading is \"## VERSION (YYYY-MM-DD)\", not \"${line}\"")
    endif()
  endforeach()
  if(NOT PROJECT_VERSION IN_LIST versions)
    message(FATAL_ERROR "${changelog} has no entry \"## ${PROJECT_VERSION} (YYYY-MM-DD)\" for this version")
  endif()

  set(debian "")
  set(metainfo "")
  foreach(version IN LISTS versions)
    set(date ${date_${version}})
    if(NOT items_${version})
      message(FATAL_ERROR "${changelog}: release ${version} lists no changes")
    endif()
    # Debian dates are RFC 5322, with the day of the week; date(1) knows it.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
        date -u -d "${date} 12:00" "+%a, %d %b %Y %H:%M:%S +0000"
      OUTPUT_VARIABLE rfc_date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT rfc_date)
      message(FATAL_ERROR "${changelog}: ${date} is not a date")
    endif()

    string(APPEND debian "kelvaro (${version}) unstable; urgency=medium\n\n")
    string(APPEND metainfo "    <release version=\"${version}\" date=\"${date}\">\n"
                           "      <description>\n        <ul>\n")
    foreach(item IN LISTS items_${version})
      string(REPLACE "`" "" item "${item}")
      kelvaro_wrap_text(wrapped "${item}" 72)
      string(REPLACE "\n" "\n    " wrapped "${wrapped}")
      string(APPEND debian "  * ${wrapped}\n")
      string(REPLACE "&" "&amp;" item "${item}")
      string(REPLACE "<" "&lt;" item "${item}")
      string(REPLACE ">" "&gt;" item "${item}")
      string(APPEND metainfo "          <li>${item}</li>\n")
    endforeach()
    string(APPEND debian "\n -- ${maintainer}  ${rfc_date}\n\n")
    string(APPEND metainfo "        </ul>\n      </description>\n    </release>\n")
  endforeach()
  string(STRIP "${debian}" debian)
  string(STRIP "${metainfo}" metainfo)

  set(KELVARO_RELEASE_DATE ${date_${PROJECT_VERSION}} PARENT_SCOPE)
  set(KELVARO_DEBIAN_CHANGELOG "${debian}\n" PARENT_SCOPE)
  set(KELVARO_METAINFO_RELEASES "${metainfo}" PARENT_SCOPE)
endfunction()

# Breaks TEXT into lines of at most WIDTH characters at spaces.
function(kelvaro_wrap_text out text width)
  string(REPLACE " " ";" words "${text}")
  set(result "")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line AND length GREATER width)
      string(APPEND result "${line}\n")
      set(line "${word}")
    elseif(line)
      set(line "${line} ${word}")
    else()
      set(line "${word}")
    endif()
  endforeach()
  set(${out} "${result}${line}" PARENT_SCOPE)
endfunction()
