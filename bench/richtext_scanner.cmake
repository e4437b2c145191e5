# Reference: a full CommonMark (GFM) parse of the same corpus, to read the scanner's cost against.
find_library(YORB_CMARK_GFM_LIBRARY cmark-gfm)
if(YORB_CMARK_GFM_LIBRARY)
  target_link_libraries(${BENCH_TARGET} PRIVATE ${YORB_CMARK_GFM_LIBRARY})
  target_compile_definitions(${BENCH_TARGET} PRIVATE YORB_HAVE_CMARK_GFM=1)
endif()
