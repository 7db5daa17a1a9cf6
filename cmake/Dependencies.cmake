# Every library the suite is built on, found once for all folders.
find_package(GDAL CONFIG REQUIRED)
find_package(PROJ CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SHAPELIB REQUIRED IMPORTED_TARGET shapelib)
find_package(tinyxml2 CONFIG REQUIRED)
find_package(nlohmann_json 3.2 CONFIG REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(CURL REQUIRED)
# jsmn is one header (libjsmn-dev); the landscape tool compiles its functions once.
find_path(JSMN_INCLUDE_DIR jsmn.h REQUIRED)
find_package(OpenMP REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
find_library(HPDF_LIBRARY NAMES hpdf REQUIRED)
add_library(hpdf::hpdf UNKNOWN IMPORTED)
set_target_properties(hpdf::hpdf PROPERTIES IMPORTED_LOCATION "${HPDF_LIBRARY}"
                      INTERFACE_INCLUDE_DIRECTORIES "${HPDF_INCLUDE_DIR}")
find_package(GTest REQUIRED)
include(GoogleTest)
find_package(benchmark QUIET)

# wx GUI is only for ui/ folders and platform/wx; use quenlor_use_wx() on those targets.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS gl webview aui propgrid core base)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
