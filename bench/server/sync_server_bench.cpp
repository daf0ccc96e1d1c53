// Sync service figures on loopback (not part of pass or fail).
//
//   velnor_sync_bench            one push of 10,000 rows and one pull of 10,000 changes, on SQLite
//                                and on a throwaway PostgreSQL (target: 1 s or less each)
//   velnor_sync_bench --load N   50 devices in 10 accounts pushing and pulling for N seconds
//                                against two service instances on one PostgreSQL: requests per
//                                second, latency percentiles, and a check that every pushed row
//                                reached every other device of its account and no other account
#include <httplib.h>
#include <sodium.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/base/clock.h"
#include "core/base/json.h"
#include "server/service.h"
#include "throwaway_postgres.h"

using namespace velnor;
using namespace velnor::server;
using Clk = std::chrono::steady_clock;

namespace {

// Takes the place of real mail: it keeps the latest code for each recipient so that signUp can
// read it in the same process. The lock is there because the service sends from its own threads
// while the benchmark reads, and in the load run two services share one mailer.
class CodeMailer : public Mailer {
 public:
  void send(const MailMessage& m) override {
    std::lock_guard g(m_);
    // A message without a code leaves the recipient's earlier code in place.
    if (!m.code.empty()) codes_[m.to] = m.code;
  }
  std::string code(const std::string& to) {
    std::lock_guard g(m_);
    // An address that was never sent a code yields an empty string, not an error.
    return codes_[to];
  }

 private:
  std::mutex m_;
  std::map<std::string, std::string> codes_;
};

// One running service with its storage and serving thread. The server uses the storage and is
// declared after it, so it is destroyed first; the mailer belongs to the caller and must outlive
// the instance.
struct Instance {
  std::unique_ptr<Storage> storage;
  std::unique_ptr<SyncServer> server;
  std::thread thread;
  int port = 0;
  Instance(const std::string& db, Mailer& mail) {
    storage = openStorage(db);
    ServerEndpoint e;
    // Port 0 lets the system choose a free port, so two instances can run side by side; bind
    // returns the port chosen.
    e.port = 0;
    ServiceOptions o;
    // The lowest password hashing costs that libsodium allows keep the sign-ups short; they are
    // setup, not part of the figures.
    o.passwordOps = crypto_pwhash_OPSLIMIT_MIN;
    o.passwordMemory = crypto_pwhash_MEMLIMIT_MIN;
    // Every client here comes from the loopback address, so ordinary limits could refuse the
    // benchmark's own requests.
    o.rateLimits.perAddress = o.rateLimits.perAccount = 1000000;
    server = std::make_unique<SyncServer>(e, *storage, mail, SystemClock::instance(), o,
                                          [](const std::string&) {});
    // Binding happens before the thread starts, so the port is known as soon as the constructor
    // returns.
    port = server->bind();
    // The thread holds this, so an instance must stay where it was built. The declared destructor
    // suppresses the implicit move, and the unique_ptr members rule out copying.
    thread = std::thread([this] { server->run(); });
  }
  // The stop makes run return so that the join can finish; destroying a thread that is still
  // joinable would end the program.
  ~Instance() {
    server->stop();
    thread.join();
  }
};

// Sends one request and returns the "data" part of the reply. A missing reply, or one that is not
// a JSON object with "success" true, throws with the path, so callers need no status checks. The
// body is ignored for GET, and an empty token leaves the header out.
Json call(httplib::Client& c, const std::string& method, const std::string& path, const Json& body,
          const std::string& token) {
  httplib::Headers h;
  if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
  auto r = method == "GET" ? c.Get(path.c_str(), h)
                           : c.Post(path.c_str(), h, body.dump(), "application/json");
  if (!r) throw std::runtime_error(path + ": " + httplib::to_string(r.error()));
  // With exceptions off, a body that is not JSON gives a discarded value, which fails the object
  // test below and is reported with its first 200 characters.
  Json j = Json::parse(r->body, nullptr, false);
  if (!j.is_object() || j["success"] != true)
    throw std::runtime_error(path + ": " + r->body.substr(0, 200));
  return j["data"];
}

// Registers, logs in and confirms the mailed code, in that order. The login token only authorises
// the confirmation; the token returned is the one that the confirmation gives. The mailer must be
// the one used by the service on this port.
std::string signUp(int port, CodeMailer& mail, const std::string& email) {
  httplib::Client c("127.0.0.1", port);
  call(c, "POST", "/auth/register",
       {{"email", email},
        {"password", "benchmark password"},
        {"terms_accepted", true},
        {"terms_version", "2026-05-24"}},
       "");
  Json login =
      call(c, "POST", "/auth/login", {{"email", email}, {"password", "benchmark password"}}, "");
  Json v = call(c, "POST", "/auth/verify-email-code", {{"code", mail.code(email)}},
                login["access_token"]);
  return v["access_token"];
}

// Builds one scene change whose content is 907 bytes, 900 letters and the paragraph tags, so
// 10,000 of them carry about 9 MB of text. Calling it again with the same id and a later time
// gives a newer state of the same row.
Json sceneChange(const std::string& id, const std::string& now) {
  std::string content = "<p>" + std::string(900, 'w') + "</p>";
  Json data = {{"id", id},
               {"chapter_id", "ch"},
               {"story_id", "st"},
               {"title", "Scene"},
               {"content", content},
               {"position", 0},
               {"word_count", 1},
               {"created_at", now},
               {"updated_at", now},
               {"deleted_at", nullptr},
               {"sync_status", "pending_push"},
               {"server_updated_at", nullptr}};
  return {{"table", "scenes"},
          {"operation", "insert"},
          {"id", id},
          {"data", data},
          {"updated_at", now}};
}

double ms(Clk::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Processor time of this process (service and client threads) in milliseconds: on a machine
// shared with other work it tells the service's cost where the clock tells the wait.
double cpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Turns seconds and microseconds into milliseconds: 1 s and 500,000 µs give 1000 + 500 = 1500.
  // User and system time of all threads are added, so the sum can exceed the elapsed time.
  auto tv = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return tv(u.ru_utime) + tv(u.ru_stime);
}

// The bodies are written before the clock starts and the pulled reply is read after it stops:
// the figures are the service's (HTTP on loopback, validation, storage), not the client's JSON.
void throughput(const std::string& engine, const std::string& db) {
  // Declared before the instance, so it is destroyed only after the serving thread has stopped.
  CodeMailer mail;
  Instance inst(db, mail);
  std::string token = signUp(inst.port, mail, "bench@example.org");
  httplib::Client c("127.0.0.1", inst.port);
  // A long timeout lets a slow engine show up as a large figure instead of a failed request.
  c.set_read_timeout(300, 0);
  httplib::Headers auth{{"Authorization", "Bearer " + token}};
  auto push = [&](const std::string& now) {
    Json changes = Json::array();
    // Both pushes use the ids scene-0 to scene-9999, so the second one changes the rows that the
    // first one made.
    for (int i = 0; i < 10000; ++i)
      changes.push_back(sceneChange("scene-" + std::to_string(i), now));
    std::string body = Json{{"device_id", "A"}, {"changes", std::move(changes)}}.dump();
    double c0 = cpuMs();
    auto t0 = Clk::now();
    auto r = c.Post("/sync/push", auth, body, "application/json");
    auto t1 = Clk::now();
    double c1 = cpuMs();
    if (!r || r->status != 200) throw std::runtime_error("push failed");
    Json reply = Json::parse(r->body);
    if (!reply["data"]["conflicts"].empty()) throw std::runtime_error("the push conflicted");
    return std::to_string(int(ms(t1 - t0))) + " ms (processor " + std::to_string(int(c1 - c0)) +
           " ms)";
  };
  std::string inserted = push(formatIso(SystemClock::instance().now()));
  // The added second makes these rows newer than the first push's, even if both times were read
  // within the same millisecond.
  std::string updated = push(formatIso(SystemClock::instance().now() + std::chrono::seconds(1)));
  double c0 = cpuMs();
  auto t0 = Clk::now();
  // The pull comes from device B because the rows were pushed by A, and a device is not expected
  // to get its own rows back. Starting at 1970 asks for the whole history; %3A is the encoded
  // colon.
  auto r = c.Get("/sync/pull?device_id=B&since=1970-01-01T00%3A00%3A00.000Z", auth);
  auto t1 = Clk::now();
  double c1 = cpuMs();
  if (!r || r->status != 200) throw std::runtime_error("pull failed");
  size_t pulled = Json::parse(r->body)["data"]["changes"].size();
  std::cout << "sync service, " << engine << ": push of 10,000 new rows " << inserted
            << ", of 10,000 changed rows " << updated << "; pull of " << pulled << " changes "
            << int(ms(t1 - t0)) << " ms (processor " << int(c1 - c0) << " ms, "
            << r->body.size() / (1024 * 1024) << " MB); target 1000 ms each\n";
}

void load(int seconds) {
  testing::ThrowawayPostgres pg;
  CodeMailer mail;
  // Destruction runs in reverse, so both services stop before the mailer and the database go away.
  Instance one(pg.url(), mail), two(pg.url(), mail);
  const int accounts = 10, devicesPer = 5;
  std::vector<std::string> tokens;
  // All accounts are made through the first instance, yet odd-numbered devices present these
  // tokens to the second, so sign-ins must hold across both.
  for (int a = 0; a < accounts; ++a)
    tokens.push_back(signUp(one.port, mail, "load" + std::to_string(a) + "@example.org"));

  // Each device is touched by its own thread alone until the join and by the main thread
  // afterwards, so its fields need no lock.
  struct Device {
    int account = 0;
    std::string name;
    std::set<std::string> pushed, received;
    std::string checkpoint = "1970-01-01T00:00:00.000Z";
    std::vector<double> latencies;
  };
  // Sized once and never grown, because the threads hold references to its elements.
  std::vector<Device> devices(accounts * devicesPer);
  std::atomic<bool> stop{false};
  std::mutex errorMutex;
  int errors = 0;
  std::vector<std::thread> threads;
  // Fetches what changed since the device's checkpoint, records the ids and only then moves the
  // checkpoint on. If the call throws, the checkpoint stays, and the next pull asks for the same
  // changes again.
  auto pull = [](httplib::Client& c, Device& d, const std::string& token) {
    std::string path = "/sync/pull?device_id=" + d.name +
                       "&since=" + httplib::detail::encode_query_param(d.checkpoint);
    Json p = call(c, "GET", path, {}, token);
    for (const auto& ch : p["changes"]) d.received.insert(ch["id"].get<std::string>());
    d.checkpoint = p["checkpoint"];
    return p["changes"].size();
  };
  for (size_t i = 0; i < devices.size(); ++i) {
    Device& d = devices[i];
    // Device 7 gets account 7 / 5 = 1 and the name acct1-dev2, and being odd it talks to the
    // second instance. Each account thus has devices on both instances, and its rows must cross
    // between them through the database.
    d.account = static_cast<int>(i) / devicesPer;
    d.name = "acct" + std::to_string(d.account) + "-dev" + std::to_string(i % devicesPer);
    // The index is captured by value because the loop moves on while the thread runs; what is
    // captured by reference lives until the join.
    threads.emplace_back([&, i] {
      Device& d = devices[i];
      httplib::Client c("127.0.0.1", i % 2 ? two.port : one.port);
      c.set_read_timeout(120, 0);
      const std::string& token = tokens[d.account];
      int n = 0;
      Json batch = Json::array();
      // The flag is read only between rounds, so a push and pull already under way are completed.
      while (!stop) {
        // Like the application: rows whose push was not confirmed go out again next time.
        if (batch.empty()) {
          std::string now = formatIso(SystemClock::instance().now());
          for (int r = 0; r < 3; ++r) {
            std::string id = d.name + "-" + std::to_string(n++);
            batch.push_back(sceneChange(id, now));
            // Recorded before the push is confirmed, so the final check expects these rows on the
            // other devices even if the first attempt fails.
            d.pushed.insert(id);
          }
        }
        try {
          auto t0 = Clk::now();
          call(c, "POST", "/sync/push", {{"device_id", d.name}, {"changes", batch}}, token);
          // Emptied only once the push has returned. A failed push therefore sends the same ids
          // again next round, while a failed pull does not repeat a confirmed push.
          batch = Json::array();
          auto t1 = Clk::now();
          pull(c, d, token);
          auto t2 = Clk::now();
          // Both times are stored together after the pull, so a round in which either request
          // failed adds nothing to the figures.
          d.latencies.push_back(ms(t1 - t0));
          d.latencies.push_back(ms(t2 - t1));
        } catch (const std::exception& e) {
          // Every failure is counted, but only the first five are printed.
          std::lock_guard g(errorMutex);
          if (++errors <= 5) std::cerr << d.name << ": " << e.what() << "\n";
        }
      }
      // A batch still unconfirmed at the end goes out once more before the final pulls.
      if (!batch.empty())
        call(c, "POST", "/sync/push", {{"device_id", d.name}, {"changes", batch}}, token);
    });
  }
  auto start = Clk::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  stop = true;
  for (auto& t : threads) t.join();
  // Measured after the join, so it includes the rounds that finished after the stop, whose
  // requests are counted too.
  double elapsed = std::chrono::duration<double>(Clk::now() - start).count();

  // A last pull on every device, after every push has ended.
  for (size_t i = 0; i < devices.size(); ++i) {
    // The same odd and even split as in the threads, so each device ends on the instance it used
    // before.
    httplib::Client c("127.0.0.1", i % 2 ? two.port : one.port);
    c.set_read_timeout(300, 0);
    pull(c, devices[i], tokens[devices[i].account]);
  }
  std::vector<double> all;
  size_t rows = 0;
  // delivered turns false when a device lacks a row that another device of its account pushed;
  // isolated turns false when it received a row of another account or one of its own.
  bool delivered = true, isolated = true;
  for (const Device& d : devices) {
    all.insert(all.end(), d.latencies.begin(), d.latencies.end());
    rows += d.pushed.size();
    // Row ids start with the device name, which starts with the account, so the prefix tells whose
    // row it is. The closing dash would keep acct1 from matching acct10.
    std::string prefix = "acct" + std::to_string(d.account) + "-";
    for (const auto& id : d.received)
      if (id.rfind(prefix, 0) != 0) isolated = false;
    for (const Device& other : devices) {
      if (&other == &d || other.account != d.account) continue;
      for (const auto& id : other.pushed)
        if (!d.received.count(id)) delivered = false;
    }
    for (const auto& id : d.pushed)
      if (d.received.count(id)) isolated = false;  // never a device's own rows
  }
  std::sort(all.begin(), all.end());
  auto pct = [&](double p) {
    // Picks from the sorted times by rank: with 10 values, p50 takes index 5, the sixth smallest.
    // The min keeps the index inside the list.
    return all.empty() ? 0 : all[std::min(all.size() - 1, size_t(p * all.size()))];
  };
  // The request count is the number of stored times, two for each round that succeeded; sign-ups,
  // failed requests and the final pulls are not in it. The device and account numbers are fixed
  // text and must follow the constants above.
  std::cout << "sync service load: 50 devices in 10 accounts, 2 instances on one PostgreSQL, "
            << elapsed << " s\n"
            << "  requests: " << all.size() << " (" << all.size() / elapsed
            << " per second), rows pushed: " << rows << "\n  latency ms: p50 " << pct(0.50)
            << ", p95 " << pct(0.95) << ", p99 " << pct(0.99) << ", max "
            << (all.empty() ? 0 : all.back())
            << "\n  every row on every other device of its account: " << (delivered ? "yes" : "NO")
            << "\n  no row of another account (nor a device's own): " << (isolated ? "yes" : "NO")
            << "\n  failed requests (sent again): " << errors << "\n";
  if (!delivered || !isolated) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure.
  if (sodium_init() < 0) return 1;
  try {
    if (argc == 3 && std::string(argv[1]) == "--load") {
      load(std::stoi(argv[2]));
      return 0;
    }
    auto dir =
        std::filesystem::temp_directory_path() / ("velnor-sync-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    throughput("SQLite", "sqlite:" + (dir / "sync.db").string());
    // By now throughput has returned and its service and storage are destroyed, so the database
    // file is no longer in use.
    std::filesystem::remove_all(dir);
    // With --sqlite the run ends here, before a PostgreSQL server is needed.
    if (argc == 2 && std::string(argv[1]) == "--sqlite") return 0;
    testing::ThrowawayPostgres pg;
    throughput("PostgreSQL", pg.url());
  } catch (const std::exception& e) {
    std::cerr << "velnor_sync_bench: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
