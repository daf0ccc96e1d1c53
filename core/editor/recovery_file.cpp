/*
 * Turns unsaved scene texts into JSON and back, and keeps them in one file in the data directory.
 * Reading skips single bad entries but throws when the whole file is not JSON. Writing can fall
 * back on a second file of random bytes, set aside beforehand by keepReserve, which is deleted to
 * free its space when the first attempt fails with an I/O error.
 */
#include "core/editor/recovery_file.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "core/base/error.h"
#include "core/base/json_parse.h"
#include "core/base/random.h"
#include "core/platform/files.h"

namespace velnor {

std::vector<RecoveredText> recoveredTextsFromJson(const Json& json) {
  std::vector<RecoveredText> texts;
  // Both a bare array and an object with a "scenes" member are accepted; any other value fails the
  // array test below and gives an empty list.
  const Json* scenes = json.is_object() && json.contains("scenes") ? &json["scenes"] : &json;
  if (!scenes->is_array()) return texts;
  for (const Json& entry : *scenes) {
    if (!entry.is_object()) continue;
    auto sceneId = entry.find("sceneId");
    auto content = entry.find("content");
    auto wordCount = entry.find("wordCount");
    if (sceneId == entry.end() || !sceneId->is_string() || sceneId->get<std::string>().empty())
      continue;
    if (content == entry.end() || !content->is_string()) continue;
    RecoveredText text;
    text.sceneId = sceneId->get<std::string>();
    text.content = content->get<std::string>();
    // A missing, negative or fractional count leaves the default 0. One above INT64_MAX is
    // clamped, so the cast cannot turn it negative.
    if (wordCount != entry.end() && wordCount->is_number_unsigned())
      text.wordCount =
          static_cast<int64_t>(std::min<uint64_t>(wordCount->get<uint64_t>(), INT64_MAX));
    if (auto title = entry.find("title"); title != entry.end() && title->is_string())
      text.title = title->get<std::string>();
    texts.push_back(std::move(text));
  }
  return texts;
}

Json recoveredTextsToJson(const std::vector<RecoveredText>& texts) {
  Json scenes = Json::array();
  for (const auto& t : texts)
    scenes.push_back({{"sceneId", t.sceneId},
                      {"title", t.title},
                      {"content", t.content},
                      {"wordCount", t.wordCount}});
  return Json{{"version", 1}, {"scenes", scenes}};
}

RecoveryFile::RecoveryFile(std::filesystem::path dataDir, Files& files)
    : path_(dataDir / kRecoveryFileName),
      reserve_(dataDir / kRecoveryReserveName),
      files_(&files) {}

std::vector<RecoveredText> RecoveryFile::read() const {
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) return {};
  std::optional<Json> json = tryParseJson(readWholeFile(path_.string()));
  if (!json) throw Error::format("The recovery file " + path_.string() + " is damaged");
  return recoveredTextsFromJson(*json);
}

void RecoveryFile::write(const std::vector<RecoveredText>& texts) const {
  if (texts.empty()) return discard();
  // With the default handler, dump throws on invalid UTF-8; replacing the bad bytes saves the rest
  // of the text.
  std::string bytes =
      recoveredTextsToJson(texts).dump(2, ' ', false, Json::error_handler_t::replace);
  try {
    writeWholeFile(path_.string(), bytes, *files_);
  } catch (const Error& e) {
    std::error_code ec;
    if (e.kind() != Error::Kind::Io || !std::filesystem::exists(reserve_, ec)) throw;
    // The reserve must go before the second attempt, since its megabyte is the room that attempt
    // needs. If that fails too, the error reaches the caller.
    files_->remove(reserve_);
    writeWholeFile(path_.string(), bytes, *files_);
  }
}

void RecoveryFile::keepReserve() const {
  std::error_code ec;
  // A missing file is reported through `ec`, not thrown; a reserve of any other length is written
  // anew.
  if (std::filesystem::file_size(reserve_, ec) == kRecoveryReserveBytes && !ec) return;
  // Real bytes, neither a hole nor anything a compressing file system could shrink: the room
  // must be taken on the disk.
  std::string bytes(kRecoveryReserveBytes, '\0');
  SecureRandom::instance().fill(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  writeWholeFile(reserve_.string(), bytes, *files_);
}

void RecoveryFile::discard() const {
  files_->remove(path_);
}

}  // namespace velnor
