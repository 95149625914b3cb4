# Helpers shared by every folder.

# qova_test_cost(<test>)
# Gives a ctest entry its usual time from QOVA_TEST_COSTS (tests/), so that
# ctest starts the longest entries first even on a fresh build, before it has
# times of its own.
function(qova_test_cost test)
  list(FIND QOVA_TEST_COSTS ${test} at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET QOVA_TEST_COSTS ${at} cost)
    set_tests_properties(${test} PROPERTIES COST ${cost})
  endif()
endfunction()

# qova_gtest(<name> SOURCES <files...> LIBS <targets...>)
# One test executable, registered with ctest under its own name. Every suite
# takes the one compiled leak-check suppression list and the suites'
# precompiled header (GoogleTest and the standard library), both made once in
# tests/.
function(qova_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} $<TARGET_OBJECTS:qova_lsan_suppressions>)
  target_link_libraries(${name} PRIVATE ${T_LIBS} qova_standin_controls GTest::gtest
                                        GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_precompile_headers(${name} REUSE_FROM qova_test_pch)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QOVA_BUILD_DIR=${CMAKE_BINARY_DIR};QOVA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TIMEOUT 600)
  qova_test_cost(${name})
endfunction()

# qova_gtest_shards(<name> <count>)
# Runs a long suite of qova_gtest as <count> ctest entries, each taking its
# share of the suite's tests (googletest's sharding), so that no entry nears
# the time limit under the sanitizers and the shards run side by side.
function(qova_gtest_shards name count)
  set(env "QOVA_BUILD_DIR=${CMAKE_BINARY_DIR};QOVA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=0")
  math(EXPR last "${count} - 1")
  foreach(i RANGE 1 ${last})
    add_test(NAME ${name}_shard${i} COMMAND ${name})
    set_tests_properties(${name}_shard${i} PROPERTIES
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${i}" TIMEOUT 600)
    qova_test_cost(${name}_shard${i})
  endforeach()
endfunction()

# qova_gtest_dir(<prefix> LIBS <targets...>)
# Every *_test.cpp in the calling folder becomes its own test executable, so that
# adding a test file never means editing the folder's CMakeLists.txt.
function(qova_gtest_dir prefix)
  cmake_parse_arguments(T "" "" "LIBS;EXTRA" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    qova_gtest(${prefix}_${stem} SOURCES ${src} ${T_EXTRA} LIBS ${T_LIBS})
  endforeach()
endfunction()

# qova_fuzz(<name> SOURCES <files...> LIBS <targets...> [RUNS <n>] [SEED <n>]
#           [DICT <file>])
# A fuzz target: a source defining LLVMFuzzerTestOneInput and, unless
# QOVA_LIBFUZZER is defined, a main(runs, seed) that feeds it mutated seeds.
# ctest runs that main for a fixed number of inputs from a fixed seed, so a
# failure repeats; with QOVA_FUZZ the same entry point is also built for
# libFuzzer as <name>_libfuzzer, and the target qova_fuzz builds them all
# with the bounded mains, which write the seeds out as a starting corpus.
# A DICT (tokens of the format, in libFuzzer's dictionary syntax) is copied
# beside the libFuzzer variant as <name>.dict, which scripts/fuzz passes on.
if(QOVA_FUZZ)
  add_custom_target(qova_fuzz)
endif()
function(qova_fuzz name)
  cmake_parse_arguments(F "" "RUNS;SEED;DICT" "SOURCES;LIBS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 2000)
  endif()
  if(NOT F_SEED)
    set(F_SEED 1)
  endif()
  # An input costs many times more under the sanitizers: their build runs a
  # quarter of the inputs from the same seed; the Release build runs them all.
  if(QOVA_SANITIZE OR QOVA_TSAN)
    math(EXPR F_RUNS "(${F_RUNS} + 3) / 4")
  endif()
  # Where the sources and the build are, for a run outside ctest.
  set(dirs QOVA_SOURCE_DIR_DEFAULT="${PROJECT_SOURCE_DIR}" QOVA_BUILD_DIR_DEFAULT="${CMAKE_BINARY_DIR}")
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_definitions(${name} PRIVATE ${dirs})
  add_test(NAME ${name} COMMAND ${name} ${F_RUNS} ${F_SEED})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600
    ENVIRONMENT "QOVA_BUILD_DIR=${CMAKE_BINARY_DIR};QOVA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  qova_test_cost(${name})
  # A few inputs as a libFuzzer run starts them: no environment naming the
  # checkout or the build, in a directory that is neither.
  add_test(NAME ${name}_outside
    COMMAND ${CMAKE_COMMAND} -E env --unset=QOVA_BUILD_DIR --unset=QOVA_SOURCE_DIR
            $<TARGET_FILE:${name}> 20 ${F_SEED}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name}_outside PROPERTIES TIMEOUT 600)
  if(QOVA_FUZZ)
    add_executable(${name}_libfuzzer ${F_SOURCES})
    target_compile_definitions(${name}_libfuzzer PRIVATE QOVA_LIBFUZZER=1 ${dirs})
    target_link_libraries(${name}_libfuzzer PRIVATE ${F_LIBS})
    target_link_options(${name}_libfuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    add_dependencies(qova_fuzz ${name}_libfuzzer ${name})
    if(F_DICT)
      add_custom_command(TARGET ${name}_libfuzzer POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${F_DICT}
                $<TARGET_FILE_DIR:${name}_libfuzzer>/${name}.dict)
    endif()
  endif()
endfunction()
