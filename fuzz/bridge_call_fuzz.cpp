// The bridge dispatcher's call parsing: any text the page could send.
#include "fuzz/fuzz_support.h"
#include "host/bridge/bridge_call.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velnor::fuzz::refusalsAllowed(
      [&] { (void)velnor::host::parseBridgeCall(velnor::fuzz::text(data, size)); });
  return 0;
}
