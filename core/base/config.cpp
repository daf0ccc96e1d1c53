/*
 * Fills the configuration from the environment, falling back on macros that the build may define
 * beforehand; updateDialog is not read here and keeps its default.
 */
#include "core/base/config.h"

#include <cstdlib>

#ifndef VELNOR_DEFAULT_SYNC_URL
#define VELNOR_DEFAULT_SYNC_URL "https://sync.velnor.app"
#endif
#ifndef VELNOR_DEFAULT_UPDATE_ENDPOINT
#define VELNOR_DEFAULT_UPDATE_ENDPOINT "https://releases.velnor.app/updater/latest.json"
#endif
#ifndef VELNOR_DEFAULT_UPDATE_PUBKEY
#define VELNOR_DEFAULT_UPDATE_PUBKEY ""
#endif
#ifndef VELNOR_DEFAULT_LEGAL_URL
#define VELNOR_DEFAULT_LEGAL_URL "https://velnor.app"
#endif

namespace velnor {
namespace {
// A variable that is set but empty counts as unset, so it cannot blank out a built-in value.
// `fallback` must not be null, since it becomes a std::string.
std::string fromEnv(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}
}  // namespace

FixedConfig FixedConfig::load() {
  FixedConfig c;
  c.syncBaseUrl = fromEnv("VELNOR_SYNC_URL", VELNOR_DEFAULT_SYNC_URL);
  c.updateEndpoints = {fromEnv("VELNOR_UPDATE_ENDPOINT", VELNOR_DEFAULT_UPDATE_ENDPOINT)};
  c.updatePubkey = fromEnv("VELNOR_UPDATE_PUBKEY", VELNOR_DEFAULT_UPDATE_PUBKEY);
  c.legalBaseUrl = fromEnv("VELNOR_LEGAL_URL", VELNOR_DEFAULT_LEGAL_URL);
  return c;
}

}  // namespace velnor
