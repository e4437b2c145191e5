# The stand-in file-serving peer comes from the test support sources (test-only).
target_sources(${BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/FakeFilePeer.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/FakeFilePeer.h)
target_include_directories(${BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(${BENCH_TARGET} PRIVATE Qt6::HttpServer)
set_target_properties(${BENCH_TARGET} PROPERTIES AUTOMOC ON)
