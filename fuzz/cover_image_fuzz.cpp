// The cover picture readers: the stored data URL, then the picture's bytes as export reads them.
#include "core/export/images.h"
#include "core/text/text.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velnor;
  std::vector<uint8_t> bytes(data, data + size);
  fuzz::refusalsAllowed([&] {
    (void)parseCoverImage(fuzz::text(data, size));
    (void)images::sniff(bytes);
    (void)images::dimensions(bytes);
    (void)images::decodable(bytes);
    if (auto png = images::decodePng(bytes)) (void)images::flattenOnWhite(*png);
    if (auto webp = images::decodeWebp(bytes)) (void)images::flattenOnWhite(*webp);
  });
  return 0;
}
