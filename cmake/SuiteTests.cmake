# Run after a test program is built: lists its tests and writes one CTest test per test suite, run as
# the program with --gtest_filter=SUITE.*. Takes TEST_EXECUTABLE, TEST_FILE (the file to write),
# EMULATOR (a command put before the program, may be empty), TEST_ENVIRONMENT and
# TEST_ENVIRONMENT_MODIFICATION (the suites' environment properties, ; escaped as \;).
execute_process(COMMAND ${TEST_EXECUTABLE} --gtest_list_tests
    OUTPUT_VARIABLE _listing RESULT_VARIABLE _result TIMEOUT 60)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${_result}):\n${_listing}")
endif()
string(REPLACE ";" "\\;" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_text "")
set(_emulator "")
if(EMULATOR)
    set(_emulator "[==[${EMULATOR}]==]")
endif()
foreach(_line IN LISTS _lines)
    # A suite line starts in the first column and ends with its dot (a typed or parameterised suite
    # adds a comment after it).
    if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(_suite "${CMAKE_MATCH_1}")
        string(REPLACE "/" "_" _name "${_suite}")
        string(APPEND _text "add_test([==[${_name}]==] ${_emulator} [==[${TEST_EXECUTABLE}]==] "
                            "[==[--gtest_filter=${_suite}.*]==])\n"
                            "set_tests_properties([==[${_name}]==] PROPERTIES "
                            "ENVIRONMENT [==[${TEST_ENVIRONMENT}]==] "
                            "ENVIRONMENT_MODIFICATION [==[${TEST_ENVIRONMENT_MODIFICATION}]==])\n")
    endif()
endforeach()
file(WRITE "${TEST_FILE}" "${_text}")
