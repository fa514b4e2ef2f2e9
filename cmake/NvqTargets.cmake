# nvq_library(<name> SOURCES ... [DEPS ...])
#   One static library per subsystem folder; the folder's parent (src/) is
#   the include root, so headers are included as "serial/RxRing.h".
function(nvq_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# nvq_test(<name> LABEL <unit|e2e|gui|fuzz> SOURCES ... [DEPS ...] [TIMEOUT s])
#   A GoogleTest executable registered with CTest under one label. Tests run
#   with the offscreen platform so that widget tests need no display; the
#   shared main (tests/support) creates the QApplication.
function(nvq_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} nvq_test_main GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
  if(TARGET nvq_test_pch)
    target_precompile_headers(${name} REUSE_FROM nvq_test_pch)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=offscreen;NVQ_PORTS_ONLY=1")
  if(TARGET nvq-sim)
    list(APPEND env "NVQ_SIM=$<TARGET_FILE:nvq-sim>")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# nvq_fuzzer(<name> SOURCES ... [DEPS ...] [CORPUS dir])
#   A libFuzzer target, built only in the clang fuzz build (-DNVQ_FUZZ=ON).
#   Its smoke run is a CTest test labelled "fuzz": a short, bounded run.
function(nvq_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(NOT NVQ_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
  set(corpus "")
  if(ARG_CORPUS)
    set(corpus "${ARG_CORPUS}")
  endif()
  add_test(NAME ${name}_smoke COMMAND ${name} -max_total_time=${NVQ_FUZZ_SMOKE_SECONDS} -rss_limit_mb=4096 ${corpus})
  set_tests_properties(${name}_smoke PROPERTIES LABELS fuzz TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
