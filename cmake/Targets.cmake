# The kinds of target that a folder can declare. Each takes
#   SOURCES  its files; without it, every .cpp file of the folder
#   DEPS     the targets that it links
#   SHARDS   of a test program: into how many CTest tests its tests are dealt, to run side by side

macro(kx_parse_target_arguments)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS *.cpp)
  endif()
endmacro()

# A part of the engine: no exceptions, includes relative to engine/.
function(kx_engine_library name)
  kx_parse_target_arguments(${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/engine)
  target_compile_options(${name} PRIVATE -fno-exceptions -fvisibility=hidden)
  target_link_libraries(${name} PUBLIC kx_public_headers ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY KX_ENGINE_LIBRARIES ${name})
endfunction()

# A library outside the engine: ordinary C++, includes relative to the repository or to engine/.
function(kx_library name)
  kx_parse_target_arguments(${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/engine)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# A GoogleTest program, run by CTest.
function(kx_test name)
  kx_parse_target_arguments(${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Optimising assertion macros takes far longer than running them.
  target_compile_options(${name} PRIVATE -O0)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kx_test_support GTest::gtest_main)
  if(NOT ARG_SHARDS)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
    return()
  endif()
  # GoogleTest deals the tests out in turn, by their order in the program.
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}_${shard} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}_${shard} PROPERTIES TIMEOUT 900
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# Adds every sub-folder that has a CMakeLists.txt.
function(kx_add_subdirectories)
  file(GLOB lists CONFIGURE_DEPENDS */CMakeLists.txt)
  foreach(list ${lists})
    cmake_path(GET list PARENT_PATH folder)
    add_subdirectory(${folder})
  endforeach()
endfunction()
