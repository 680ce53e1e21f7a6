# Compiler settings shared by every target of the project.

# Optimised code that keeps assert() alive: what CI runs.
set(CMAKE_CXX_FLAGS_RELWITHASSERTS "-O2 -g1" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_RELWITHASSERTS "-O2 -g1" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_RELWITHASSERTS "" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS_RELWITHASSERTS "" CACHE STRING "" FORCE)
mark_as_advanced(CMAKE_CXX_FLAGS_RELWITHASSERTS CMAKE_C_FLAGS_RELWITHASSERTS
                 CMAKE_EXE_LINKER_FLAGS_RELWITHASSERTS CMAKE_SHARED_LINKER_FLAGS_RELWITHASSERTS)

find_program(RS_CCACHE ccache)
if(RS_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${RS_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${RS_CCACHE})
endif()

# Warnings every project target gets (third-party headers come in as SYSTEM includes).
add_library(rs_warnings INTERFACE)
target_compile_options(rs_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wimplicit-fallthrough -Wfloat-conversion -Wnull-dereference -Wcast-qual
  -Wmissing-declarations)
if(RS_WERROR)
  target_compile_options(rs_warnings INTERFACE -Werror)
endif()

if(RS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
  # The leak checker's suppressions, linked into each program (tests and the game they run).
  set(RS_SANITIZER_SOURCES ${CMAKE_SOURCE_DIR}/cmake/SanitizerDefaults.cpp)
endif()

if(RS_FUZZ)
  # Undefined behaviour aborts like a crash, so the fuzzer keeps the input instead of a log line.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Where the build puts generated media and caches; the game finds them next to its binary.
set(RS_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(RS_ASSETS_DIR ${CMAKE_SOURCE_DIR}/assets)
