#pragma once
// The release manifest served at the update endpoint, read for one platform. Pure functions;
// thread-safe. Every failure throws Error::format with a reason meant for the log.
#include <optional>
#include <string>
#include <string_view>

namespace velnor::update {

struct ReleaseManifest {
  std::string version;  // a semantic version (checked)
  std::optional<std::string> notes;
  std::optional<std::string> pubDate;  // RFC 3339 (checked)
  std::string url;                     // the installer for the platform asked for
  std::string signature;               // the text of a minisign signature file
};

// Reads a manifest: "version", "notes", "pub_date", and "platforms"[platformKey] with "url" and
// "signature" (or "url" and "signature" at the top level when the platform has no entry).
ReleaseManifest parseManifest(std::string_view json, std::string_view platformKey);

// "2026-12-15T09:30:00Z", "2026-12-15T09:30:00.25+01:00"…; checks the calendar and the clock.
bool isRfc3339(std::string_view text);

// This build's platform key: "linux-x86_64", "windows-x86_64"… (operating system and machine).
std::string currentPlatformKey();

}  // namespace velnor::update
