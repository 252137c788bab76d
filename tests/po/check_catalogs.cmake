# Every shipped catalog is complete and sound: msgfmt --check (format,
# header, and one '&' wherever the English has one), every message of its
# domain's template translated (msgcmp), none fuzzy, and none left over
# that the template no longer has.
#
#   cmake -DPO_DIR=<checkout>/po -DMSGFMT=msgfmt -DMSGCMP=msgcmp -P tests/po/check_catalogs.cmake

foreach(tool MSGFMT MSGCMP)
  if(NOT ${tool})
    message(FATAL_ERROR "set ${tool}")
  endif()
endforeach()

set(failures 0)
set(checked 0)
file(GLOB domains LIST_DIRECTORIES true "${PO_DIR}/*")
foreach(domain_dir IN LISTS domains)
  if(NOT IS_DIRECTORY "${domain_dir}")
    continue()
  endif()
  get_filename_component(domain "${domain_dir}" NAME)
  set(template "${domain_dir}/${domain}.pot")
  if(NOT EXISTS "${template}")
    message(SEND_ERROR "${domain}: no template ${domain}.pot")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  file(GLOB catalogs "${domain_dir}/*.po")
  foreach(po IN LISTS catalogs)
    get_filename_component(language "${po}" NAME_WE)
    math(EXPR checked "${checked} + 1")
    execute_process(
      COMMAND "${MSGFMT}" --check --check-accelerators=& --statistics -o /dev/null "${po}"
      RESULT_VARIABLE status ERROR_VARIABLE report OUTPUT_VARIABLE ignored)
    if(NOT status EQUAL 0 OR report MATCHES "fuzzy|untranslated|warning")
      message(SEND_ERROR "${domain}/${language}.po: ${report}")
      math(EXPR failures "${failures} + 1")
    endif()
    # Every message of the template has its translation here...
    execute_process(COMMAND "${MSGCMP}" "${po}" "${template}"
                    RESULT_VARIABLE status ERROR_VARIABLE report OUTPUT_VARIABLE ignored)
    if(NOT status EQUAL 0)
      message(SEND_ERROR "${domain}/${language}.po lacks messages of ${domain}.pot: ${report}")
      math(EXPR failures "${failures} + 1")
    endif()
    # ...and it has nothing the template does not.
    execute_process(COMMAND "${MSGCMP}" --use-untranslated "${template}" "${po}"
                    RESULT_VARIABLE status ERROR_VARIABLE report OUTPUT_VARIABLE ignored)
    if(NOT status EQUAL 0)
      message(SEND_ERROR "${domain}/${language}.po has messages ${domain}.pot does not: ${report}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no catalogs found under ${PO_DIR}")
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} problems in the catalogs")
endif()
message(STATUS "${checked} catalogs complete and sound")
