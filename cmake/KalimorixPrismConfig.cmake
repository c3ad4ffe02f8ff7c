# find_package(KalimorixPrism) gives the target KalimorixPrism::engine.
include(CMakeFindDependencyMacro)
find_dependency(PkgConfig)
pkg_check_modules(PCRE2 REQUIRED QUIET IMPORTED_TARGET libpcre2-8)

include(${CMAKE_CURRENT_LIST_DIR}/KalimorixPrismTargets.cmake)
