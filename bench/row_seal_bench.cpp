// Sealing and opening the rows of one cycle of a private-sync account: 10,000 scenes of 180
// words pushed, 10,000 pulled. Compare the times with the cycle's own (BM_SyncCycleWithoutNetwork
// here, bench/sync_cycle.mjs end to end): the sealed cycle is to stay within 1.15 times the
// plain one, so the two together should be well under a tenth of it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/sync/data_key.h"
#include "core/sync/row_seal.h"

namespace velnor {
namespace {

constexpr int kRows = 10'000;
constexpr std::string_view kServerAt = "2027-01-01T10:00:00.000Z";

std::vector<std::string> sceneRows() {
  std::string html = "<p>";
  for (int w = 0; w < 180; ++w) html += w ? " word" : "word";
  html += "</p>";
  std::vector<std::string> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    Json row{{"id", "scene-" + std::to_string(i)},
             {"chapter_id", "chapter-1"},
             {"title", "Scene " + std::to_string(i)},
             {"content", html},
             {"position", i},
             {"updated_at", "2027-01-02T10:00:00.000Z"},
             {"deleted_at", nullptr},
             {"server_updated_at", kServerAt}};
    rows.push_back(row.dump());
  }
  return rows;
}

sync::RowAddress addressOf(int i, std::vector<std::string>& ids) {
  return {"scenes", ids[i], "2027-01-02T10:00:00.000Z"};
}

void BM_SealTenThousandRows(benchmark::State& state) {
  auto rows = sceneRows();
  std::vector<std::string> ids;
  for (int i = 0; i < kRows; ++i) ids.push_back("scene-" + std::to_string(i));
  sync::RowSealer sealer(sync::newDataKey());
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (int i = 0; i < kRows; ++i)
      bytes += sealer.sealData(addressOf(i, ids), rows[i], kServerAt, std::nullopt).size();
  }
  state.counters["sealed_mb"] = double(bytes) / (1 << 20);
}
BENCHMARK(BM_SealTenThousandRows)->Unit(benchmark::kMillisecond);

void BM_OpenTenThousandRows(benchmark::State& state) {
  auto rows = sceneRows();
  std::vector<std::string> ids;
  for (int i = 0; i < kRows; ++i) ids.push_back("scene-" + std::to_string(i));
  sync::RowSealer sealer(sync::newDataKey());
  // As a pull hands them over: parsed, with the service's bookkeeping set.
  std::vector<Json> pulled;
  for (int i = 0; i < kRows; ++i) {
    Json data = Json::parse(sealer.sealData(addressOf(i, ids), rows[i], kServerAt, std::nullopt));
    data["sync_status"] = "synced";
    pulled.push_back(std::move(data));
  }
  for (auto _ : state)
    for (int i = 0; i < kRows; ++i)
      benchmark::DoNotOptimize(sealer.openData(addressOf(i, ids), pulled[i]));
}
BENCHMARK(BM_OpenTenThousandRows)->Unit(benchmark::kMillisecond);

// What a plain pull spends reading the same rows' data, for comparison: opening costs this
// again (the sealed text is read once as Base64 in the reply, once as JSON when opened) and the
// cipher's share on top.
void BM_ParseTenThousandPlainRows(benchmark::State& state) {
  auto rows = sceneRows();
  for (auto _ : state)
    for (int i = 0; i < kRows; ++i) benchmark::DoNotOptimize(Json::parse(rows[i]));
}
BENCHMARK(BM_ParseTenThousandPlainRows)->Unit(benchmark::kMillisecond);

// Once per sign-in or passphrase change, not per cycle; here for the writer's wait.
void BM_UnwrapWithModeratePassphraseCost(benchmark::State& state) {
  std::string key = sync::newDataKey();
  Json wrapped = sync::wrapDataKey(key, "a passphrase", sync::newRecoveryKey());
  for (auto _ : state)
    benchmark::DoNotOptimize(sync::unwrapWithPassphrase(wrapped, "a passphrase"));
}
BENCHMARK(BM_UnwrapWithModeratePassphraseCost)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace velnor
