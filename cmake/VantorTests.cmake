# vantor_add_test(name SOURCES a.cpp ... LIBS lib ... [GUI])
# One GoogleTest executable per area, with the shared main that starts JUCE.
find_package(GTest REQUIRED)
include(GoogleTest)

function(vantor_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE vantor_test_support ${ARG_LIBS})
    vantor_warnings(${name})
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS "suite")
endfunction()
