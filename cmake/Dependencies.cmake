# Third-party libraries, all from Debian packages (see scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(LibXml2 REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
pkg_check_modules(ODBC REQUIRED IMPORTED_TARGET odbc)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
pkg_check_modules(LIBSSH2 REQUIRED IMPORTED_TARGET libssh2)
find_package(CURL REQUIRED)
# Compressed input (gzip, bzip2, xz, zstd), decoded as a stream under every reader.
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(LibLZMA REQUIRED)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
find_package(RapidJSON QUIET)
if(NOT TARGET RapidJSON AND NOT RapidJSON_FOUND)
  find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
endif()
if(LOAMWICK_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt6 REQUIRED)
  find_path(QSCINTILLA_INCLUDE_DIR Qsci/qsciscintilla.h PATH_SUFFIXES x86_64-linux-gnu/qt6 qt6 REQUIRED)
  add_library(QScintilla::QScintilla UNKNOWN IMPORTED)
  set_target_properties(QScintilla::QScintilla PROPERTIES IMPORTED_LOCATION ${QSCINTILLA_LIBRARY}
                        INTERFACE_INCLUDE_DIRECTORIES ${QSCINTILLA_INCLUDE_DIR}
                        INTERFACE_LINK_LIBRARIES Qt6::Widgets)
endif()
if(LOAMWICK_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(LOAMWICK_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Adds a library of the core for one folder: loamwick_<name>, include root is
# the source tree's top, so headers are included as "text/BlockTextReader.h".
function(loamwick_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(loamwick_${name} STATIC ${ARG_SOURCES})
  target_include_directories(loamwick_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(loamwick_${name} PUBLIC ${ARG_DEPS})
endfunction()

# Adds a GoogleTest executable registered with CTest.
function(loamwick_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE LOAMWICK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                            LOAMWICK_BINARY="$<TARGET_FILE:loamwick>")
  # Labelled with the executable's name: ctest -L selects one executable's tests.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "LOAMWICK_IN_TEST=1" LABELS ${name})
endfunction()
