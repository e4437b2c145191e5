# The chat service runs over the test support's scripted socket and fake scheduler.
target_include_directories(${BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(${BENCH_TARGET} PRIVATE Qt6::WebSockets)
