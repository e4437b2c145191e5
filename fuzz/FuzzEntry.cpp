// The libFuzzer entry of one target; the build names the target in YORB_FUZZ_TARGET.
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace {

yorb::fuzz::Entry entry = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  yorb::fuzz::silenceLogs();
  const yorb::fuzz::Target* target = yorb::fuzz::findTarget(YORB_FUZZ_TARGET);
  if (!target) {
    std::fprintf(stderr, "no fuzz target named %s\n", YORB_FUZZ_TARGET);
    std::exit(2);
  }
  entry = target->run;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  entry(data, size);
  return 0;
}
