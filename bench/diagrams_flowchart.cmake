# Baseline: graphviz's own graph-language reader (cgraph) on the same graph written in DOT.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(CGRAPH QUIET IMPORTED_TARGET libcgraph)
endif()
if(CGRAPH_FOUND)
  target_link_libraries(${BENCH_TARGET} PRIVATE PkgConfig::CGRAPH)
  target_compile_definitions(${BENCH_TARGET} PRIVATE YORB_BENCH_CGRAPH=1)
endif()
