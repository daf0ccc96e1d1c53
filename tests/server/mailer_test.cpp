// The mail command runs beside the requests: sending only queues, so a reply never waits for the
// mail program, and a mailer that goes away first sends what waits.
#include "server/mailer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace velnor::server::testing {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct MailerTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("velnor-mailer-" + std::to_string(getpid()));
  fs::path gate = dir / "gate", out = dir / "out", script = dir / "mail.sh";

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Holds each message until the test opens the gate, then appends it to `out`.
    std::ofstream(script) << "#!/bin/sh\nwhile [ ! -e " << gate
                          << " ]; do sleep 0.01; done\ncat >> " << out << "\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(dir); }
  void openGate() { std::ofstream(gate) << "go\n"; }
};

TEST_F(MailerTest, sendingReturnsWhileTheMailCommandStillRunsAndDestructionSendsWhatWaits) {
  std::mutex m;
  std::vector<std::string> lines;
  auto mailer = commandMailer(script.string(), "velnor@example.org", [&](const std::string& l) {
    std::lock_guard g(m);
    lines.push_back(l);
  });
  mailer->send({"ann@example.org", "Your code", "Your code is 123456.\n", "123456"});
  mailer->send({"bob@example.org", "Your code", "Your code is 654321.\n", "654321"});
  // Both calls came back with the command held at the gate: nothing is written yet.
  EXPECT_FALSE(fs::exists(out));
  openGate();
  mailer.reset();  // waits for both queued messages
  std::string sent = read(out);
  EXPECT_NE(sent.find("To: ann@example.org"), std::string::npos);
  EXPECT_NE(sent.find("From: velnor@example.org"), std::string::npos);
  EXPECT_LT(sent.find("123456"), sent.find("654321"));
  std::lock_guard g(m);
  EXPECT_EQ(lines, std::vector<std::string>{});
}

}  // namespace
}  // namespace velnor::server::testing
