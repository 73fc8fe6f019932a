include(${CMAKE_CURRENT_LIST_DIR}/GantrixBuildSpeed.cmake)

# gantrix_add_library(NAME DIR [DEPS ...] [EXCLUDE file ...])
# A static library of every source below DIR: new files join the build without
# touching any CMakeLists.
function(gantrix_add_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  list(FILTER sources INCLUDE REGEX ".")
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(NOT compiled)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(Qt6::Widgets IN_LIST ARG_DEPS)
    gantrix_precompile(${name} WIDGETS)
  else()
    gantrix_precompile(${name})
  endif()
endfunction()

# gantrix_add_test(NAME DIR [WAITING] [SHARDS N] [COST C] [DEPS ...] [ENV ...])
# One GoogleTest program of every *Test.cpp below DIR, registered with CTest as
# N shards (default 2) that each run every N-th test in one process: starting a
# sanitized Qt program for every single test cost more than most tests. A
# program of long tests gives a COST, so that its shards start first. SHARDS 0
# runs every test in a process of its own.
# WAITING marks a program whose tests mostly wait, for simulated devices that
# stream in real time or for the window's timers and slides (a shard of them
# uses a fifth of a core): its tests take one CTest slot, every other test
# GANTRIX_TEST_SLOTS slots. ./test.sh runs CTest with one slot more per core, so
# the waiting tests run beside the busy ones and at most one busy test runs per core.
set(GANTRIX_TEST_SLOTS 3)
function(gantrix_add_test name dir)
  cmake_parse_arguments(ARG "WAITING" "SHARDS;COST" "DEPS;ENV" ${ARGN})
  if(ARG_WAITING)
    set(slots 1)
  else()
    set(slots ${GANTRIX_TEST_SLOTS})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*Test.cpp ${dir}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    GANTRIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    GANTRIX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # The test programs' own code may be built with other flags than the station's
  # (./test.sh: -O0, which halves their compile time under the sanitizers).
  target_compile_options(${name} PRIVATE ${GANTRIX_TEST_COMPILE_OPTIONS})
  if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A test fixture in an anonymous namespace is fine in its own file; in a
    # unity batch GCC takes it for a header's and warns once per test.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  if(gantrix_station IN_LIST ARG_DEPS OR gantrix_records IN_LIST ARG_DEPS)
    gantrix_precompile(${name} WIDGETS TESTS)
  else()
    gantrix_precompile(${name} TESTS)
  endif()
  if(ARG_SHARDS STREQUAL "0")
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}" TIMEOUT 300
      PROCESSORS ${slots})
    return()
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 2)
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  if(NOT ARG_COST)
    set(ARG_COST 1)
  endif()
  foreach(index RANGE ${last})
    add_test(NAME ${name}/${index} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name}/${index} PROPERTIES TIMEOUT 900 COST ${ARG_COST}
      PROCESSORS ${slots}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index};${ARG_ENV}")
  endforeach()
endfunction()
