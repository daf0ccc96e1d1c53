#pragma once
// The update service: asks the release manifest whether a newer version is offered, downloads
// the installer with progress, checks its minisign signature and hands it to the platform's
// installer. The page drives it (check, then download-and-install, then a restart).
//
// Threads: `check` and `downloadAndInstall` block on the network; call them from a worker of
// their own, never from the window's thread nor the core worker (a download must not hold up the
// writer's saves). One call at a time; the service keeps the last offer between the two calls.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/file_system.h"
#include "core/update/manifest.h"

namespace velnor::net {
class HttpTransport;
}

namespace velnor::update {

struct UpdateSettings {
  std::vector<std::string> endpoints;  // release manifests; the first that answers is used
  std::string pubkey;                  // Base64 of a minisign public-key file
  std::string currentVersion;          // the running version
  std::string platformKey;             // e.g. "linux-x86_64"
  std::filesystem::path downloadDir;   // holds only the service's own downloads
};

// Starts a verified installer. Linux: a Debian package handed to the system's package
// installer; Windows: the setup program or MSI package. Throws velnor::Error on failure.
class InstallerLauncher {
 public:
  virtual ~InstallerLauncher() = default;
  virtual void launch(const std::filesystem::path& installer) = 0;
};

struct DownloadEvent {
  enum class Kind { Started, Progress, Finished };
  Kind kind;
  std::uint64_t value = 0;  // Started: contentLength (0 when unknown); Progress: chunkLength
};

// Limits: a manifest is small; an installer is big but not without end.
inline constexpr std::uint64_t kMaxManifestBytes = 1 << 20;
inline constexpr std::uint64_t kMaxInstallerBytes = 1ull << 30;
// The manifest is small: a stalled endpoint fails sooner than a stalled download.
inline constexpr std::chrono::milliseconds kManifestIdleTimeout{10'000};

class UpdateService {
 public:
  // The download's file steps go through `files`, which must outlive the service.
  UpdateService(UpdateSettings settings, std::shared_ptr<net::HttpTransport> transport,
                InstallerLauncher& launcher, Files& files = systemFiles());

  // False when the build has no public key: nothing could be verified, so nothing is fetched.
  bool enabled() const { return !settings_.pubkey.empty(); }

  // The offered release when the manifest's version is newer than the running one, else nothing
  // (always nothing when not enabled). Throws velnor::Error (network, format) with the reason.
  std::optional<ReleaseManifest> check();

  // Downloads the release last offered by `check` (its version must be `version`), verifies it
  // and hands it to the launcher. Progress chunks are gathered into events of at least
  // `progressStep` bytes, or 1/500 of a known size when that is more (the last one may be
  // smaller); their lengths add up to the file's size.
  // On any failure nothing is started and no partial file is left behind; a failure of the disk
  // throws Error::io with the system's reason.
  void downloadAndInstall(const std::string& version,
                          const std::function<void(const DownloadEvent&)>& onEvent);

  // Stops a running download (it then fails and leaves nothing behind). Callable from any thread;
  // used when the program ends.
  void cancel() { cancelled_ = true; }

  const UpdateSettings& settings() const { return settings_; }
  std::uint64_t progressStep = 16 * 1024;

 private:
  std::filesystem::path installerPath(const ReleaseManifest& release) const;

  UpdateSettings settings_;
  std::shared_ptr<net::HttpTransport> transport_;
  InstallerLauncher& launcher_;
  Files& files_;
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::optional<ReleaseManifest> offer_;
};

}  // namespace velnor::update
