// The sync client's reply parsers: the input is the service's reply body to each endpoint.
#include "core/sync/sync_client.h"
#include "fuzz/fuzz_support.h"

namespace {

class CannedTransport : public velnor::net::HttpTransport {
 public:
  std::string body;
  int status = 200;
  velnor::net::HttpResult send(const velnor::net::HttpRequest&) override {
    velnor::net::HttpResult r;
    r.response = velnor::net::HttpResponse{status, {{"content-type", "application/json"}}, body};
    return r;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velnor;
  if (size == 0) return 0;
  auto transport = std::make_shared<CannedTransport>();
  // The first byte picks the status, so error replies are read too.
  transport->status = data[0] % 4 == 0 ? 401 : data[0] % 4 == 1 ? 500 : 200;
  transport->body = fuzz::text(data + 1, size - 1);
  sync::SyncClient client(transport, "https://sync.invalid", [] { return std::string("t"); });
  fuzz::refusalsAllowed([&] { (void)client.pull("device", "0"); });
  fuzz::refusalsAllowed([&] { (void)client.push("device", {}); });
  fuzz::refusalsAllowed([&] { (void)client.login("a@b.c", "secret"); });
  fuzz::refusalsAllowed([&] { (void)client.verifyEmailCode("123456"); });
  fuzz::refusalsAllowed([&] { (void)client.getMe(); });
  fuzz::refusalsAllowed([&] {
    (void)sync::renewedTokens(sync::postRefresh(*transport, "https://sync.invalid", "r"));
  });
  return 0;
}
