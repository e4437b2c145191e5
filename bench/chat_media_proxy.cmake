# The TLS upstream and its test certificates come from the test support sources (test-only).
target_sources(${BENCH_TARGET} PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/support/TlsMediaUpstream.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/TestTlsIdentity.cpp)
target_include_directories(${BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
