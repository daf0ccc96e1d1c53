// The scene HTML reader: word counts, plain text and paragraphs of any stored content.
#include "core/text/formatted_text.h"
#include "core/text/text.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string html = velnor::fuzz::text(data, size);
  velnor::fuzz::refusalsAllowed([&] {
    (void)velnor::countWords(html);
    std::string plain = velnor::htmlToPlainText(html);
    (void)velnor::countWords(plain);
    (void)velnor::readFormattedText(html);
    (void)velnor::escapeXml(html);
    (void)velnor::toUpperFull(plain);
    (void)velnor::toLowerFull(plain);
  });
  return 0;
}
