# Baseline: graphviz's dot layout, run in process through libgvc on the same graph.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(GVC QUIET IMPORTED_TARGET libgvc)
endif()
if(GVC_FOUND)
  target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::GVC)
  target_compile_definitions(${BENCH_TARGET} PRIVATE YORB_BENCH_GVC=1)
endif()
