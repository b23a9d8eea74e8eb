# cpack -G DEB: one package with the library, header, tools, pkg-config file
# and CMake package, installed under /usr.
set(CPACK_PACKAGE_NAME "tarno-commandlibrary")
set(CPACK_PACKAGE_VENDOR "TARNO")
set(CPACK_PACKAGE_CONTACT "TARNO developers <tarno@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Command library of the TARNO photoacoustic gas analyser")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install code writing the pkg-config file must see the final prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_GENERATOR DEB)
include(CPack)
