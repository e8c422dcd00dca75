# SPDX-License-Identifier: GPL-3.0-or-later
# The one way every test program is registered with CTest.
#
#   vantor_add_test(NAME SOURCES ... LIBS ... [QT] [RESOURCE_LOCK LOCK] [TIMEOUT SECONDS])
#
# A GoogleTest program has its tests discovered one by one; a Qt Test program (QT) is one test
# that runs on the offscreen platform, so no display is needed. Tests that share a fixed resource
# (a well-known port) name it in RESOURCE_LOCK so CTest never runs them at once.
find_package(GTest REQUIRED)
include(GoogleTest)

function(vantor_add_test name)
    cmake_parse_arguments(ARG "QT" "RESOURCE_LOCK;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    set(properties TIMEOUT ${ARG_TIMEOUT})
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    if(ARG_QT)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ${properties} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    else()
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    endif()
endfunction()
