# GoogleTest is built from Debian's source package with whatever compiler this
# configuration uses, so the cross build gets a PowerPC copy of it.
set(QUORIX_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${QUORIX_GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/reference_libs.cmake)

# A hung test fails on its own time limit, not on the CI run's. The limits
# leave several times the slowest test's time on a machine under heavy load:
# the big-number comparisons with the sanitizers take up to five minutes
# there, the slowest test under qemu (optimised, no sanitizers) well under one.
if(QUORIX_PPC)
  set(QUORIX_TEST_TIMEOUT 600)
else()
  set(QUORIX_TEST_TIMEOUT 900)
endif()

# Optimised builds of tests meet GCC's known false alarms about buffer
# bounds in inlined test code; they stay warnings there (the release build
# and the ThreadSanitizer build, whose test files are optimised).
set(QUORIX_TEST_BOUNDS_ALARMS -Wno-error=stringop-overflow -Wno-error=restrict -Wno-error=array-bounds)
if(QUORIX_SANITIZE_THREAD)
  set(QUORIX_TEST_WARNINGS ${QUORIX_WARNINGS} ${QUORIX_TEST_BOUNDS_ALARMS})
else()
  set(QUORIX_TEST_WARNINGS ${QUORIX_WARNINGS} $<$<CONFIG:Release>:${QUORIX_TEST_BOUNDS_ALARMS}>)
endif()

# The test programs that run several tasks at once (threads of their own,
# loopback servers, task registrations): their tests carry the label
# "tasks", and the target `task_tests` builds just them. The ThreadSanitizer
# build (QUORIX_SANITIZE_THREAD, `scripts/test tsan`) runs exactly these.
set(QUORIX_TASK_TEST_PROGRAMS
  asn1_tmpl_tests async_tests bio_dgram_tests bio_sock_tests core_fetch_tests core_init_tests
  core_namemap_tests ec_curves_tasks_tests err_queue_tests evp_pkey_tasks_tests frame_library_tests http_tests platform_tests property_tests
  providers_digests_tests providers_unit_tests rand_tests rsa_tests runtime_tasks_library_tests
  runtime_tasks_unit_tests str_util_tests threads_tests x509_crl_tasks_tests x509_http_tests
  x509_store_tasks_tests x509v3_cache_tasks_tests x509v3_policy_cache_tasks_tests
  ssl_quic_reactor_tests ssl_quic_api_conn_tests ssl_sess_tasks_tests)

# The test programs that static checks (tests named check_*) run themselves;
# a build without QUORIX_TEST_PROGRAMS_IN_ALL builds only these by default.
set(QUORIX_CHECK_TEST_PROGRAMS curve25519_tests providers_aria_camellia_sm4_tests)

# Test code is compiled for the speed of its build: what it checks runs in
# the library, which keeps its own optimisation. Under the sanitizers GCC
# spends most of a test file's time optimising their checks (three times
# the time of -O0 at -O1), and the PowerPC compiler takes twice as long at
# the configuration's -O2 (where it also meets its known false alarms about
# bounds inside the standard strings).
if(QUORIX_SANITIZE OR QUORIX_PPC)
  set(QUORIX_TEST_OPTIMIZE -O0)
else()
  set(QUORIX_TEST_OPTIMIZE)
endif()

# Every test file begins with GoogleTest's header, which takes longer to
# read than most of the files take to compile: one precompiled copy of it
# (and of the standard headers the tests share) serves every test program.
# A program given other options than these would not be allowed the copy
# (the build stops on the compiler's warning that says so).
# It is a program itself so that its code is compiled as the test
# programs' is (position-independent for an executable).
add_executable(quorix_test_pch ${QUORIX_ROOT}/tests/support/pch_anchor.cc)
target_compile_options(quorix_test_pch PRIVATE ${QUORIX_TEST_WARNINGS} ${QUORIX_TEST_OPTIMIZE})
target_include_directories(quorix_test_pch PRIVATE ${QUORIX_ROOT}/include ${QUORIX_ROOT})
target_link_libraries(quorix_test_pch PRIVATE GTest::gtest GTest::gtest_main)
target_compile_definitions(quorix_test_pch PRIVATE
  QUORIX_VECTORS_DIR="${QUORIX_ROOT}/tests/vectors"
  QUORIX_LIBS_DIR="${CMAKE_BINARY_DIR}/libs")
target_precompile_headers(quorix_test_pch PRIVATE
  <gtest/gtest.h> <cstdint> <cstring> <functional> <map> <memory> <string> <vector>)
set_target_properties(quorix_test_pch PROPERTIES EXCLUDE_FROM_ALL ON)

# One test program per subsystem folder keeps relinks small.
function(quorix_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(NOT QUORIX_TEST_PROGRAMS_IN_ALL AND NOT name IN_LIST QUORIX_CHECK_TEST_PROGRAMS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_compile_options(${name} PRIVATE ${QUORIX_TEST_WARNINGS} ${QUORIX_TEST_OPTIMIZE})
  target_include_directories(${name} PRIVATE ${QUORIX_ROOT}/include ${QUORIX_ROOT})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_precompile_headers(${name} REUSE_FROM quorix_test_pch)
  target_compile_definitions(${name} PRIVATE
    QUORIX_VECTORS_DIR="${QUORIX_ROOT}/tests/vectors"
    QUORIX_LIBS_DIR="${CMAKE_BINARY_DIR}/libs")
  # Names carry the parameter's index, not its printed value, so they stay
  # the same from run to run and from build to build.
  set(properties ENVIRONMENT "QUORIX_LIBS=${CMAKE_BINARY_DIR}/libs" TIMEOUT ${QUORIX_TEST_TIMEOUT})
  if(name IN_LIST QUORIX_TASK_TEST_PROGRAMS)
    list(APPEND properties LABELS tasks)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
    PROPERTIES ${properties})
endfunction()

# A secret-taint run: program `name` marks secrets undefined for Valgrind's
# memcheck (tests/support/secret_taint.h), which then reports every branch
# and memory index that depends on them. Valgrind and the sanitizers exclude
# each other, and the cross build has no Valgrind.
# A SUPPRESSIONS file names the loads a program's routines make on secret
# offsets by design, each with its reason.
# usage: quorix_taint_test(<name> <source> [SUPPRESSIONS <file>])
find_program(QUORIX_VALGRIND valgrind)
find_path(QUORIX_VALGRIND_INCLUDE valgrind/memcheck.h)
if(QUORIX_VALGRIND AND QUORIX_VALGRIND_INCLUDE AND NOT QUORIX_SANITIZE AND NOT QUORIX_SANITIZE_THREAD AND NOT QUORIX_PPC)
  set(QUORIX_VALGRIND_RUNS ON)
endif()
# A program of the toolkit's static archive made to run under Valgrind.
function(quorix_valgrind_program name)
  add_executable(${name} ${ARGN} ${QUORIX_ROOT}/tests/support/taint_declassify.cc)
  target_compile_options(${name} PRIVATE ${QUORIX_WARNINGS})
  target_include_directories(${name} PRIVATE ${QUORIX_ROOT})
  target_include_directories(${name} SYSTEM PRIVATE ${QUORIX_VALGRIND_INCLUDE})
  target_compile_definitions(${name} PRIVATE QUORIX_VECTORS_DIR="${QUORIX_ROOT}/tests/vectors")
  target_link_libraries(${name} PRIVATE quorix_static)
endfunction()
function(quorix_taint_test name source)
  cmake_parse_arguments(T "" "SUPPRESSIONS" "" ${ARGN})
  set(suppressions)
  if(T_SUPPRESSIONS)
    set(suppressions --suppressions=${T_SUPPRESSIONS})
  endif()
  if(NOT QUORIX_VALGRIND_RUNS)
    return()
  endif()
  quorix_valgrind_program(${name} ${source})
  add_test(NAME check_${name}
    COMMAND ${QUORIX_VALGRIND} --error-exitcode=1 --track-origins=yes --quiet ${suppressions} $<TARGET_FILE:${name}>)
endfunction()
# An instruction-count run: program `name` under Valgrind's callgrind,
# driven by a script that reads the counts and judges them (`script`
# VALGRIND PROGRAM). Counts, unlike times, are the same on every run.
# usage: quorix_count_test(<name> <source> <script>)
function(quorix_count_test name source script)
  if(NOT QUORIX_VALGRIND_RUNS)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  quorix_valgrind_program(${name} ${source})
  add_test(NAME check_${name} COMMAND ${Python3_EXECUTABLE} ${script} ${QUORIX_VALGRIND} $<TARGET_FILE:${name}>)
endfunction()
