# Shared compile settings and helpers for the project's own targets.
add_library(orbek_warnings INTERFACE)
target_compile_options(orbek_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(ORBEK_WERROR)
  target_compile_options(orbek_warnings INTERFACE -Werror)
endif()

# orbek_library(NAME SOURCES... [DEPS ...]): one subsystem library, included as "sub/header.h".
function(orbek_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE orbek_warnings)
endfunction()

# orbek_test(NAME SOURCES... DEPS ... [FAULTING FILTER]): one GoogleTest binary, registered with CTest.
# The tests that FILTER (a GoogleTest filter) selects fault on purpose (the crash filter's death tests):
# they carry the label "deliberate_fault", which the sanitizer run leaves out, since the sanitizers
# take those signals for themselves.
function(orbek_test name)
  cmake_parse_arguments(A "" "FAULTING" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main orbek_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    ORBEK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    ORBEK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # The discovered tests' properties are written out one list element at a time, so each variable goes
  # in a property of its own: a list of two in ENVIRONMENT would lose its second half.
  set(environment ENVIRONMENT "SDL_VIDEODRIVER=dummy" ENVIRONMENT_MODIFICATION "SDL_AUDIODRIVER=set:dummy")
  if(A_FAULTING)
    gtest_discover_tests(${name} TEST_FILTER "-${A_FAULTING}"
      PROPERTIES ${environment}
      DISCOVERY_TIMEOUT 60)
    gtest_discover_tests(${name} TEST_FILTER "${A_FAULTING}"
      PROPERTIES LABELS deliberate_fault ${environment}
      DISCOVERY_TIMEOUT 60)
  else()
    gtest_discover_tests(${name}
      PROPERTIES ${environment}
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

if(ORBEK_TESTS)
  include(GoogleTest)
endif()
