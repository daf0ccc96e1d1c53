/*
 * Turns the text of a release manifest into a ReleaseManifest for one platform. parseManifest
 * checks the JSON as a whole first, then the version and date that hold for all platforms, and
 * last picks the object from which the address and signature are read. The field readers keep a
 * missing value apart from one of the wrong type, so an optional field may be left out but may not
 * be a number or a list. Nothing is kept between calls.
 */
#include "core/update/manifest.h"

#include <cctype>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/base/json_parse.h"
#include "core/update/semver.h"

namespace velnor::update {
namespace {

// Reads `count` digits at `pos`, or -1.
int digits(std::string_view s, size_t pos, size_t count) {
  // Running past the end gives -1 just as a non-digit does, so callers can probe short text
  // without checking its length first.
  if (pos + count > s.size()) return -1;
  int value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
    value = value * 10 + (s[i] - '0');
  }
  return value;
}

// The month must be 1 to 12, because it indexes the table; isRfc3339 tests that first. February
// has 29 days in 2000, 28 in 1900.
int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

std::optional<std::string> optionalText(const Json& object, const char* key) {
  auto it = object.find(key);
  // Null reads as a missing key. Empty text is returned as it is; requiredText is what refuses it.
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string())
    throw Error::format(std::string("The release manifest's \"") + key + "\" is not text");
  return it->get<std::string>();
}

std::string requiredText(const Json& object, const char* key, const std::string& where) {
  auto value = optionalText(object, key);
  if (!value || value->empty())
    throw Error::format("The release manifest has no \"" + std::string(key) + "\"" + where);
  return *value;
}

}  // namespace

bool isRfc3339(std::string_view s) {
  int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
  // A day of 1 or more proves that the text has at least ten characters, since digits gives -1
  // otherwise. The reads of s[4] and s[7] depend on coming after that test.
  if (year < 0 || month < 1 || month > 12 || day < 1 || s[4] != '-' || s[7] != '-') return false;
  if (day > daysInMonth(year, month)) return false;
  // Twenty characters is the shortest valid form, "2026-12-15T09:30:00Z", and makes s[19] readable
  // below.
  if (s.size() < 20 || (s[10] != 'T' && s[10] != 't' && s[10] != ' ')) return false;
  int hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
  // Second 60 is let through for leap seconds, at any hour and minute.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) return false;
  if (s[13] != ':' || s[16] != ':') return false;
  size_t pos = 19;
  if (s[pos] == '.') {
    size_t start = ++pos;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
    if (pos == start) return false;
  }
  if (pos >= s.size()) return false;
  if ((s[pos] == 'Z' || s[pos] == 'z') && pos + 1 == s.size()) return true;
  if (s[pos] != '+' && s[pos] != '-') return false;
  // For "+01:00" at position 19 the hour is read at 20, the colon at 22 and the minute at 23, and
  // the text must end at 25. The length is compared before s[pos + 3] is read, so a cut-off offset
  // fails without reading past the end.
  int offHour = digits(s, pos + 1, 2), offMinute = digits(s, pos + 4, 2);
  return pos + 6 == s.size() && s[pos + 3] == ':' && offHour >= 0 && offHour <= 23 &&
         offMinute >= 0 && offMinute <= 59;
}

ReleaseManifest parseManifest(std::string_view text, std::string_view platformKey) {
  JsonReading reading = readJson(text);
  if (reading.tooDeep)
    throw Error::format("The release manifest is nested deeper than " +
                        std::to_string(kMaxJsonDepth) + " levels");
  Json& json = reading.value;
  if (json.is_discarded()) throw Error::format("The release manifest is not JSON");
  if (!json.is_object()) throw Error::format("The release manifest is not a JSON object");

  ReleaseManifest m;
  m.version = requiredText(json, "version", "");
  if (!parseSemVer(m.version))
    throw Error::format("The release manifest's version is not a semantic version: " + m.version);
  m.notes = optionalText(json, "notes");
  m.pubDate = optionalText(json, "pub_date");
  if (m.pubDate && !isRfc3339(*m.pubDate))
    throw Error::format("The release manifest's pub_date is not an RFC 3339 time: " + *m.pubDate);

  std::string key(platformKey);
  const Json* entry = nullptr;
  if (auto platforms = json.find("platforms"); platforms != json.end() && !platforms->is_null()) {
    if (!platforms->is_object())
      throw Error::format("The release manifest's \"platforms\" is not an object");
    if (auto it = platforms->find(key); it != platforms->end()) {
      if (!it->is_object())
        throw Error::format("The release manifest's entry for " + key + " is not an object");
      entry = &*it;
    }
  }
  // The top-level fields serve only when the platform has no entry at all. An entry that lacks its
  // url or signature fails in requiredText instead of falling back to them.
  if (!entry) {
    if (!json.contains("url") || !json.contains("signature"))
      throw Error::format("The release manifest has no entry for " + key);
    entry = &json;
  }
  std::string where = entry == &json ? "" : " for " + key;
  m.url = requiredText(*entry, "url", where);
  m.signature = requiredText(*entry, "signature", where);
  return m;
}

// The build target decides, not the machine it runs on.
std::string currentPlatformKey() {
#if defined(_WIN32)
  std::string os = "windows";
#elif defined(__APPLE__)
  std::string os = "darwin";
#else
  std::string os = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  return os + "-x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return os + "-aarch64";
#else
  return os + "-unknown";
#endif
}

}  // namespace velnor::update
