# Warnings are errors in every build. hm_warnings() applies them to one target,
# so third-party code pulled into the build is not held to them.
function(hm_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /WX /utf-8)
    else()
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-qual
            -Wformat=2 -Wimplicit-fallthrough -Werror)
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
            # GCC 12 reports std::u16string concatenation at -O3 as overlapping
            # memcpy (GCC bug 105329): a false positive in the standard library.
            target_compile_options(${target} PRIVATE -Wno-restrict)
        endif()
    endif()
endfunction()
