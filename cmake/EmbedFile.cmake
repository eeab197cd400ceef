# Puts a file's bytes into a C++ source as an array, at build time:
#
#   hm_embed_file(<target> <file> <namespace::symbol>)
#
# defines `const unsigned char symbol[]` and `const size_t symbol_size` in the
# namespace, for the target to declare and use. Nothing is read at run time.
include_guard(GLOBAL)

function(hm_embed_file target file symbol)
    string(REPLACE "::" ";" parts ${symbol})
    list(POP_BACK parts name)
    list(JOIN parts "::" namespace)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${name}.cpp)
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DNAMESPACE=${namespace} -DNAME=${name}
                -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedFileScript.cmake
        DEPENDS ${file} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedFileScript.cmake
        COMMENT "Embedding ${file}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
endfunction()
