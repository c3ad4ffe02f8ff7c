# find_package(KalimorixPrism) gives the targets KalimorixPrism::engine and, for an application
# that takes the ready-made platform layer, KalimorixPrism::platform.
include(CMakeFindDependencyMacro)
find_dependency(PkgConfig)
pkg_check_modules(PCRE2 REQUIRED QUIET IMPORTED_TARGET libpcre2-8)

include(${CMAKE_CURRENT_LIST_DIR}/KalimorixPrismTargets.cmake)
