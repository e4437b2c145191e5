# The local service stand-in and its launcher come from the test support sources (test-only).
target_sources(${BENCH_TARGET} PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/support/DevService.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/StandInProcess.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/LoopbackHttpCall.cpp)
target_include_directories(${BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(${BENCH_TARGET} PRIVATE
  YORB_DEVSERVICE_PATH="$<TARGET_FILE:yorb-devservice>")
add_dependencies(${BENCH_TARGET} yorb-devservice)
