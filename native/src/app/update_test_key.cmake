# A test build signs update packages at test time: it carries the public half of a key made
# once per build folder, whose secret half stays in that folder.
set(ZAREVO_UPDATE_TEST_KEY_DIR ${CMAKE_BINARY_DIR}/updater-test)
if(NOT EXISTS ${ZAREVO_UPDATE_TEST_KEY_DIR}/updater-test.pub)
  find_program(MINISIGN minisign REQUIRED)
  file(MAKE_DIRECTORY ${ZAREVO_UPDATE_TEST_KEY_DIR})
  execute_process(COMMAND ${MINISIGN} -G -W -f -p ${ZAREVO_UPDATE_TEST_KEY_DIR}/updater-test.pub
                          -s ${ZAREVO_UPDATE_TEST_KEY_DIR}/updater-test.key
                  RESULT_VARIABLE made OUTPUT_QUIET)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "minisign could not make the updater test key")
  endif()
endif()
find_program(BASE64 base64 REQUIRED)
execute_process(COMMAND ${BASE64} -w0 ${ZAREVO_UPDATE_TEST_KEY_DIR}/updater-test.pub
                OUTPUT_VARIABLE ZAREVO_UPDATER_PUBKEY RESULT_VARIABLE encoded)
if(NOT encoded EQUAL 0)
  message(FATAL_ERROR "base64 could not encode the updater test key")
endif()
