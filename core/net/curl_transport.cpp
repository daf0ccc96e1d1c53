// libcurl behind HttpTransport: one easy handle per request, so threads never share a handle.
//
// libcurl is opened on the first request, not when the program starts: it brings some twenty
// libraries of its own (two TLS stacks, LDAP, SSH, Kerberos...), and loading them would delay
// every start of the program by their mapping and relocation, for a sync or an update check that
// happens later on a worker thread.
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "core/net/http_transport.h"

namespace velnor::net {
namespace {

// The few libcurl functions this transport calls, resolved once from the opened library.
struct CurlApi {
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_setopt) setopt = nullptr;
  decltype(&curl_easy_perform) perform = nullptr;
  decltype(&curl_easy_getinfo) getinfo = nullptr;
  decltype(&curl_easy_cleanup) cleanup = nullptr;
  decltype(&curl_easy_strerror) strerror = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

template <typename F>
bool resolve(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
  return out != nullptr;
}

// The library opened and initialised once for the process (it is never closed: libcurl's global
// state lives until exit); null when it cannot be opened.
const CurlApi* curlApi() {
  static const CurlApi* api = []() -> const CurlApi* {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static CurlApi loaded;
    bool complete = resolve(library, "curl_global_init", loaded.globalInit) &&
                    resolve(library, "curl_easy_init", loaded.easyInit) &&
                    resolve(library, "curl_easy_setopt", loaded.setopt) &&
                    resolve(library, "curl_easy_perform", loaded.perform) &&
                    resolve(library, "curl_easy_getinfo", loaded.getinfo) &&
                    resolve(library, "curl_easy_cleanup", loaded.cleanup) &&
                    resolve(library, "curl_easy_strerror", loaded.strerror) &&
                    resolve(library, "curl_slist_append", loaded.slistAppend) &&
                    resolve(library, "curl_slist_free_all", loaded.slistFreeAll);
    if (!complete || loaded.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &loaded;
  }();
  return api;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

struct Transfer {
  const HttpRequest* request = nullptr;
  HttpResponse response;
  bool started = false;
  bool aborted = false;
  bool tooLarge = false;
  std::uint64_t received = 0;
  std::uint64_t contentLength = 0;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    t->response.headers.clear();  // a new status line (after a redirect or 100 Continue)
    return size * count;
  }
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = lower(line.substr(0, colon));
    std::string value = line.substr(colon + 1);
    auto first = value.find_first_not_of(" \t");
    auto last = value.find_last_not_of(" \t\r\n");
    value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    if (name == "content-length") {
      try {
        t->contentLength = std::stoull(value);
      } catch (...) {
        t->contentLength = 0;
      }
    }
    t->response.headers.emplace_back(std::move(name), std::move(value));
  }
  return size * count;
}

// The most room made ahead for a reply from its announced length; a longer reply still grows.
constexpr std::uint64_t kMaxReservedBody = 256ull << 20;

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->received += n;
  if (t->request->maxResponseBytes && t->received > t->request->maxResponseBytes) {
    t->tooLarge = true;
    return 0;
  }
  if (t->request->onChunk) {
    if (!t->started) {
      t->started = true;
      if (t->request->onStart) t->request->onStart(t->contentLength);
    }
    if (!t->request->onChunk(std::string_view(data, n))) {
      t->aborted = true;
      return 0;
    }
  } else {
    // The announced length is room made once: a reply of megabytes is not copied as it grows.
    if (t->response.body.empty() && t->contentLength > 0) {
      std::uint64_t room = t->contentLength;
      if (t->request->maxResponseBytes)
        room = std::min<std::uint64_t>(room, t->request->maxResponseBytes);
      t->response.body.reserve(
          static_cast<size_t>(std::min<std::uint64_t>(room, kMaxReservedBody)));
    }
    t->response.body.append(data, n);
  }
  return n;
}

class CurlTransport : public HttpTransport {
 public:
  HttpResult send(const HttpRequest& request) override {
    HttpResult result;
    if (!isAllowedServiceUrl(request.url)) {
      result.failure = HttpFailure::Other;
      result.message =
          "Only HTTPS addresses (or HTTP on this computer) are allowed: " + request.url;
      return result;
    }
    const CurlApi* api = curlApi();
    if (!api) {
      result.failure = HttpFailure::Other;
      result.message = "The network library (libcurl 4) could not be loaded";
      return result;
    }
    CURL* curl = api->easyInit();
    if (!curl) {
      result.message = "Could not start a network request";
      return result;
    }
    Transfer t;
    t.request = &request;
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
      headers = api->slistAppend(headers, (name + ": " + value).c_str());
    // libcurl adds "Expect: 100-continue" to large posts and a default Content-Type to any post;
    // both are switched off so that the headers sent are exactly the ones asked for.
    headers = api->slistAppend(headers, "Expect:");
    bool hasContentType =
        std::any_of(request.headers.begin(), request.headers.end(),
                    [](const auto& h) { return lower(h.first) == "content-type"; });
    if (!hasContentType) headers = api->slistAppend(headers, "Content-Type:");

    api->setopt(curl, CURLOPT_URL, request.url.c_str());
    api->setopt(curl, CURLOPT_HTTPHEADER, headers);
    api->setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    api->setopt(curl, CURLOPT_MAXREDIRS, 5L);
    api->setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api->setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    api->setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.idleTimeout.count()));
    // Below the minimum speed for the whole idle period, the request fails.
    long idleSeconds =
        std::max<long>(1, static_cast<long>((request.idleTimeout.count() + 999) / 1000));
    api->setopt(curl, CURLOPT_LOW_SPEED_LIMIT,
                static_cast<long>(std::max<std::uint64_t>(1, request.minBytesPerSecond)));
    api->setopt(curl, CURLOPT_LOW_SPEED_TIME, idleSeconds);
    api->setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    api->setopt(curl, CURLOPT_HEADERDATA, &t);
    api->setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    api->setopt(curl, CURLOPT_WRITEDATA, &t);
    if (request.method == "POST") {
      api->setopt(curl, CURLOPT_POST, 1L);
      // libcurl reads the body during the transfer: point at the request's own text (or a
      // static empty one), never at a temporary.
      static const std::string kNoBody;
      const std::string& body = request.body ? *request.body : kNoBody;
      api->setopt(curl, CURLOPT_POSTFIELDS, body.data());
      api->setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    } else if (request.method != "GET") {
      api->setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      if (request.body) {
        api->setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
        api->setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                    static_cast<curl_off_t>(request.body->size()));
      }
    }

    CURLcode code = api->perform(curl);
    long status = 0;
    api->getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    api->slistFreeAll(headers);
    api->cleanup(curl);

    if (code == CURLE_OK) {
      if (request.onChunk && !t.started && request.onStart) request.onStart(t.contentLength);
      t.response.status = static_cast<int>(status);
      result.response = std::move(t.response);
      return result;
    }
    if (t.tooLarge) {
      result.failure = HttpFailure::TooLarge;
      result.message = "The reply is larger than allowed";
    } else if (t.aborted) {
      result.failure = HttpFailure::Aborted;
      result.message = "The transfer was stopped";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
      result.failure = HttpFailure::TimedOut;
      result.message = "The connection stalled";
    } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
               code == CURLE_COULDNT_RESOLVE_PROXY) {
      result.failure = HttpFailure::Unreachable;
      result.message = api->strerror(code);
    } else {
      result.failure = HttpFailure::Other;
      result.message = api->strerror(code);
    }
    return result;
  }
};

}  // namespace

std::shared_ptr<HttpTransport> makeCurlTransport() {
  return std::make_shared<CurlTransport>();
}

}  // namespace velnor::net
