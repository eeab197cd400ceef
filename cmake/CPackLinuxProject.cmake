# Read by cpack for each generator: which components each package takes.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_ALL program system)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    # The catalogue's folder in /etc is named in full.
    set(CPACK_SET_DESTDIR ON)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_COMPONENTS_ALL portable)
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_HM_PORTABLE_NAME}")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
