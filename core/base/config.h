#pragma once
// Fixed configuration, set when the program is built (CMake cache variables) and overridable
// from the environment for tests and staging: the sync service, the update endpoint and its
// public key, and the maker's legal pages.
#include <string>
#include <vector>

namespace velnor {

struct FixedConfig {
  std::string syncBaseUrl;
  std::vector<std::string> updateEndpoints;  // release manifests, ".../updater/latest.json"
  std::string updatePubkey;                  // Base64 of a minisign public-key file
  bool updateDialog = true;
  std::string legalBaseUrl;  // the legal pages live under "<legalBaseUrl>/legal/"

  // Built-in values, each replaced by its environment variable when set:
  // VELNOR_SYNC_URL, VELNOR_UPDATE_ENDPOINT, VELNOR_UPDATE_PUBKEY, VELNOR_LEGAL_URL.
  static FixedConfig load();
};

}  // namespace velnor
