# Build speed on CI's small machines (two cores, an empty compiler cache).
#
# Line tables only for the test programs: full debug information for every
# JUCE type a test source touches was about a third of each compile. Failure
# reports, sanitizer reports and backtraces keep functions, files and lines;
# configure with -DHALDEN_TESTS_FULL_DEBUG_INFO=ON to inspect variables in a
# debugger. The product library and the deliverables keep their build type's
# flags.
#
# lld for the test and fuzz programs, when installed: each program takes in
# much of the product library with its debug information, which GNU ld reads
# several times slower. The deliverables keep the default linker.

option(HALDEN_TESTS_FULL_DEBUG_INFO "Full debug information for the test programs (line tables only otherwise)" OFF)
find_program(HALDEN_LLD NAMES ld.lld)

# halden_speed_up_build([test targets...]): call once, after every folder has
# been added, with the test and fuzz programs and their libraries (and the
# VST3 check, whose own copy of JUCE gets line tables too).
function(halden_speed_up_build)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()

    foreach(target ${ARGN})
        get_target_property(type ${target} TYPE)

        if(NOT HALDEN_TESTS_FULL_DEBUG_INFO AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
            # After the build type's -g, so this one holds.
            target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-g1>)
        endif()

        if(type STREQUAL "EXECUTABLE" AND HALDEN_LLD)
            target_link_options(${target} PRIVATE -fuse-ld=lld)
        endif()
    endforeach()
endfunction()
