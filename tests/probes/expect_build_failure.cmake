# SPDX-License-Identifier: MIT
# cmake -DBUILD=dir -DTARGET=name -DEXPECT=regex -P expect_build_failure.cmake
# Passes when building TARGET in BUILD fails with output matching EXPECT:
# a failure for any other reason fails the check.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${TARGET}
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} built, but it must not")
endif()
if(NOT output MATCHES "${EXPECT}")
  message(FATAL_ERROR "${TARGET} failed to build, but not with \"${EXPECT}\":\n${output}")
endif()
message(STATUS "${TARGET} does not build, as it must: ${EXPECT}")
