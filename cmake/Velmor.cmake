# Build helpers shared by every library, program and test suite.
include(GenerateExportHeader)

set(VELMOR_WARNINGS -Wall -Wextra)

# Sanitizer builds: -DVELMOR_SANITIZE=address, undefined or thread builds every library,
# program and test of the tree with that sanitizer.
set(VELMOR_SANITIZE "" CACHE STRING "Build every library, program and test with -fsanitize=<value>")
if(VELMOR_SANITIZE)
  add_compile_options(-fsanitize=${VELMOR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VELMOR_SANITIZE})
  if(VELMOR_SANITIZE STREQUAL "undefined")
    # A finding fails the test instead of scrolling past in its output.
    add_compile_options(-fno-sanitize-recover=all)
  endif()
endif()
# What every test runs with in a sanitizer build: the known leaks and races inside Qt
# (not instrumented) are suppressed by name, the checks themselves stay on.
set(VELMOR_SANITIZER_ENV
  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../scripts/lsan.supp"
  "TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../scripts/tsan.supp halt_on_error=1"
  "UBSAN_OPTIONS=print_stacktrace=1 halt_on_error=1")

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

# velmor_add_test(<name> LABEL <library> SOURCES ... [LINKS ...] [GL] [TIMEOUT s])
# One Qt Test executable, registered with ctest under the library's label.
# Every test runs offscreen with its own temp VELMOR_HOME (see testsupport/TempHome.h);
# GL tests run under xvfb-run and also carry the label "gl".
function(velmor_add_test name)
  cmake_parse_arguments(ARG "GL" "LABEL;TIMEOUT" "SOURCES;LINKS" ${ARGN})
  if(NOT VELMOR_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VELMOR_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    VELMOR_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    VELMOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE Qt5::Test Velmor.TestSupport ${ARG_LINKS})
  set(labels ${ARG_LABEL})
  if(ARG_GL)
    find_program(XVFB_RUN xvfb-run REQUIRED)
    add_test(NAME ${name} COMMAND ${XVFB_RUN} -a $<TARGET_FILE:${name}>)
    list(APPEND labels gl)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen" "LC_ALL=C.UTF-8")
  if(VELMOR_SANITIZE)
    list(APPEND env ${VELMOR_SANITIZER_ENV})
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${env}")
endfunction()

# Registers every tests/tst_*.cpp of the current folder as its own test suite.
function(velmor_add_tests_in_folder)
  cmake_parse_arguments(ARG "GL" "LABEL" "LINKS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(t IN LISTS tests)
    get_filename_component(n ${t} NAME_WE)
    string(REPLACE "." "_" prefix ${ARG_LABEL})
    set(gl)
    if(ARG_GL)
      set(gl GL)
    endif()
    velmor_add_test(${prefix}_${n} LABEL ${ARG_LABEL} SOURCES ${t} LINKS ${ARG_LINKS} ${gl})
  endforeach()
endfunction()
