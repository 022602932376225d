# Sanitizer builds (HALDEN_SANITIZE) and the environment their tests run in.
#
#   address  AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer;
#            undefined behaviour ends the program like a memory error does
#   thread   ThreadSanitizer
#
# Everything is compiled that way: the product library with its JUCE, the
# plug-in, the standalone program, the demo engine and its variants, the
# tools the build runs, the tests and the VST3 host check.
# tools/run-sanitizer-checks.sh configures, builds and runs each in a build
# folder of its own. The tests read the suppression files next to this one
# through the sanitizers' environment variables (halden_sanitizer_test_environment).

set(HALDEN_SANITIZE "" CACHE STRING
    "Build with sanitizers: address (AddressSanitizer and UndefinedBehaviorSanitizer), thread (ThreadSanitizer) or empty for none")
set(halden_sanitize_values "" address thread)
set_property(CACHE HALDEN_SANITIZE PROPERTY STRINGS ${halden_sanitize_values})

# Build folders configured when HALDEN_SANITIZE was a boolean option hold
# HALDEN_SANITIZE:BOOL=OFF: that meant none.
get_property(halden_sanitize_type CACHE HALDEN_SANITIZE PROPERTY TYPE)
if(halden_sanitize_type STREQUAL "BOOL" AND NOT HALDEN_SANITIZE)
    set_property(CACHE HALDEN_SANITIZE PROPERTY TYPE STRING)
    set_property(CACHE HALDEN_SANITIZE PROPERTY VALUE "")
    set(HALDEN_SANITIZE "")
endif()

if(NOT HALDEN_SANITIZE IN_LIST halden_sanitize_values)
    message(FATAL_ERROR "HALDEN_SANITIZE is \"${HALDEN_SANITIZE}\"; allowed: address, thread, "
                        "or empty for a build without sanitizers")
endif()

set(HALDEN_SANITIZER_DIR ${CMAKE_CURRENT_LIST_DIR})

# The environment of every test in a sanitizer build (a list of NAME=value).
set(HALDEN_SANITIZER_ENVIRONMENT "")

# Compile options for code on a sound-engine module's side of the library
# boundary (the demo engine), added after the ones above.
set(HALDEN_SANITIZE_MODULE_OPTIONS "")

if(HALDEN_SANITIZE STREQUAL "address")
    # Undefined behaviour does not recover: it ends the program at once. Only
    # JUCE's own module units recover (halden_sanitizer_juce_sources), so
    # that ubsan.supp can list a fault inside JUCE; there halt_on_error=1
    # ends the program at every report the file does not list.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    set(HALDEN_SANITIZER_ENVIRONMENT
        "ASAN_OPTIONS=suppressions=${HALDEN_SANITIZER_DIR}/asan.supp:detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1:strict_init_order=1"
        "LSAN_OPTIONS=suppressions=${HALDEN_SANITIZER_DIR}/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=suppressions=${HALDEN_SANITIZER_DIR}/ubsan.supp:print_stacktrace=1:halt_on_error=1")
    # A module reaches the host object only through its table of entries:
    # the host's type information stays in the host and is not exported
    # across the boundary, so the module cannot check the dynamic type of
    # the object it is handed (the check would not even link). The host
    # checks its own calls.
    set(HALDEN_SANITIZE_MODULE_OPTIONS -fno-sanitize=vptr)
elseif(HALDEN_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread)
    add_link_options(-fsanitize=thread)
    # LP_NUM_THREADS=0: Mesa's software renderer (llvmpipe), which the OpenGL
    # tests get under Xvfb, draws on the calling thread instead of worker
    # threads of its own. Those workers synchronise inside the uninstrumented
    # driver in ways ThreadSanitizer only partly sees (a fence's mutex
    # destroyed on JUCE's render thread after a worker last used it) and it
    # reported races inside the driver; without them the OpenGL tests run
    # with every check on and no suppression for the driver.
    # history_size=7: the longest history of earlier accesses, so that the
    # earlier side of a race keeps its stack in long tests; a suppression
    # that names the writer (JUCE's JACK device) matches only when it does.
    set(HALDEN_SANITIZER_ENVIRONMENT
        "TSAN_OPTIONS=suppressions=${HALDEN_SANITIZER_DIR}/tsan.supp:second_deadlock_stack=1:print_suppressions=0:history_size=7"
        "LP_NUM_THREADS=0")
endif()

# halden_sanitizer_juce_sources(): in an address build, JUCE's module units
# (<modules>/juce_<module>/juce_<module>*.cpp, in every folder whose targets
# compile them) are compiled so that undefined behaviour recovers: a check
# that cannot recover ends the program even when ubsan.supp lists it, and the
# file may list faults inside JUCE. UBSAN_OPTIONS keeps halt_on_error=1, so
# any report it does not list still ends the program. The product's own code
# (and its copy of JUCE's VST3 wrapper) never recovers. Call it once, after
# every folder has been added.
function(halden_sanitizer_juce_sources)
    if(NOT HALDEN_SANITIZE STREQUAL "address")
        return()
    endif()

    get_target_property(modules_path juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    file(GLOB juce_units "${modules_path}/juce_*/juce_*.cpp")

    set(folders "${CMAKE_SOURCE_DIR}")
    set(pending "${CMAKE_SOURCE_DIR}")
    while(pending)
        list(POP_FRONT pending folder)
        get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${children})
        list(APPEND pending ${children})
    endwhile()

    set_source_files_properties(${juce_units} DIRECTORY ${folders}
        PROPERTIES COMPILE_OPTIONS -fsanitize-recover=undefined)
endfunction()

# halden_sanitizer_test_environment([discovered test list variables...]):
# in a sanitizer build, gives every test of the calling directory the
# sanitizers' environment and a longer time limit. Tests added with
# add_test() get it directly. The names of tests found by
# gtest_discover_tests() are only known when CTest runs, in the variables
# its TEST_LIST options name (by default <target>_TESTS): pass those, and a
# CTest script that runs after the discovery sets the same properties on
# them. (gtest_discover_tests' own PROPERTIES option flattens lists, so it
# cannot carry several variables.) Call it after the directory's tests are
# added.
function(halden_sanitizer_test_environment)
    if(NOT HALDEN_SANITIZE)
        return()
    endif()

    # Sanitized programs run several times slower; the ordinary limits stay
    # in the ordinary build.
    set(timeout 1800)

    get_property(tests DIRECTORY PROPERTY TESTS)
    if(tests)
        set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT ${HALDEN_SANITIZER_ENVIRONMENT})
        set_property(TEST ${tests} PROPERTY TIMEOUT ${timeout})
    endif()

    if(ARGN)
        set(script "# Generated: the sanitizers' environment for the discovered tests.\n")
        foreach(list IN LISTS ARGN)
            string(APPEND script
                "if(${list})\n"
                "    set_tests_properties(\${${list}} PROPERTIES\n"
                "        ENVIRONMENT [==[${HALDEN_SANITIZER_ENVIRONMENT}]==]\n"
                "        TIMEOUT ${timeout})\n"
                "endif()\n")
        endforeach()
        set(file ${CMAKE_CURRENT_BINARY_DIR}/halden_sanitizer_environment.cmake)
        file(WRITE ${file} "${script}")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
    endif()
endfunction()
