# What `cmake --install` lays out beside the program, and the Debian package
# `make package` builds from it (CPack): the man page, the examples and the
# package's runtime dependencies, computed from the libraries the program links.
include(GNUInstallDirs)

configure_file(${PROJECT_SOURCE_DIR}/docs/loamwick.1 ${PROJECT_BINARY_DIR}/man/loamwick.1 @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/man/loamwick.1.gz
  COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/man/loamwick.1
  DEPENDS ${PROJECT_BINARY_DIR}/man/loamwick.1
  COMMENT "Compressing the man page")
add_custom_target(manpage ALL DEPENDS ${PROJECT_BINARY_DIR}/man/loamwick.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/man/loamwick.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/loamwick/examples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/loamwick)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME loamwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Loamwick developers <loamwick@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Import RDF files into database tables")
set(CPACK_PACKAGE_DESCRIPTION
    "Reads Turtle, N3, N-Triples, N-Quads, RDF/XML and JSON-LD files and writes their triples
 into tables of an embedded SQLite database, PostgreSQL or DB2, one row per triple or one row
 per subject of a class. Imports are session files replayed from the command line or cron;
 a desktop wizard creates them.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The ODBC drivers are loaded at run time, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsqliteodbc, odbc-postgresql, sqlite3")
include(CPack)
