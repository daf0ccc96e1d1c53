#pragma once
// Where the key that seals the stored tokens lives: the operating system's secret store
// (QtKeychain), or, where there is none (no session bus, as on a server or in CI), a key file
// readable only by the user, kept outside the data folder so that a copied data folder does not
// carry its key. The secret store is probed once, bounded in time; never on the window's thread.
// VELNOR_CREDENTIAL_KEY_FILE names a key file to use instead of the secret store (tests).
#include <filesystem>
#include <functional>
#include <string>

namespace velnor::host {

// The 32-byte key, found or made. `log` receives the one-time warning when the key file is
// created because no secret store answered.
std::string loadCredentialKey(const std::function<void(const std::string&)>& log);

// $XDG_DATA_HOME (or ~/.local/share) + "/com.velnor.app/credential.key".
std::filesystem::path defaultCredentialKeyFile();

// Reads the key file, or creates it (mode 0600) with a new key. Throws Error::io.
std::string keyFromFile(const std::filesystem::path& file, bool& created);

}  // namespace velnor::host
