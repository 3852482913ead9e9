# What the sanitizers do on a report, for every test and every program a test starts: the first
# report ends the process with an error. Leak reports of the libraries below us are suppressed by
# the list in tools/lsan-suppressions.txt, which says why for each.
if(QUEXEL_SANITIZE)
  set(QUEXEL_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:check_initialization_order=1"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan-suppressions.txt:print_suppressions=0")
endif()

# One place for compiler settings of every target of the project.
function(quexel_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QUEXEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE" AND TARGET quexel_sanitizer_exceptions)
    target_link_libraries(${target} PRIVATE quexel_sanitizer_exceptions)
  endif()
endfunction()

# quexel_add_library(<name> [FOLDER <dir>] DEPS <targets...>)
# Builds every .cpp of the folder into a static library; the repository root is the include root,
# so headers are included as "model/TODOItem.h".
function(quexel_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  if(NOT sources)
    message(STATUS "${name}: no sources yet")
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  quexel_target_settings(${name})
endfunction()

# quexel_add_test(<name> SOURCES <files...> DEPS <targets...> [TIMEOUT <seconds>])
# A GoogleTest program with the shared test main (QApplication on the offscreen platform,
# fixed time zone and locale). Every test of a program runs in a process of its own, with a HOME,
# XDG folders and so a settings file of its own, so ctest -j runs any tests side by side. Each
# test is labelled with the program's name (ctest -L).
function(quexel_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quexel_testsupport ${ARG_DEPS} GTest::gtest GTest::gmock)
  quexel_target_settings(${name})
  set(home ${CMAKE_BINARY_DIR}/testhome/${name})
  set(environment "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;LANG=C.UTF-8;LC_ALL=C.UTF-8;HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;QTWEBENGINE_DISABLE_SANDBOX=1")
  if(QUEXEL_SANITIZER_ENVIRONMENT)
    string(APPEND environment ";${QUEXEL_SANITIZER_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${name} TIMEOUT ${ARG_TIMEOUT})
  # The discovery hands its PROPERTIES on as one flat list, so a property of several values would
  # spill over the ones after it (the environment took the labels with it). The environment is set
  # by a script of its own, which CTest reads after the discovered tests.
  set(environment_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(GENERATE OUTPUT ${environment_script} CONTENT
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_script})
endfunction()

# quexel_add_test_folder(<name> DEPS <targets...>)
# Every .cpp of the current test folder becomes one test program.
function(quexel_add_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    quexel_add_test(${name} SOURCES ${sources} DEPS ${ARG_DEPS})
  endif()
endfunction()

# quexel_add_bench(<name> SOURCES <files...> DEPS <targets...>)
function(quexel_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  quexel_target_settings(${name})
endfunction()
