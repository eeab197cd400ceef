# The Windows portable zip: the program with its example catalogue beside it,
# where it looks for it, a short readme and the licence. `cmake --build --preset
# windows-x64 --target package` (or windows-i686) writes
# hollowmere-<version>-win64.zip (win32.zip) in the build folder.
if(NOT HOLLOWMERE_GUI)
    return()
endif()
if(NOT WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/PackageLinux.cmake)
    return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(HM_PACKAGE_ARCH win64)
    set(HM_PACKAGE_BITS 64)
else()
    set(HM_PACKAGE_ARCH win32)
    set(HM_PACKAGE_BITS 32)
endif()

install(TARGETS hollowmere RUNTIME DESTINATION .)
install(FILES ${HM_EXAMPLE_INI} DESTINATION ini)
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/readme.txt.in
               ${CMAKE_BINARY_DIR}/package/readme.txt @ONLY NEWLINE_STYLE CRLF)
# The licence as a text file that Windows opens with a double-click.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/package/LICENSE.txt @ONLY
               NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/package/readme.txt ${CMAKE_BINARY_DIR}/package/LICENSE.txt
        DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME hollowmere)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME hollowmere-${PROJECT_VERSION}-${HM_PACKAGE_ARCH})
# Unpacks into a folder of its own rather than among the user's files.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
# Only the zip: no source package beside it.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
