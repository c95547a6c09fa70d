# Every library the core links, from Debian packages; gathered into one interface target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(TBB REQUIRED)
find_package(nlohmann_json REQUIRED)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(HARFBUZZ_SUBSET REQUIRED IMPORTED_TARGET harfbuzz-subset)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)

find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb)

add_library(vellora_deps INTERFACE)
target_link_libraries(vellora_deps INTERFACE
  PkgConfig::HARFBUZZ PkgConfig::HARFBUZZ_SUBSET PkgConfig::ICU PkgConfig::CAIRO PkgConfig::FREETYPE PkgConfig::EXPAT
  PkgConfig::GUMBO PkgConfig::QPDF PkgConfig::LCMS2 TBB::tbb ZLIB::ZLIB PNG::PNG JPEG::JPEG OpenSSL::Crypto
  nlohmann_json::nlohmann_json Threads::Threads)
if(STB_INCLUDE_DIR)
  target_include_directories(vellora_deps INTERFACE ${STB_INCLUDE_DIR})
endif()
