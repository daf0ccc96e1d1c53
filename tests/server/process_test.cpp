// The real program: command line, development mail line, HTTPS, and a clean stop on SIGTERM.
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "harness.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the child gets
// the environment of the test.
extern char** environ;

namespace velnor::server::testing {
namespace {

namespace fs = std::filesystem;

// Returns an empty string when the file cannot be opened, so a log can be polled before it exists.
std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Owns one child process. A test ends it with terminate or wait; if an ASSERT leaves the test
// early, the destructor kills the child and reaps it.
class Program {
 public:
  Program(std::vector<std::string> args, const fs::path& log) {
    // The program's path goes in before any pointer is taken, since the insert can move the
    // strings. `args` is a copy, so the pointers stay valid until the spawn.
    args.insert(args.begin(), VELNOR_SYNC_SERVER);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard error becomes the log and standard output is dropped. O_TRUNC empties the log on
    // each start, so lines of an earlier run on the same file cannot satisfy a later wait.
    posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Sends SIGTERM and returns the exit status.
  int terminate() {
    kill(pid_, SIGTERM);
    return wait();
  }
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once reaped, the process id may be given to another process, so it is cleared to keep the
    // destructor from killing that one.
    pid_ = -1;
    // -1 stands for an end by a signal, so an expected status of 0 also proves that the program
    // handled SIGTERM and exited by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

// Waits for `pattern` to appear in the log; gives up after a generous while.
std::smatch waitForLine(const fs::path& log, const std::regex& pattern) {
  // 3000 rounds with a pause of 10 ms make at least 30 seconds.
  for (int i = 0; i < 3000; ++i) {
    // Static because the returned match holds iterators into this string, which must outlive the
    // call. The next call overwrites it, so a match has to be used before then.
    static std::string text;
    text = readFile(log);
    std::smatch m;
    if (std::regex_search(text, m, pattern)) return m;
    usleep(10000);
  }
  // The empty match returned after this has size 0, so a caller that checks the size fails too.
  ADD_FAILURE() << "no line matching in the log:\n" << readFile(log);
  return {};
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs at the same time out of each other's directories.
    dir_ = fs::temp_directory_path() / ("velnor-server-process-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ProcessTest, devModeLogsTheCodeAndSigtermStopsCleanlyKeepingTheData) {
  int port = freeLoopbackPort();
  std::string listen = "127.0.0.1:" + std::to_string(port);
  std::string db = "sqlite:" + (dir_ / "sync.db").string();
  fs::path log = dir_ / "server.log";
  {
    // The inner scope ends this program before the second one starts on the same port and
    // database.
    Program p({"--listen", listen, "--db", db, "--dev"}, log);
    waitForLine(log, std::regex("listening on http://127\\.0\\.0\\.1"));
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(120, 0);  // the real password hashing, on a busy machine
    auto r = c.Post(
        "/auth/register",
        R"({"email":"dev@example.org","password":"correct horse","terms_accepted":true,"terms_version":"2026-05-24"})",
        "application/json");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    // The pattern includes the line break, so a line that is only half written does not match yet.
    // Size 2 is the whole match plus the six digits.
    auto m = waitForLine(
        log, std::regex("\\[mail\\] verification code for dev@example.org: ([0-9]{6})\\n"));
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(p.terminate(), 0);
    // Read after the exit, when the program can add nothing more to the log.
    EXPECT_NE(readFile(log).find("[server] stopped"), std::string::npos);
    EXPECT_EQ(readFile(log).find("correct horse"), std::string::npos);
  }
  // Started again on the same file, the account is still there.
  Program again({"--listen", listen, "--db", db, "--dev"}, log);
  waitForLine(log, std::regex("listening on"));
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(120, 0);
  auto r = c.Post("/auth/login", R"({"email":"dev@example.org","password":"correct horse"})",
                  "application/json");
  ASSERT_TRUE(r) << httplib::to_string(r.error()) << "\n" << readFile(log);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(again.terminate(), 0);
}

TEST_F(ProcessTest, servesHttpsWithACertificateAndRefusesPlainHttpOffLoopback) {
  std::string cert = (dir_ / "cert.pem").string(), key = (dir_ / "key.pem").string();
  std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout " + key +
      " -out " + cert + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << "openssl is needed to make a test certificate";
  int port = freeLoopbackPort();
  fs::path log = dir_ / "tls.log";
  Program p({"--listen", "127.0.0.1:" + std::to_string(port), "--db",
             "sqlite:" + (dir_ / "tls.db").string(), "--tls-cert", cert, "--tls-key", key},
            log);
  waitForLine(log, std::regex("listening on https://"));
  // A client of its own, so the check does not lean on the server's TLS code.
  fs::path reply = dir_ / "reply.json";
  // -k accepts the self-signed certificate. curl writes the body to one file and the status code,
  // through the shell, to another.
  std::string fetch = "curl -sk --max-time 60 -o " + reply.string() +
                      " -w '%{http_code}' https://127.0.0.1:" + std::to_string(port) +
                      "/auth/me > " + (dir_ / "status").string();
  ASSERT_EQ(std::system(fetch.c_str()), 0);
  // The request carries no token, so 401 in the usual envelope shows that it passed through TLS
  // and reached the service.
  EXPECT_EQ(readFile(dir_ / "status"), "401");
  EXPECT_EQ(Json::parse(readFile(reply))["success"], false);
  EXPECT_EQ(p.terminate(), 0);

  fs::path refused = dir_ / "refused.log";
  Program plain({"--listen", "0.0.0.0:" + std::to_string(port), "--db",
                 "sqlite:" + (dir_ / "tls.db").string()},
                refused);
  // No signal is sent here: the program has to give up by itself with status 1. Its address is not
  // loopback and it has no certificate, and its own log file keeps the message apart from the
  // first program's.
  EXPECT_EQ(plain.wait(), 1);
  EXPECT_NE(readFile(refused).find("plain HTTP is only served on a loopback address"),
            std::string::npos);
}

}  // namespace
}  // namespace velnor::server::testing
