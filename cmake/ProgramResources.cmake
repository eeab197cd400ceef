# What the program carries beside its code, for the program and for the test
# and benchmark programs that must carry the same:
#
#   hm_add_program_resources(<target>)  the version block and the application
#       icon in all its sizes (on Windows also the manifest); the layer finds
#       the icon under the resource name MAINICON
#   hm_add_program_icon(<target>)       (Linux) only the icon, as the Qt
#       resources :/MAINICON/<size>.png
#
# HM_ICON_SIZES holds the icon's sizes, smallest first, read from
# resources/icon/sizes.txt. C++ gets them through the target hm_icon_sizes as
# the macro HM_ICON_SIZES, a comma-separated list for a braced initialiser.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/VersionInfo.cmake)

set(HM_ICON_DIR ${PROJECT_SOURCE_DIR}/resources/icon)
file(STRINGS ${HM_ICON_DIR}/sizes.txt _hm_icon_size_lines REGEX "^[^#]")
string(REGEX MATCHALL "[0-9]+" HM_ICON_SIZES "${_hm_icon_size_lines}")
list(SORT HM_ICON_SIZES COMPARE NATURAL)
if(NOT HM_ICON_SIZES)
    message(FATAL_ERROR "${HM_ICON_DIR}/sizes.txt names no icon size")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HM_ICON_DIR}/sizes.txt)

add_library(hm_icon_sizes INTERFACE)
list(JOIN HM_ICON_SIZES "," _hm_icon_sizes_cxx)
target_compile_definitions(hm_icon_sizes INTERFACE HM_ICON_SIZES=${_hm_icon_sizes_cxx})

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
        foreach(size IN LISTS HM_ICON_SIZES)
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
