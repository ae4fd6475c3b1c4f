# Helpers shared by the folder CMakeLists: a library is every .cpp of its folder, a test suite every
# .cpp of its tests/<folder>, a benchmark or fuzz target one .cpp each. Files whose names end in
# "Qt.cpp" need Qt and are left out of the headless libraries.

# zundra_library(<name> [DEPS <targets>...]): its users compile as C++20 too, the headers need it.
function(zundra_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "Qt\\.cpp$")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_compile_features(${name} PUBLIC cxx_std_20)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    target_compile_features(${name} INTERFACE cxx_std_20)
  endif()
endfunction()

# zundra_qt_library(<name> [DEPS <targets>...]): a library of Qt code (every .cpp of the folder) on
# Qt 6 Widgets. Qt's keyword macros are off (QT_NO_KEYWORDS): core names a variable `slots`.
function(zundra_qt_library name)
  zundra_qt_sources(${name} "*.cpp" ${ARGN})
endfunction()

# zundra_qt_part(<name> [DEPS <targets>...]): the Qt files of a headless folder (those ending in
# "Qt.cpp") as a library of their own on Qt 6 Widgets, beside the folder's headless library.
function(zundra_qt_part name)
  zundra_qt_sources(${name} "*Qt.cpp" ${ARGN})
endfunction()

# The library <name> of the folder's files matching <pattern>, on Qt 6 Widgets; none without ZUNDRA_QT.
function(zundra_qt_sources name pattern)
  if(NOT ZUNDRA_QT)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Widgets ${ARG_DEPS})
  target_compile_definitions(${name} PUBLIC QT_NO_KEYWORDS)
  target_compile_features(${name} PUBLIC cxx_std_20)
endfunction()

# zundra_tests(<name> [GUI] DEPS <targets>...): one GoogleTest executable for the calling folder.
# GUI suites run offscreen (QT_QPA_PLATFORM=offscreen) with a main that creates the application;
# they are left out without ZUNDRA_QT.
function(zundra_tests name)
  if(NOT ZUNDRA_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
  if(ARG_GUI AND NOT ZUNDRA_QT)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(ARG_GUI)
    add_executable(test_${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/GuiTestMain.cpp)
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} Qt6::Test GTest::gtest GTest::gmock)
    target_compile_definitions(test_${name} PRIVATE QT_NO_KEYWORDS ZUNDRA_TEST_OUTPUT="${CMAKE_BINARY_DIR}")
  else()
    add_executable(test_${name} ${srcs})
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  target_compile_definitions(test_${name} PRIVATE ZUNDRA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # One value per property: gtest_discover_tests splits a list value at its semicolons, which would
  # drop every variable after the first. GUI tests set QT_QPA_PLATFORM=offscreen in their own main.
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ZUNDRA_CONFIG_DIR=${CMAKE_CURRENT_BINARY_DIR}/config"
               ENVIRONMENT_MODIFICATION "OPENBLAS_NUM_THREADS=set:1")
endfunction()
