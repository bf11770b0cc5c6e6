# GoogleTest for the test suites, and zvxpp_add_gtest() to register a test
# program with CTest. Included once, from the top-level directory, so every
# folder sees the GTest:: targets.
include_guard(GLOBAL)

# GCC 12 reports impossible overlaps (-Wrestrict) in std::basic_string code
# it inlines into test code at -O3 (a known false positive of that release).
set(ZVXPP_TEST_WARNING_FIXES $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

if(CMAKE_CROSSCOMPILING)
  # No GoogleTest is packaged for MinGW-w64: compile it from the sources
  # Debian's googletest package installs.
  set(ZVXPP_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
      "GoogleTest sources compiled for the cross build (Debian's googletest package installs them here)")
  if(NOT EXISTS ${ZVXPP_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "no GoogleTest sources in ZVXPP_GOOGLETEST_SOURCE_DIR (${ZVXPP_GOOGLETEST_SOURCE_DIR}): "
                        "install Debian's googletest package or set the variable to a GoogleTest source tree")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZVXPP_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  target_compile_options(gtest PRIVATE ${ZVXPP_TEST_WARNING_FIXES})
else()
  # Debian's libgtest-dev.
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# zvxpp_add_gtest(NAME TARGET [WORKING_DIRECTORY dir] [EXTRA_ARGS args...]
#                 [PROPERTIES name value...])
#
# Natively every test case is a CTest test of its own, NAME.Suite.Case:
# "ctest -R" picks cases and a failure names its case. The cases are listed when ctest runs (a build does not start the
# sanitized programs). Under Wine, where each process start costs seconds,
# the whole program is the one test NAME.
function(zvxpp_add_gtest name target)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "WORKING_DIRECTORY" "EXTRA_ARGS;PROPERTIES")
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${target} ${arg_EXTRA_ARGS} WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
    if(arg_PROPERTIES)
      set_tests_properties(${name} PROPERTIES ${arg_PROPERTIES})
    endif()
  else()
    # Listing waits for a loaded machine rather than dropping the program.
    gtest_discover_tests(${target} TEST_PREFIX ${name}. EXTRA_ARGS ${arg_EXTRA_ARGS}
                         WORKING_DIRECTORY ${arg_WORKING_DIRECTORY} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES ${arg_PROPERTIES})
  endif()
endfunction()
