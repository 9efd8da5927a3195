# Configures the layer rule's case project (tests/cmake/layers) with one CASE
# and checks the outcome: EXPECT "pass", or a regular expression that the
# failed configure's output must match; the output must not match REJECT
# when given.
#   cmake -DCASE=<case> -DEXPECT=<pass|regex> [-DREJECT=<regex>]
#         -DSOURCE_DIR=<source root> -DWORK_DIR=<scratch folder>
#         -DGENERATOR=<generator> -P RunLayerCase.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/cmake/layers -B ${WORK_DIR} -G ${GENERATOR}
          -DCASE=${CASE} -DORVO_SOURCE_DIR=${SOURCE_DIR}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
set(all "${out}${err}")
if(EXPECT STREQUAL "pass")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "case ${CASE} should configure, but failed:\n${all}")
  endif()
else()
  if(result EQUAL 0)
    message(FATAL_ERROR "case ${CASE} should fail the configure, but passed:\n${all}")
  endif()
  if(NOT all MATCHES "${EXPECT}")
    message(FATAL_ERROR "case ${CASE} failed without the expected \"${EXPECT}\":\n${all}")
  endif()
endif()
if(REJECT AND all MATCHES "${REJECT}")
  message(FATAL_ERROR "case ${CASE} reports \"${REJECT}\", which it should not:\n${all}")
endif()
