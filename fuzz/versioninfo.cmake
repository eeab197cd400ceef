# The version reader's fuzz target; included from fuzz/CMakeLists.txt.
#   mkdir -p corpus && build/linux-fuzz/bin/fuzz_versioninfo corpus tests/data/version
add_executable(fuzz_versioninfo ${CMAKE_CURRENT_LIST_DIR}/fuzz_versioninfo.cpp)
target_link_libraries(fuzz_versioninfo PRIVATE hm_core)
target_compile_options(fuzz_versioninfo PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_versioninfo PRIVATE -fsanitize=fuzzer,address,undefined)
hm_warnings(fuzz_versioninfo)
