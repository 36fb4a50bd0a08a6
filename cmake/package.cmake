# The Debian package, from the same install rules as `cmake --install`.
include(GNUInstallDirs)

# Debian wants its copyright file and a compressed changelog in the package's doc folder.
set(VRL_DEB_DOC ${CMAKE_BINARY_DIR}/deb-doc)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog ${VRL_DEB_DOC}/changelog @ONLY)
find_program(VRL_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${VRL_DEB_DOC}/changelog.gz
  COMMAND ${VRL_GZIP} -9nkf ${VRL_DEB_DOC}/changelog
  DEPENDS ${VRL_DEB_DOC}/changelog)
add_custom_command(
  OUTPUT ${VRL_DEB_DOC}/vorlumen.1.gz
  COMMAND ${VRL_GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/vorlumen.1 > ${VRL_DEB_DOC}/vorlumen.1.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/vorlumen.1)
add_custom_target(vrl-deb-doc ALL DEPENDS ${VRL_DEB_DOC}/changelog.gz ${VRL_DEB_DOC}/vorlumen.1.gz)
install(FILES ${VRL_DEB_DOC}/vorlumen.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${VRL_DEB_DOC}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorlumen COMPONENT deb-doc EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlumen)
set(CPACK_PACKAGE_VENDOR "The Vorlumen developers")
set(CPACK_PACKAGE_CONTACT "The Vorlumen developers <packages@vorlumen.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print-ready files for stretched canvas from photographs")
set(CPACK_PACKAGE_DESCRIPTION
  "Vorlumen prepares photographs for printing on canvas stretched over a
wooden frame: canvas size, frame depth and edge wrap, print aids, edge
label and logo, a resolution check and TIFF, JPEG or PDF export. It also
splits images over several canvases, lays out collages, prints calibration
patterns and exports many files in parallel.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vorlumen)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
                                 "${CMAKE_BINARY_DIR};${PROJECT_NAME};deb-doc;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://vorlumen.org)
# Run-time libraries found by dpkg-shlibdeps; the font drawn into prints is embedded.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
