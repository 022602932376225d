# Build speed on CI's small machines (two cores, an empty compiler cache).
#
# Precompiled JUCE headers: every source of the product library and of the
# test programs includes JUCE's module headers (some 170,000 lines), and
# reading them was most of each compile. g++ now reads them once per library
# from a precompiled header.
#
# lld for the test and fuzz programs, when installed: each program takes in
# much of the product library with its debug information, which GNU ld reads
# several times slower. The deliverables keep the default linker.
#
# Both only with g++: the fuzz configuration (clang) builds as before.

option(HALDEN_PRECOMPILED_HEADERS "Precompile the JUCE module headers for the product library and the tests (g++)" ON)
find_program(HALDEN_LLD NAMES ld.lld)

# The module headers the product library's sources include between them.
set(HALDEN_PRECOMPILED_JUCE_HEADERS
    <juce_core/juce_core.h>
    <juce_events/juce_events.h>
    <juce_data_structures/juce_data_structures.h>
    <juce_graphics/juce_graphics.h>
    <juce_gui_basics/juce_gui_basics.h>
    <juce_gui_extra/juce_gui_extra.h>
    <juce_audio_basics/juce_audio_basics.h>
    <juce_audio_formats/juce_audio_formats.h>
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_devices/juce_audio_devices.h>
    <juce_audio_utils/juce_audio_utils.h>
    <juce_dsp/juce_dsp.h>
    <juce_opengl/juce_opengl.h>
    <juce_cryptography/juce_cryptography.h>)

# halden_speed_up_build([test targets...]): call once, after every folder has
# been added, with the test and fuzz programs and their libraries.
# The product library "Halden" gets a precompiled header of its own; JUCE's
# module units in it are left alone (each sets options before including its
# module's header). The test targets share one (their own definitions do not
# reach JUCE's headers).
function(halden_speed_up_build)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()

    if(HALDEN_LLD)
        foreach(target ${ARGN})
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "EXECUTABLE")
                target_link_options(${target} PRIVATE -fuse-ld=lld)
            endif()
        endforeach()
    endif()

    if(NOT HALDEN_PRECOMPILED_HEADERS)
        return()
    endif()

    target_precompile_headers(Halden PRIVATE ${HALDEN_PRECOMPILED_JUCE_HEADERS})
    get_target_property(modules_path juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    file(GLOB juce_units "${modules_path}/juce_*/juce_*.cpp")
    set_source_files_properties(${juce_units} TARGET_DIRECTORY Halden
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

    if(NOT TARGET halden_test_support)
        return()
    endif()

    # g++ takes a precompiled header only with the position-independence
    # setting it was made with: libraries (-fPIC) use the test support
    # library's, programs (-fPIE) the first program's.
    set(test_headers ${HALDEN_PRECOMPILED_JUCE_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
    target_precompile_headers(halden_test_support PRIVATE ${test_headers})
    set(program_owner "")

    foreach(target ${ARGN})
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "EXECUTABLE")
            target_precompile_headers(${target} REUSE_FROM halden_test_support)
        elseif(program_owner)
            target_precompile_headers(${target} REUSE_FROM ${program_owner})
        else()
            target_precompile_headers(${target} PRIVATE ${test_headers})
            set(program_owner ${target})
        endif()
    endforeach()
endfunction()
