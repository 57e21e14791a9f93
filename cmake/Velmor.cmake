# Build helpers shared by every library, program and test suite.
include(GenerateExportHeader)

set(VELMOR_WARNINGS -Wall -Wextra)

# Sanitizer builds: -DVELMOR_SANITIZE=address, undefined, address,undefined or thread builds
# every library, program and test of the tree with that sanitizer (-fno-sanitize-recover: a
# finding fails the test instead of scrolling past in its output). VELMOR_SANITIZE_FOLDERS
# narrows the instrumented code to the top-level folders it lists (the folders of the
# project's CMakeLists.txt, with their tests); every binary still links the runtime, so the
# others run under it uninstrumented.
set(VELMOR_SANITIZE "" CACHE STRING "Build every library, program and test with -fsanitize=<value>")
set(VELMOR_SANITIZE_FOLDERS "" CACHE STRING "Folders compiled with the sanitizer (empty: all)")
string(REPLACE " " ";" VELMOR_SANITIZE_FOLDER_LIST "${VELMOR_SANITIZE_FOLDERS}")
# Instrumented libraries and programs build at -O1, as fuzzing setups do: GCC takes about
# 40 % longer on a source at -O2 with address and undefined checks (tests stay at -O0).
set(VELMOR_SANITIZE_OPTIMIZE "-O1" CACHE STRING "Optimisation level of instrumented code (empty: the build type's)")
set(VELMOR_SANITIZE_COMPILE_OPTIONS)
if(VELMOR_SANITIZE)
  set(VELMOR_SANITIZE_COMPILE_OPTIONS
      -fsanitize=${VELMOR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  if(VELMOR_SANITIZE_OPTIMIZE)
    list(APPEND VELMOR_SANITIZE_COMPILE_OPTIONS
         $<$<CONFIG:RelWithDebInfo,Release>:${VELMOR_SANITIZE_OPTIMIZE}>)
  endif()
  if(NOT VELMOR_SANITIZE_FOLDERS)
    add_compile_options(${VELMOR_SANITIZE_COMPILE_OPTIONS})
  endif()
  add_link_options(-fsanitize=${VELMOR_SANITIZE})
endif()

# velmor_add_folder(<folder>): add_subdirectory, with the sanitizer's compile options when
# VELMOR_SANITIZE_FOLDERS names the folder (a folder's options reach its subfolders).
function(velmor_add_folder dir)
  get_directory_property(saved COMPILE_OPTIONS)
  if(VELMOR_SANITIZE AND VELMOR_SANITIZE_FOLDERS AND dir IN_LIST VELMOR_SANITIZE_FOLDER_LIST)
    add_compile_options(${VELMOR_SANITIZE_COMPILE_OPTIONS})
  endif()
  add_subdirectory(${dir})
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${saved}")
endfunction()
# What every test runs with in a sanitizer build: the known leaks and races inside Qt
# (not instrumented) are suppressed by name, the checks themselves stay on.
set(VELMOR_SANITIZER_ENV
  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../scripts/lsan.supp"
  "TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../scripts/tsan.supp halt_on_error=1"
  "UBSAN_OPTIONS=print_stacktrace=1 halt_on_error=1")

# Build speed (CI has two cores). Unity batches pay for libraries: each batch parses the
# Qt headers and emits their inline code once instead of once per source file. A source
# that cannot share a batch (names in anonymous namespaces that clash with a neighbour's)
# sets SKIP_UNITY_BUILD_INCLUSION. Precompiled headers were measured and do not pay with
# this GCC (a test source compiles no faster with Qt in a .gch), so none are used.
option(VELMOR_UNITY "Build libraries in unity batches" ON)
# Test sources are most of the compile time and need no optimised code or full debug
# info: -O0 with line tables (backtraces and sanitizer reports keep file and line) compiles
# a Qt Test source in about half the time of -O2 -g, and the suite runs no slower (its time
# is spent in the libraries). Libraries, programs and benchmarks keep -O2.
option(VELMOR_TESTS_LIGHT_CODEGEN "Compile test sources with -O0 and line tables only" ON)
# Fuzz builds (scripts/fuzz) use the flags fuzzing setups usually take: -O1 builds much
# faster than -O2 under the sanitizers, line tables are what their reports need. The test
# suite's short runs (seeds plus a few seconds) build at -O0: the instrumented objects
# compile in about 60 % of the time, and the runs are bounded by time, not by speed.
# The other builds keep line tables instead of full debug info: crash backtraces and
# sanitizer reports still give file and line, and a library source compiles about a quarter
# faster. -DVELMOR_FULL_DEBUG_INFO=ON brings back -g for a debugger session that needs locals.
option(VELMOR_FULL_DEBUG_INFO "RelWithDebInfo with full debug info instead of line tables" OFF)
if(NOT VELMOR_FULL_DEBUG_INFO AND NOT VELMOR_FUZZ)
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
endif()
set(VELMOR_FUZZ_OPTIMIZE "-O1" CACHE STRING "Optimisation level of the fuzz build")
if(VELMOR_FUZZ AND CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "${VELMOR_FUZZ_OPTIMIZE} -gline-tables-only -DNDEBUG")
endif()
set(VELMOR_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

# velmor_unity_skip(<source>...): sources (relative to the current folder) that never share
# a unity batch, in whichever target builds them (the fuzz build builds library sources
# too). Call it before the target is made.
function(velmor_unity_skip)
  foreach(f IN LISTS ARGN)
    get_filename_component(abs ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY VELMOR_UNITY_SKIP ${abs})
  endforeach()
endfunction()

# velmor_build_speedups(<target> [BATCH_SIZE n]): the speed-ups every library-like target
# of the tree gets (velmor_add_library calls it; static libraries made by hand call it too).
function(velmor_build_speedups target)
  cmake_parse_arguments(ARG "" "BATCH_SIZE" "" ${ARGN})
  if(NOT ARG_BATCH_SIZE)
    set(ARG_BATCH_SIZE ${VELMOR_UNITY_BATCH_SIZE})
  endif()
  if(NOT VELMOR_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARG_BATCH_SIZE})
  get_property(skip GLOBAL PROPERTY VELMOR_UNITY_SKIP)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(s IN LISTS sources)
    get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${dir})
    if(abs IN_LIST skip)
      set_source_files_properties(${s} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# lld links the ~130 programs and test executables several times faster than GNU ld.
option(VELMOR_LLD "Link with lld when it is installed" ON)
if(VELMOR_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VELMOR_HAVE_LLD)
  if(VELMOR_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# velmor_add_library(<target> EXPORT_BASE <BASE> [SOURCES ...] [GLOB_DIRS dir...]
#                    [PUBLIC_LINKS ...] [PRIVATE_LINKS ...])
# Shared library with hidden visibility and an export header <base_lower>_export.h
# that defines <BASE>_EXPORT. GLOB_DIRS lists folders (relative to the current source
# folder) whose .cpp/.h files belong to the library.
function(velmor_add_library target)
  cmake_parse_arguments(ARG "" "EXPORT_BASE" "SOURCES;GLOB_DIRS;PUBLIC_LINKS;PRIVATE_LINKS;PUBLIC_INCLUDES" ${ARGN})
  set(srcs ${ARG_SOURCES})
  foreach(d IN LISTS ARG_GLOB_DIRS)
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h
      ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.ui
      ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.qrc)
    list(APPEND srcs ${found})
  endforeach()
  add_library(${target} SHARED ${srcs})
  set_target_properties(${target} PROPERTIES
    AUTOMOC ON AUTOUIC ON AUTORCC ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  string(TOLOWER ${ARG_EXPORT_BASE} base_lower)
  generate_export_header(${target}
    BASE_NAME ${ARG_EXPORT_BASE}
    EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/exports/${base_lower}_export.h)
  target_include_directories(${target} PUBLIC
    ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/exports
    ${CMAKE_SOURCE_DIR}
    ${ARG_PUBLIC_INCLUDES})
  target_compile_options(${target} PRIVATE ${VELMOR_WARNINGS})
  # A library's own calls bind to its own definitions (two libraries export the same cipher names).
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions -Wl,--no-undefined)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  velmor_build_speedups(${target})
endfunction()

# velmor_add_program(<target> [SOURCES ...] [GLOB_DIRS ...] [LINKS ...])
function(velmor_add_program target)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;GLOB_DIRS;LINKS" ${ARGN})
  set(srcs ${ARG_SOURCES})
  foreach(d IN LISTS ARG_GLOB_DIRS)
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h
      ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.ui
      ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.qrc)
    list(APPEND srcs ${found})
  endforeach()
  add_executable(${target} ${srcs})
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${VELMOR_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_LINKS})
endfunction()

# velmor_keep_gl_driver(<target>): in sanitizer builds, a program that draws with OpenGL
# keeps Mesa's software driver loaded to the end (testsupport/KeepGlDriver.cpp).
function(velmor_keep_gl_driver target)
  if(TARGET Velmor.TestSupport.KeepGlDriver)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:Velmor.TestSupport.KeepGlDriver>)
  endif()
endfunction()

# velmor_add_test(<name> LABEL <library> SOURCES ... [LINKS ...] [GL] [TIMEOUT s])
# One Qt Test executable, registered with ctest under the library's label.
# Every test runs offscreen with its own temp VELMOR_HOME (see testsupport/TempHome.h);
# GL tests run on a private Xvfb display (scripts/xvfb-exec) and also carry the label "gl".
# Test sources go through a moc that skips the system's include folders (moc-local.in).
set(VELMOR_MOC_LOCAL_IN ${CMAKE_CURRENT_LIST_DIR}/moc-local.in)

function(velmor_add_test name)
  cmake_parse_arguments(ARG "GL" "LABEL;TIMEOUT" "SOURCES;LINKS" ${ARGN})
  if(NOT VELMOR_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  if(TARGET Qt5::moc)
    get_target_property(VELMOR_REAL_MOC Qt5::moc IMPORTED_LOCATION)
    configure_file(${VELMOR_MOC_LOCAL_IN} ${CMAKE_BINARY_DIR}/moc-local
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                       WORLD_READ WORLD_EXECUTE @ONLY)
    set_target_properties(${name} PROPERTIES AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/moc-local)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VELMOR_WARNINGS})
  if(VELMOR_TESTS_LIGHT_CODEGEN)
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O0 -g1>)
  endif()
  # A test's own source keeps AddressSanitizer but not UBSan's checks: those cost about a
  # third of its compile time under GCC, and the code under test is built with them in its
  # library, where the fuzz harnesses check it too.
  if(VELMOR_SANITIZE MATCHES "undefined")
    target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
  endif()
  target_compile_definitions(${name} PRIVATE
    VELMOR_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    VELMOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE Qt5::Test Velmor.TestSupport ${ARG_LINKS})
  # A library's checks that every one of its tests runs with (Velmor.Station.TestChecks).
  if(TARGET ${ARG_LABEL}.TestChecks)
    target_link_libraries(${name} PRIVATE ${ARG_LABEL}.TestChecks)
  endif()
  set(labels ${ARG_LABEL})
  if(ARG_GL)
    find_program(XVFB Xvfb REQUIRED)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/xvfb-exec $<TARGET_FILE:${name}>)
    list(APPEND labels gl)
    velmor_keep_gl_driver(${name})
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(VELMOR_SANITIZE)
    # Instrumented code runs two to three times slower (thread: more).
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
  endif()
  # No session bus: nothing here uses D-Bus, and Qt's xcb plugin would otherwise reach for
  # one (libdbus keeps what its X11 autolaunch allocated; LeakSanitizer reports it).
  set(env "QT_QPA_PLATFORM=offscreen" "LC_ALL=C.UTF-8" "DBUS_SESSION_BUS_ADDRESS=disabled:")
  # Qt Test ends a test function (all its rows) after five minutes of its own; the test's
  # bound above is the one that holds, also for a function of many slow rows.
  math(EXPR function_ms "${ARG_TIMEOUT} * 1000")
  list(APPEND env "QTEST_FUNCTION_TIMEOUT=${function_ms}")
  if(VELMOR_SANITIZE)
    list(APPEND env ${VELMOR_SANITIZER_ENV})
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${env}")
endfunction()

# Registers every tests/tst_*.cpp of the current folder as its own test suite.
# TIMEOUTS takes <name>=<seconds> pairs for the suites that need more than the default bound
# (velmor_add_test's TIMEOUT: widened the same way under a sanitizer).
function(velmor_add_tests_in_folder)
  cmake_parse_arguments(ARG "GL" "LABEL" "LINKS;TIMEOUTS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(t IN LISTS tests)
    get_filename_component(n ${t} NAME_WE)
    string(REPLACE "." "_" prefix ${ARG_LABEL})
    set(gl)
    if(ARG_GL)
      set(gl GL)
    endif()
    set(timeout)
    foreach(pair IN LISTS ARG_TIMEOUTS)
      if(pair MATCHES "^${n}=([0-9]+)$")
        set(timeout TIMEOUT ${CMAKE_MATCH_1})
      endif()
    endforeach()
    velmor_add_test(${prefix}_${n} LABEL ${ARG_LABEL} SOURCES ${t} LINKS ${ARG_LINKS} ${gl} ${timeout})
  endforeach()
endfunction()
