// A new device's first sync of a generated library (not part of pass or fail): for 0, 1, 3 and
// 10 million words (the largest 30 stories, 50,000 scenes, about 60 MB of text), a writing device
// pushes the library to the service (SQLite, in this process, on loopback) through its own engine
// and adapter, and a new device's engine pulls it in pages into its own database. Printed for
// each size: the writer's pushes, the new device's pages, the time to its first cycle's end
// (target 60 s at 10 million words), the longest trip onto the store's thread (what a writer's
// call from the page may wait behind; target 33 ms) and whether every scene arrived whole (the
// exit status is 1 when one did not, or when a library of several pages came in one).
//
//   velnor_sync_scale_bench [MILLIONS...]     (default 0 1 3 10)
#include <httplib.h>
#include <sodium.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "core/base/clock.h"
#include "core/base/events.h"
#include "core/base/random.h"
#include "core/store/database.h"
#include "core/store/ids.h"
#include "core/store/library_store.h"
#include "core/store/manuscript_repository.h"
#include "core/store/store_context.h"
#include "core/store/sync_store.h"
#include "core/sync/account_service.h"
#include "core/sync/credential_seal.h"
#include "core/sync/key_value_file.h"
#include "core/sync/sync_controller.h"
#include "core/sync/wire.h"
#include "server/service.h"

using namespace velnor;
using Clk = std::chrono::steady_clock;

namespace {

double ms(Clk::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

class CodeMailer : public server::Mailer {
 public:
  void send(const server::MailMessage& m) override {
    std::lock_guard g(m_);
    if (!m.code.empty()) code = m.code;
  }
  std::mutex m_;
  std::string code;
};

// The real transport, counting requests and the bytes of the replies.
class CountingTransport : public net::HttpTransport {
 public:
  net::HttpResult send(const net::HttpRequest& r) override {
    bool push = r.url.find(sync::path::kPush) != std::string::npos;
    bool pull = r.url.find(sync::path::kPull) != std::string::npos;
    net::HttpResult result = inner->send(r);
    pushes += push;
    pulls += pull;
    if (pull && result.ok()) pulledBytes += result.response->body.size();
    return result;
  }
  std::shared_ptr<net::HttpTransport> inner = net::makeCurlTransport();
  int pushes = 0;
  int pulls = 0;
  size_t pulledBytes = 0;
};

// One device: its own data folder, engine and adapter, its store work timed trip by trip.
struct Device {
  explicit Device(const std::filesystem::path& dir, const std::string& url)
      : store(dir, SystemClock::instance(), SecureRandom::instance(), sink),
        state(dir / sync::kSyncStateFileName),
        sealer(std::string(32, 'k')) {
    ctx.store = &store;
    ctx.transport = transport;
    ctx.baseUrl = url;
    ctx.state = &state;
    ctx.runOnStore = [this](const std::function<void()>& fn) {
      auto start = Clk::now();
      fn();
      if (Clk::now() - start > longestTrip) longestAfter = lastLine;
      ++trips;
      longestTrip = std::max(longestTrip, Clk::now() - start);
    };
    ctx.sealer = [this]() -> const sync::CredentialSealer& { return sealer; };
    ctx.log = [this](const std::string& line) { lastLine = line; };
    account = std::make_unique<sync::AccountService>(ctx);
    controller = std::make_unique<sync::SyncController>(ctx, *account, [](bool) {});
    count("SELECT 1");  // the database made and migrated before any trip is timed
  }
  // Signs in with `token`, which runs the first cycle; returns its status.
  std::string firstCycle(const std::string& token) {
    store.sync().setUser(Json{{"id", "u1"}, {"email", "scale@example.org"}});
    store.sync().setTokens(token, "refresh");
    controller->authChanged();
    return store.sync().status();
  }
  int64_t count(const std::string& sql) {
    auto q = store.database().query(sql);
    return q.step() ? q.getInt(0) : -1;
  }

  NullEventSink sink;
  StoreContext store;
  sync::KeyValueFile state;
  sync::CredentialSealer sealer;
  std::shared_ptr<CountingTransport> transport = std::make_shared<CountingTransport>();
  sync::SyncContext ctx;
  std::unique_ptr<sync::AccountService> account;
  std::unique_ptr<sync::SyncController> controller;
  Clk::duration longestTrip{};
  int trips = 0;
  // The last log line before the longest trip began: where in the cycle it was.
  std::string lastLine, longestAfter;
};

// `words` words in 30 stories of 20 chapters (fewer for a small library), 200 words a scene.
void writeLibrary(Device& d, int64_t words) {
  const int64_t scenes = words / 200;
  if (scenes == 0) return;
  const int stories = scenes >= 30 * 20 ? 30 : 1;
  std::vector<std::pair<std::string, std::string>> chapters;  // story, chapter
  for (int s = 0; s < stories; ++s) {
    Story story = d.store.manuscript().createStory("Story " + std::to_string(s + 1));
    for (int c = 0; c < 20; ++c)
      chapters.emplace_back(
          story.id, d.store.manuscript()
                        .createChapter(story.id, std::nullopt, "Chapter " + std::to_string(c + 1))
                        .id);
  }
  std::string text = "<p>";
  const char* vocabulary[] = {"harbour", "lantern", "she", "walked", "the", "quiet", "road", "of"};
  for (int w = 0; w < 200; ++w) (text += w ? " " : "") += vocabulary[w % 8];
  text += "</p>";
  std::string now = nowIso(SystemClock::instance());
  d.store.database().transaction([&] {
    for (int64_t i = 0; i < scenes; ++i) {
      const auto& [story, chapter] = chapters[static_cast<size_t>(i) % chapters.size()];
      d.store.database()
          .query(
              "INSERT INTO scenes (id, chapter_id, story_id, title, content, position, "
              "word_count, created_at, updated_at, sync_status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
              "200, ?7, ?7, 'pending_push')")
          .bindAll({newId(d.store.random()), chapter, story, "Scene " + std::to_string(i + 1), text,
                    static_cast<int64_t>(i / static_cast<int64_t>(chapters.size())), now})
          .run();
    }
  });
  for (const auto& [story, chapter] : chapters)
    d.store.manuscript().recalcChapterWordCount(chapter);
}

// False when the library did not arrive whole, or a library of more than one page came in one.
bool run(int64_t words, const std::filesystem::path& root) {
  CodeMailer mail;
  auto storage = server::openStorage("sqlite:" + (root / "sync.db").string());
  server::ServerEndpoint e;
  e.port = 0;
  server::ServiceOptions o;
  o.passwordOps = crypto_pwhash_OPSLIMIT_MIN;
  o.passwordMemory = crypto_pwhash_MEMLIMIT_MIN;
  server::SyncServer srv(e, *storage, mail, SystemClock::instance(), o, [](const std::string&) {});
  int port = srv.bind();
  std::thread serving([&] { srv.run(); });
  std::string url = "http://127.0.0.1:" + std::to_string(port);
  std::string token;
  {
    httplib::Client c("127.0.0.1", port);
    const std::string email = "scale@example.org", password = "benchmark password";
    c.Post("/auth/register",
           Json{{"email", email},
                {"password", password},
                {"terms_accepted", true},
                {"terms_version", "2026-05-24"}}
               .dump(),
           "application/json");
    auto login =
        Json::parse(c.Post("/auth/login", Json{{"email", email}, {"password", password}}.dump(),
                           "application/json")
                        ->body);
    std::lock_guard g(mail.m_);
    auto verified = Json::parse(
        c.Post("/auth/verify-email-code",
               {{"Authorization", "Bearer " + login["data"]["access_token"].get<std::string>()}},
               Json{{"code", mail.code}}.dump(), "application/json")
            ->body);
    token = verified["data"]["access_token"];
  }

  Device writer(root / "writer", url);
  writeLibrary(writer, words);
  auto w0 = Clk::now();
  std::string pushed = writer.firstCycle(token);
  auto w1 = Clk::now();

  Device fresh(root / "new", url);
  auto t0 = Clk::now();
  std::string status = fresh.firstCycle(token);
  auto t1 = Clk::now();

  const int64_t scenes = writer.count("SELECT count(*) FROM scenes");
  const bool whole = fresh.count("SELECT count(*) FROM scenes") == scenes &&
                     fresh.count("SELECT coalesce(sum(word_count), 0) FROM scenes") ==
                         writer.count("SELECT coalesce(sum(word_count), 0) FROM scenes") &&
                     fresh.count("SELECT coalesce(sum(length(content)), 0) FROM scenes") ==
                         writer.count("SELECT coalesce(sum(length(content)), 0) FROM scenes");
  std::cout << "first sync of " << words / 1'000'000.0 << " million words (" << scenes
            << " scenes) on a new device: " << static_cast<int>(ms(t1 - t0)) << " ms to \""
            << status << "\" (target 60000 ms at 10 million), " << fresh.transport->pulls
            << " pages, " << fresh.trips << " trips, " << fresh.transport->pulledBytes / (1 << 20)
            << " MB pulled, longest store trip " << static_cast<int>(ms(fresh.longestTrip))
            << " ms (target 33 ms, after \"" << fresh.longestAfter.substr(0, 60) << "\"); "
            << (whole ? "every scene arrived whole" : "SCENES MISSING")
            << "; the writer's push: " << writer.transport->pushes << " pushes, "
            << static_cast<int>(ms(w1 - w0)) << " ms to \"" << pushed << "\"\n";
  srv.stop();
  serving.join();
  return whole && (scenes <= 5000 || fresh.transport->pulls > 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  std::vector<int64_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoll(argv[i]) * 1'000'000);
  if (sizes.empty()) sizes = {0, 1'000'000, 3'000'000, 10'000'000};
  bool good = true;
  for (int64_t words : sizes) {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "velnor-sync-scale-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 1;
    try {
      good = run(words, tmpl) && good;
    } catch (const std::exception& e) {
      std::cout << "first sync of " << words << " words failed: " << e.what() << "\n";
      good = false;
    }
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
  }
  return good ? 0 : 1;
}
