# The version reader's tests; included from tests/core/CMakeLists.txt.
add_executable(hm_versioninfo_tests ${CMAKE_CURRENT_LIST_DIR}/versioninfo_test.cpp)
target_link_libraries(hm_versioninfo_tests PRIVATE hm_core hm_test_support GTest::gtest_main)
# The test program carries the block as the program does, and a stripped copy
# of it shows that the block outlives strip.
hm_embed_version(hm_versioninfo_tests)
add_dependencies(hm_versioninfo_tests hm_version_files)
add_custom_command(TARGET hm_versioninfo_tests POST_BUILD
    COMMAND ${CMAKE_STRIP} -o $<TARGET_FILE:hm_versioninfo_tests>.stripped
            $<TARGET_FILE:hm_versioninfo_tests>
    VERBATIM)
target_compile_definitions(hm_versioninfo_tests PRIVATE
    HM_STRIPPED_COPY="$<TARGET_FILE:hm_versioninfo_tests>.stripped"
    HM_VERSION_BLOCK_FILE="${HM_VERSION_BLOCK}")
hm_warnings(hm_versioninfo_tests)
hm_add_gtest(hm_versioninfo_tests)

# The Windows resource script and the Linux block, as windres sees the script.
add_test(NAME versioninfo_rc_matches_block
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/versioninfo_rc_check.py
            x86_64-w64-mingw32-windres ${HM_VERSION_RC} ${HM_VERSION_BLOCK})
set_tests_properties(versioninfo_rc_matches_block PROPERTIES SKIP_RETURN_CODE 77)

if(NOT CMAKE_CROSSCOMPILING)
    # Real executables written by others, against pefile as an independent
    # reader.
    add_executable(hm_versioninfo_dump ${CMAKE_CURRENT_LIST_DIR}/versioninfo_dump.cpp)
    target_link_libraries(hm_versioninfo_dump PRIVATE hm_core)
    hm_warnings(hm_versioninfo_dump)
    # Debian's Python, where python3-pefile is installed.
    set(HM_SYSTEM_PYTHON /usr/bin/python3 CACHE FILEPATH "Python with the pefile module")
    add_test(NAME versioninfo_pefile_oracle
        COMMAND ${HM_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/versioninfo_oracle.py
                --dump $<TARGET_FILE:hm_versioninfo_dump>
                ${CMAKE_CURRENT_LIST_DIR}/../data/version)
    set_tests_properties(versioninfo_pefile_oracle PROPERTIES SKIP_RETURN_CODE 77)
endif()
