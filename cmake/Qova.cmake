# Helpers shared by every folder.

# qova_gtest(<name> SOURCES <files...> LIBS <targets...>)
# One test executable, registered with ctest under its own name.
function(qova_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qova_standin_controls GTest::gtest
                                        GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QOVA_BUILD_DIR=${CMAKE_BINARY_DIR};QOVA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TIMEOUT 600)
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
