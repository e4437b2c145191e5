# Reference: cmark-gfm with its GitHub extensions (tables, strikethrough, autolinks, task lists)
# parsing the same corpus.
find_library(YORB_CMARK_GFM_LIBRARY cmark-gfm)
find_library(YORB_CMARK_GFM_EXTENSIONS_LIBRARY cmark-gfm-extensions)
if(YORB_CMARK_GFM_LIBRARY AND YORB_CMARK_GFM_EXTENSIONS_LIBRARY)
  target_link_libraries(${BENCH_TARGET} PRIVATE ${YORB_CMARK_GFM_EXTENSIONS_LIBRARY}
                                                ${YORB_CMARK_GFM_LIBRARY})
  target_compile_definitions(${BENCH_TARGET} PRIVATE YORB_HAVE_CMARK_GFM=1)
endif()
