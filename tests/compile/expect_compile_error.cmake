# Compiles SOURCE with COMPILER and FLAGS (a ;-list) and passes only when the
# compile fails with exactly one error, and that error matches EXPECTED (a
# regular expression): a file that fails for any other reason fails the test.
#   cmake -DCOMPILER=... -DFLAGS=... -DSOURCE=... -DEXPECTED=... -P expect_compile_error.cmake
execute_process(
  COMMAND ${COMPILER} ${FLAGS} ${SOURCE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiled, but must not:\n${output}")
endif()
string(REGEX MATCHALL "error:" errors "${output}")
list(LENGTH errors error_count)
if(NOT error_count EQUAL 1)
  message(FATAL_ERROR "expected one compile error, got ${error_count}:\n${output}")
endif()
string(REGEX MATCH "error:[^\n]*" error_line "${output}")
if(NOT error_line MATCHES "${EXPECTED}")
  message(FATAL_ERROR "the compile error is not the one expected (${EXPECTED}):\n${output}")
endif()
message(STATUS "refused as expected: ${error_line}")
