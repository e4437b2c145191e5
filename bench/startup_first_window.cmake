# Starts the application's executable and, as the bare reference, itself with a Qt main window.
target_link_libraries(${BENCH_TARGET} PRIVATE Qt6::Widgets)
target_compile_definitions(${BENCH_TARGET} PRIVATE YORB_APP_EXECUTABLE="$<TARGET_FILE:yorb>")
add_dependencies(${BENCH_TARGET} yorb)
