# SPDX-License-Identifier: GPL-3.0-or-later
# Every program file carries its version as an ELF note (owner "Vantor", type 1) whose
# descriptor holds two 32-bit words: major<<16|minor and release<<16|build.
# The build number is the commit count of the checkout, 0 outside a git work tree.
execute_process(
    COMMAND git rev-list --count HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE VANTOR_BUILD_NUMBER
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE vantor_git_result)
if(NOT vantor_git_result EQUAL 0 OR VANTOR_BUILD_NUMBER STREQUAL "")
    set(VANTOR_BUILD_NUMBER 0)
endif()
math(EXPR VANTOR_BUILD_NUMBER "${VANTOR_BUILD_NUMBER} % 65536")

set(VANTOR_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(VANTOR_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(VANTOR_VERSION_RELEASE ${PROJECT_VERSION_PATCH})
configure_file(${CMAKE_CURRENT_LIST_DIR}/version_note.cpp.in
               ${CMAKE_BINARY_DIR}/generated/version_note.cpp @ONLY)

# Adds the version note to a program target.
function(vantor_stamp_version target)
    target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated/version_note.cpp)
endfunction()
