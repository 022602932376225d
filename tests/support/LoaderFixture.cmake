# A tiny shared library for the library loader tests (TempFileLoader loads its
# bytes). Include this file after the test programs are defined: it also gives
# the core tests the library's path as HALDEN_LOADER_FIXTURE_PATH.
add_library(halden_loader_fixture MODULE ${CMAKE_CURRENT_LIST_DIR}/LoaderFixture.c)
set_target_properties(halden_loader_fixture PROPERTIES C_VISIBILITY_PRESET hidden)
target_compile_options(halden_loader_fixture PRIVATE -fvisibility=hidden)

if(TARGET halden_tests_core)
    add_dependencies(halden_tests_core halden_loader_fixture)
    target_compile_definitions(halden_tests_core PRIVATE
        HALDEN_LOADER_FIXTURE_PATH="$<TARGET_FILE:halden_loader_fixture>")
endif()
