# The program's version block, generated at build time from the one source of
# version data, resources/version.json, by tools/versiongen.py.
#
#   hm_embed_version(<target>)
#
# On Linux the target gets the block in its ELF section .hm_version, where the
# core's version reader finds it; the section survives --gc-sections, LTO and
# strip. HM_VERSION_RC names the generated VERSIONINFO script for the Windows
# resource script to include.
include_guard(GLOBAL)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

get_filename_component(_hm_root ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(HM_VERSION_DATA ${_hm_root}/resources/version.json)
set(HM_VERSION_GENERATOR ${_hm_root}/tools/versiongen.py)
set(HM_VERSION_DIR ${PROJECT_BINARY_DIR}/generated/version)
set(HM_VERSION_BLOCK ${HM_VERSION_DIR}/version_block.bin)
set(HM_VERSION_RC ${HM_VERSION_DIR}/version.rc)
set(_hm_version_cpp ${HM_VERSION_DIR}/version_block.cpp)

add_custom_command(
    OUTPUT ${HM_VERSION_BLOCK} ${HM_VERSION_RC} ${_hm_version_cpp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${HM_VERSION_DIR}
    COMMAND Python3::Interpreter ${HM_VERSION_GENERATOR} ${HM_VERSION_DATA}
            --block ${HM_VERSION_BLOCK} --rc ${HM_VERSION_RC} --cpp ${_hm_version_cpp}
    DEPENDS ${HM_VERSION_GENERATOR} ${HM_VERSION_DATA}
    COMMENT "Generating the version block from resources/version.json"
    VERBATIM)
add_custom_target(hm_version_files DEPENDS ${HM_VERSION_BLOCK} ${HM_VERSION_RC})
if(NOT WIN32)
    # An object library: its object goes into each target as it is, never
    # through an archive from which an unreferenced member would be left out.
    add_library(hm_version_block OBJECT ${_hm_version_cpp})
    hm_warnings(hm_version_block)
endif()

function(hm_embed_version target)
    if(WIN32)
        # The Windows build carries the block as its VERSIONINFO resource.
        target_sources(${target} PRIVATE ${HM_VERSION_RC})
        set_source_files_properties(${HM_VERSION_RC} PROPERTIES GENERATED TRUE)
        add_dependencies(${target} hm_version_files)
    else()
        target_link_libraries(${target} PRIVATE hm_version_block)
    endif()
endfunction()
