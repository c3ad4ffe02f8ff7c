# What `cmake --install` delivers: the public headers, the engine as one static library, the
# ready-made platform layer, the programs, the sample install, and package files for CMake and
# pkg-config.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

# The engine's libraries are linked into one object in which only the public functions stay global,
# so that no name of the engine can meet one of the application. Template instances lose their
# section groups for the same reason: the linker would merge them with the application's.
find_program(KX_GNU_LD NAMES ld.bfd ld REQUIRED)
find_program(KX_GNU_OBJCOPY objcopy REQUIRED)
find_program(KX_GNU_NM nm REQUIRED)
get_property(engine_libraries GLOBAL PROPERTY KX_ENGINE_LIBRARIES)
list(TRANSFORM engine_libraries REPLACE ".+" "$<TARGET_FILE:\\0>" OUTPUT_VARIABLE engine_archives)
set(engine_object ${PROJECT_BINARY_DIR}/kalimorix_prism.o)
add_custom_command(
  OUTPUT ${engine_object}
  COMMAND ${KX_GNU_LD} -r --force-group-allocation -u kx_ttsInitialize -o ${engine_object}
          $<TARGET_OBJECTS:kx_components> --start-group ${engine_archives} --end-group
  COMMAND ${CMAKE_COMMAND} -DOBJECT=${engine_object} -DNM=${KX_GNU_NM}
          -DOBJCOPY=${KX_GNU_OBJCOPY} -P ${PROJECT_SOURCE_DIR}/cmake/HideEngineSymbols.cmake
  DEPENDS kx_components $<TARGET_OBJECTS:kx_components> ${engine_libraries}
          ${PROJECT_SOURCE_DIR}/cmake/HideEngineSymbols.cmake
  VERBATIM)

# A program in C can link it: the C++ run-time library is named, not implied.
add_library(kx_engine STATIC ${engine_object})
add_library(KalimorixPrism::engine ALIAS kx_engine)
set_target_properties(kx_engine PROPERTIES
  OUTPUT_NAME kalimorix_prism EXPORT_NAME engine LINKER_LANGUAGE C)
target_include_directories(kx_engine INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/engine/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_link_libraries(kx_engine INTERFACE PkgConfig::PCRE2 stdc++ m)

install(DIRECTORY engine/include/ TYPE INCLUDE)
install(TARGETS kx_engine kx_platform EXPORT KalimorixPrismTargets)
install(FILES samples/sample_SourceCode/platform_ps/src/vplatform.h TYPE INCLUDE)
install(TARGETS textspeak pcm2adpcm adpcm2pcm)
# The voices and the language, so that the installed programs speak without the build folder.
install(DIRECTORY ${KX_SAMPLE_DATA_DIR}/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kalimorix-prism/sample-data)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/KalimorixPrism)
write_basic_package_version_file(KalimorixPrismConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(EXPORT KalimorixPrismTargets NAMESPACE KalimorixPrism:: DESTINATION ${package_folder})
install(FILES cmake/KalimorixPrismConfig.cmake
              ${PROJECT_BINARY_DIR}/KalimorixPrismConfigVersion.cmake
        DESTINATION ${package_folder})

# The paths are relative to the file, so that they hold for any prefix.
file(RELATIVE_PATH include_from_pkgconfig
     ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
foreach(package kalimorix-prism kalimorix-prism-platform)
  configure_file(cmake/${package}.pc.in ${package}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${package}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
