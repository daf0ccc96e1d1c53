#pragma once
// Shared set-up for the store tests: a fresh data folder, a clock that moves only when told,
// a recording event sink and a StoreContext on them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/base/clock.h"
#include "core/base/events.h"
#include "core/base/random.h"
#include "core/store/database.h"
#include "core/store/store_context.h"

namespace velnor::testing {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velnor-store-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class RecordingSink : public EventSink {
 public:
  void publish(const std::string& topic, const Json& payload) override {
    events.emplace_back(topic, payload);
  }
  const Json& last() const { return events.back().second; }
  std::vector<std::pair<std::string, Json>> events;
};

inline TimePoint at(const char* iso) {
  return parseIso(iso);
}

class StoreTest : public ::testing::Test {
 protected:
  StoreTest() : clock(at("2024-03-10T12:00:00.000Z")) {}

  void tick(int ms = 1) { clock.advance(std::chrono::milliseconds(ms)); }

  // The first column of the first row of `sql`, as text ("NULL" for null).
  std::string scalar(const std::string& sql, const std::vector<SqlValue>& values = {}) {
    auto q = ctx.database().query(sql);
    q.bindAll(values);
    if (!q.step()) return "<no row>";
    return q.isNull(0) ? "NULL" : q.getText(0);
  }
  int64_t count(const std::string& sql, const std::vector<SqlValue>& values = {}) {
    return std::stoll(scalar(sql, values));
  }

  TempDir dir;
  FakeClock clock;
  RecordingSink sink;
  StoreContext ctx{dir.path() / "data", clock, SecureRandom::instance(), sink};
};

}  // namespace velnor::testing
