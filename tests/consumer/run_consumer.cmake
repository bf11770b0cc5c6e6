# Installs the build tree into a fresh prefix, then builds the consumer host
# against it twice (CMake package and pkg-config) and runs both builds.
# -DBUILD_DIR, -DSOURCE_DIR; for the Windows build also -DTOOLCHAIN,
# -DEMULATOR, -DCC (the cross C compiler) and -DOBJDUMP; -DSANITIZE_FLAGS for a
# sanitized native build.
cmake_minimum_required(VERSION 3.25)

set(work ${BUILD_DIR}/consumer-test)
set(prefix ${work}/prefix)
file(REMOVE_RECURSE ${work})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
file(GLOB_RECURSE pc_files ${prefix}/*/zvxpp.pc)
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir ${pc_file} DIRECTORY)

if(TOOLCHAIN)
  set(exe .exe)
  set(toolchain_arg -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
  # A Windows program finds its DLLs beside itself.
  set(dll ${prefix}/bin/ZVXPP.dll)
  if(NOT EXISTS ${dll} OR NOT EXISTS ${dll}.debug)
    message(FATAL_ERROR "installed prefix lacks ZVXPP.dll or ZVXPP.dll.debug")
  endif()
  run(${OBJDUMP} -h ${dll})
  if(NOT last_output MATCHES "\\.gnu_debuglink")
    message(FATAL_ERROR "ZVXPP.dll has no .gnu_debuglink section")
  endif()
  if(last_output MATCHES "\\.debug_info")
    message(FATAL_ERROR "installed ZVXPP.dll still carries debug information")
  endif()
else()
  file(GLOB sonames ${prefix}/*/libZVXPP.so.0 ${prefix}/*/*/libZVXPP.so.0)
  if(NOT sonames)
    message(FATAL_ERROR "installed prefix lacks the versioned libZVXPP.so.0")
  endif()
endif()

# 1. CMake package.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${work}/cmake-build -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} ${toolchain_arg} "-DCMAKE_C_FLAGS=${SANITIZE_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZE_FLAGS}")
run(${CMAKE_COMMAND} --build ${work}/cmake-build)
set(programs ${work}/cmake-build/consumer${exe})

# 2. pkg-config.
set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})
run(pkg-config --cflags --libs zvxpp)
string(STRIP "${last_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
if(TOOLCHAIN)
  run(${CC} ${SOURCE_DIR}/tests/consumer/consumer.c ${flags} -o ${work}/consumer-pc${exe})
else()
  run(cc ${SANITIZE_FLAGS} ${SOURCE_DIR}/tests/consumer/consumer.c ${flags} -Wl,-rpath,${pc_dir}/.. -o ${work}/consumer-pc)
endif()
list(APPEND programs ${work}/consumer-pc${exe})

foreach(program IN LISTS programs)
  if(TOOLCHAIN)
    get_filename_component(dir ${program} DIRECTORY)
    file(COPY ${dll} DESTINATION ${dir})
    run(${EMULATOR} ${program})
  else()
    run(${program})
  endif()
  if(NOT last_output MATCHES "consumer ok")
    message(FATAL_ERROR "${program}: ${last_output}")
  endif()
  message(STATUS "${program}: consumer ok")
endforeach()
