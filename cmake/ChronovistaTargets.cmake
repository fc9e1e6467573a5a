# Shared target set-up: warnings, and one library per source folder.

# Warnings for our own code; system headers (Qt, GoogleTest) come in with
# -isystem and stay quiet.
function(cv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
  # Under the sanitizers GCC's flow analysis reports values "maybe used
  # uninitialized" deep inside the standard library's inlined templates
  # (<regex>), which no change of ours can mend; the build without them
  # keeps that warning for our own code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
  if(CHRONOVISTA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# cv_folder_library(<name> DEPS <libs...> [EXTRA <sources...>])
# Builds every *.cpp of the calling folder (and its sub-folders) into one
# static library. A folder with no sources yet gives an interface target so
# that the dependency graph stays the same while the folder fills.
function(cv_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(cpp_sources OR ARG_EXTRA)
    add_library(${name} STATIC ${sources} ${ARG_EXTRA})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    cv_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# cv_library_soname(<var> <library path>): the name the dynamic loader knows
# the shared library by (its SONAME), for libraries opened at run time.
function(cv_library_soname var path)
  set(name "")
  if(CMAKE_OBJDUMP AND EXISTS "${path}")
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${path} OUTPUT_VARIABLE dump ERROR_QUIET)
    if(dump MATCHES "SONAME +([^ \r\n]+)")
      set(name ${CMAKE_MATCH_1})
    endif()
  endif()
  if(NOT name)
    get_filename_component(name "${path}" NAME)
  endif()
  set(${var} ${name} PARENT_SCOPE)
endfunction()

# cv_built_for_size(<sources...>): code run once, at start-up, built for size
# in the build for use (Release), so that start-up maps fewer pages of the
# program; the other builds keep their level.
function(cv_built_for_size)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                              PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:Release>:-Os>")
endfunction()
