# What the program carries beside its code, for the program and for the test
# and benchmark programs that must carry the same:
#
#   hm_add_program_resources(<target>)  the version block and the application
#       icon in all its sizes (on Windows also the manifest); the layer finds
#       the icon under the resource name MAINICON
#   hm_add_program_icon(<target>)       (Linux) only the icon, as the Qt
#       resources :/MAINICON/<size>.png
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/VersionInfo.cmake)

set(HM_ICON_DIR ${PROJECT_SOURCE_DIR}/resources/icon)

if(WIN32)
    function(hm_add_program_resources target)
        hm_embed_version(${target})
        set(rc ${PROJECT_SOURCE_DIR}/resources/windows/hollowmere.rc)
        target_sources(${target} PRIVATE ${rc})
        # windres finds the files that the script names on its include path.
        set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES
            INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/resources/windows;${HM_ICON_DIR}"
            OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/resources/windows/hollowmere.manifest;${HM_ICON_DIR}/hollowmere.ico")
    endfunction()
else()
    find_package(Qt6 REQUIRED COMPONENTS Core)
    function(hm_add_program_icon target)
        set(files)
        foreach(size 16 24 32 48 64 72 96 128 256)
            set(file ${HM_ICON_DIR}/hollowmere-${size}.png)
            set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS MAINICON/${size}.png)
            list(APPEND files ${file})
        endforeach()
        qt_add_resources(${target} mainicon PREFIX / FILES ${files})
    endfunction()
    function(hm_add_program_resources target)
        hm_embed_version(${target})
        hm_add_program_icon(${target})
    endfunction()
endif()
