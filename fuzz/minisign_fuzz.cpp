// The minisign parsers: the input as a public key, and as the signature of a small file checked
// with a fixed key.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "core/platform/files.h"
#include "core/update/minisign.h"
#include "fuzz/fuzz_support.h"

namespace {

// A key of the right shape; no input can verify against it, but every parse step is reached.
const char kKey[] = "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3";

std::filesystem::path signedFile() {
  static const std::filesystem::path file = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("velnor-minisign-fuzz-" + std::to_string(getpid()));
    velnor::writeWholeFile(path.string(), "the signed bytes");
    return path;
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velnor;
  std::string input = fuzz::text(data, size);
  fuzz::refusalsAllowed([&] { (void)update::parseMinisignKey(input); });
  fuzz::refusalsAllowed([&] {
    static const update::MinisignKey key = update::parseMinisignKey(kKey);
    (void)update::verifyMinisignFile(signedFile(), input, key);
  });
  return 0;
}
