# The version reader's fuzz target; included from fuzz/CMakeLists.txt. Seeds:
# tests/data/version (fuzz/run.sh copies them into the corpus).
add_executable(fuzz_versioninfo ${CMAKE_CURRENT_LIST_DIR}/fuzz_versioninfo.cpp)
target_link_libraries(fuzz_versioninfo PRIVATE hm_core)
target_link_options(fuzz_versioninfo PRIVATE -fsanitize=fuzzer)
hm_warnings(fuzz_versioninfo)
