# Language level, warnings and sanitizers for every target of the project.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 99)
set(CMAKE_C_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# No RTTI anywhere, so that a test can derive from a class of the engine.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers
                    $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>)
# GCC 12 raises these on correct uses of std::string, std::optional and std::vector.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict -Wno-maybe-uninitialized -Wno-stringop-overread)
endif()
if(KX_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()

if(KX_SANITIZERS)
  add_compile_options(-fsanitize=${KX_SANITIZERS} -fno-sanitize=vptr -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${KX_SANITIZERS} -fno-sanitize=vptr)
endif()

find_program(KX_CCACHE ccache)
if(KX_CCACHE AND PROJECT_IS_TOP_LEVEL)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KX_CCACHE})
endif()

# Sanitized test programs are large; mold links them several times faster.
find_program(KX_MOLD mold)
if(KX_MOLD AND KX_SANITIZERS)
  add_link_options(-fuse-ld=mold)
endif()
