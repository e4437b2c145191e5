# The chat service is built over the test support's fakes (a scheduler, a signed-in user).
target_include_directories(${BENCH_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(${BENCH_TARGET} PRIVATE Qt6::WebSockets)
