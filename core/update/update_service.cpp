/*
 * Finds a newer release, then downloads, verifies and launches its installer. check asks the
 * endpoints in turn and stores a newer manifest as the current offer; downloadAndInstall works
 * only from that offer, so a check has to come first. The offer is shared state and is touched
 * only under the mutex, which is not held during network traffic. The installer is written under a
 * temporary name and gets its final one only after its signature and the file name in the signed
 * comment have both been accepted. Failures leave as exceptions.
 */
#include "core/update/update_service.h"

#include <algorithm>
#include <system_error>

#include "core/base/error.h"
#include "core/net/http_transport.h"
#include "core/update/minisign.h"
#include "core/update/semver.h"

namespace velnor::update {
namespace {

namespace fs = std::filesystem;

// The query and fragment are cut first, so "/Setup.MSI?x=1" becomes "/setup.msi" and its ending
// can be compared.
std::string lowerPath(std::string url) {
  url = url.substr(0, url.find_first_of("?#"));
  std::transform(url.begin(), url.end(), url.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return url;
}

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// FileGuard calls this from its destructor, possibly while another exception is on its way out. An
// Error escaping there would end the program, so a file that cannot be removed is left in place.
void removeQuietly(Files& files, const fs::path& path) {
  try {
    files.remove(path);
  } catch (const Error&) {
  }
}

// Removes `path` unless released; keeps every failure path from leaving a file behind.
class FileGuard {
 public:
  FileGuard(Files& files, fs::path path) : files_(files), path_(std::move(path)) {}
  ~FileGuard() {
    if (!path_.empty()) removeQuietly(files_, path_);
  }
  // An empty path is the mark of a released guard, which the destructor tests.
  void release() { path_.clear(); }

 private:
  Files& files_;
  fs::path path_;
};

// The file a minisign trusted comment names ("timestamp:… file:velnor_0.2.4_amd64.deb …"), or
// nothing when it names none.
std::string signedFileName(const std::string& trusted) {
  std::size_t at = trusted.find("file:");
  // "file:" counts only at the start or after a tab or space. In "profile:x file:a.deb" the first
  // match is inside a longer word and is passed over, and the result is "a.deb".
  while (at != std::string::npos && at > 0 && trusted[at - 1] != '\t' && trusted[at - 1] != ' ')
    at = trusted.find("file:", at + 1);
  if (at == std::string::npos) return {};
  std::size_t begin = at + 5;
  std::size_t end = trusted.find_first_of("\t ", begin);
  return trusted.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Whether a release file name carries `version` as a whole ("velnor_0.2.4_amd64.deb",
// "Velnor-0.2.4-setup.exe"): bounded by "_" or "-" before it and "_", "-" or "." after it.
bool namesVersion(const std::string& file, const std::string& version) {
  // Every occurrence is tried, since an early one may be part of a longer number. For "0.2.4",
  // "velnor_10.2.4_amd64.deb" fails on the "1" before it and "velnor_0.2.40_amd64.deb" on the "0"
  // after it.
  for (std::size_t at = file.find(version); at != std::string::npos;
       at = file.find(version, at + 1)) {
    std::size_t after = at + version.size();
    bool startsWell = at > 0 && (file[at - 1] == '_' || file[at - 1] == '-');
    bool endsWell =
        after < file.size() && (file[after] == '_' || file[after] == '-' || file[after] == '.');
    if (startsWell && endsWell) return true;
  }
  return false;
}

}  // namespace

UpdateService::UpdateService(UpdateSettings settings, std::shared_ptr<net::HttpTransport> transport,
                             InstallerLauncher& launcher, Files& files)
    : settings_(std::move(settings)),
      transport_(std::move(transport)),
      launcher_(launcher),
      files_(files) {}

std::optional<ReleaseManifest> UpdateService::check() {
  // The running version is checked even when updates are disabled, so a malformed one always shows
  // up as an error.
  auto current = parseSemVer(settings_.currentVersion);
  if (!current) throw Error::format("The running version is not a semantic version");
  if (!enabled()) return std::nullopt;
  if (settings_.endpoints.empty()) throw Error::network("No update endpoint is configured");

  std::string lastFailure;
  // A failed request or a status other than 200 and 204 moves on to the next endpoint. The first
  // 200 or 204 settles the matter: a manifest that does not parse throws at once, without asking
  // the others. If every endpoint fails, the last reason is thrown and an earlier offer stays as
  // it was.
  for (const auto& endpoint : settings_.endpoints) {
    net::HttpRequest request;
    request.url = endpoint;
    request.headers = {{"Accept", "application/json"}};
    request.maxResponseBytes = kMaxManifestBytes;
    request.idleTimeout = kManifestIdleTimeout;
    net::HttpResult result = transport_->send(request);
    if (!result.ok()) {
      lastFailure = result.failure == net::HttpFailure::TooLarge
                        ? "The release manifest is larger than " +
                              std::to_string(kMaxManifestBytes) + " bytes"
                        : "Could not fetch the release manifest: " + result.message;
      continue;
    }
    int status = result.response->status;
    if (status == 204) {  // the endpoint's way of saying there is nothing newer
      std::lock_guard lock(mutex_);
      offer_.reset();
      return std::nullopt;
    }
    if (status != 200) {
      lastFailure =
          "The release manifest could not be fetched (HTTP " + std::to_string(status) + ")";
      continue;
    }
    ReleaseManifest manifest = parseManifest(result.response->body, settings_.platformKey);
    // parseManifest has already accepted this version, so the optional can be dereferenced without
    // a test.
    bool newer = compareSemVer(*parseSemVer(manifest.version), *current) > 0;
    std::lock_guard lock(mutex_);
    // Clearing first means that an earlier offer does not outlive an answer that has nothing
    // newer.
    offer_.reset();
    if (!newer) return std::nullopt;
    offer_ = manifest;
    return manifest;
  }
  throw Error::network(lastFailure);
}

fs::path UpdateService::installerPath(const ReleaseManifest& release) const {
  // The name is ours, never the server's: the version is a checked semantic version, so it holds
  // only letters, digits, dots, hyphens and plus signs.
  std::string extension = ".deb";
  // The server's address decides only between two fixed endings on Windows; other platform keys
  // keep ".deb".
  if (settings_.platformKey.rfind("windows", 0) == 0)
    extension = endsWith(lowerPath(release.url), ".msi") ? ".msi" : ".exe";
  return settings_.downloadDir / ("velnor_" + release.version + "_update" + extension);
}

void UpdateService::downloadAndInstall(const std::string& version,
                                       const std::function<void(const DownloadEvent&)>& onEvent) {
  // Working on a copy frees the lock for the long download, and a check running meanwhile cannot
  // swap the address or signature halfway.
  std::optional<ReleaseManifest> release;
  {
    std::lock_guard lock(mutex_);
    release = offer_;
  }
  // The caller names the version it means to install, so an offer replaced since then is refused
  // instead of installed unasked.
  if (!release || release->version != version)
    throw Error::invalidArgument("No update to version " + version + " has been offered");
  std::optional<SemVer> offered = parseSemVer(release->version);
  std::optional<SemVer> running = parseSemVer(settings_.currentVersion);
  if (!offered || !running || compareSemVer(*offered, *running) <= 0)
    throw Error::invalidArgument("Version " + version + " is not newer than the running " +
                                 settings_.currentVersion);
  // The key is read before the folder is emptied or anything is fetched, so an unusable key costs
  // no download.
  MinisignKey key = parseMinisignKey(settings_.pubkey);

  // The folder holds only this service's downloads: whatever an earlier run left goes first.
  std::error_code ec;
  fs::create_directories(settings_.downloadDir, ec);
  if (ec) throw Error::io("Could not create the download folder: " + ec.message());
  // If the folder cannot be listed, the iterator starts at its end and the loop does nothing.
  // Subfolders are left alone.
  for (const auto& entry : fs::directory_iterator(settings_.downloadDir, ec))
    if (entry.is_regular_file()) removeQuietly(files_, entry.path());

  fs::path target = installerPath(*release);
  // Under a temporary name until verified; dropped on every failure.
  std::unique_ptr<NewFile> partial = files_.create(settings_.downloadDir, target.string());

  // An announced length of 0 means unknown and switches off both comparisons with the received
  // count.
  std::uint64_t announced = 0, received = 0, unreported = 0, step = progressStep;
  bool overAnnounced = false;
  std::optional<Error> writeFailure;
  net::HttpRequest request;
  request.url = release->url;
  request.maxResponseBytes = kMaxInstallerBytes;
  request.onStart = [&](std::uint64_t length) {
    announced = length;
    // Large files report in bigger steps, which holds them to roughly 500 progress events:
    // 1000000000 bytes give a step of at least 2000000.
    step = std::max(progressStep, length / 500);
    onEvent({DownloadEvent::Kind::Started, length});
  };
  request.onChunk = [&](std::string_view chunk) {
    // The flag is read once per chunk, so a cancellation takes effect when the next chunk arrives.
    if (cancelled_) return false;
    received += chunk.size();
    if (announced && received > announced) {
      overAnnounced = true;
      return false;
    }
    try {
      partial->write(chunk);
    } catch (const Error& e) {
      // The error is kept and thrown after send returns, so that it does not travel through the
      // transport's own code.
      writeFailure = e;
      return false;
    }
    unreported += chunk.size();
    // Progress events carry the bytes since the last event, not a total. With a step of 100,
    // chunks of 60, 60 and 30 give one event of 120 here and one of 30 after the download, and
    // their sum is the received count.
    if (unreported >= step) {
      onEvent({DownloadEvent::Kind::Progress, unreported});
      unreported = 0;
    }
    return true;
  };
  net::HttpResult result = transport_->send(request);

  // The callback's own reasons are tested before the transport's result, because a refused chunk
  // may also show up there as a less telling failure.
  if (overAnnounced)
    throw Error::format("The installer is larger than announced (" + std::to_string(announced) +
                        " bytes)");
  if (writeFailure)
    throw Error::io(std::string("Could not write the installer to disk: ") + writeFailure->what());
  if (!result.ok()) {
    if (result.failure == net::HttpFailure::TooLarge)
      throw Error::format("The installer is larger than " + std::to_string(kMaxInstallerBytes) +
                          " bytes");
    throw Error::network("The installer could not be downloaded: " + result.message);
  }
  if (result.response->status != 200)
    throw Error::network("The installer could not be downloaded (HTTP " +
                         std::to_string(result.response->status) + ")");
  if (announced && received != announced)
    throw Error::format("The installer was cut short (" + std::to_string(received) + " of " +
                        std::to_string(announced) + " bytes)");
  if (received == 0) throw Error::format("The installer is empty");
  // verifyMinisignFile opens the file again by its path, so bytes still held in a buffer must
  // reach it first.
  try {
    partial->flush();
  } catch (const Error& e) {
    throw Error::io(std::string("Could not write the installer to disk: ") + e.what());
  }
  if (unreported) onEvent({DownloadEvent::Kind::Progress, unreported});
  // Finished means that the bytes have arrived. Verification comes after it and can still throw.
  onEvent({DownloadEvent::Kind::Finished, 0});

  std::string trusted = verifyMinisignFile(partial->path(), release->signature, key);
  // The signature is genuine, but it may be an older release's, replayed under a newer version
  // number: the file it was made for must be the offered version's.
  std::string signedFile = signedFileName(trusted);
  // An empty name fails here as well, because a semantic version is never empty and so cannot be
  // found in it.
  if (!namesVersion(signedFile, release->version))
    throw Error::permission(
        signedFile.empty()
            ? "The installer's signature names no file, so it cannot be for version " +
                  release->version
            : "The installer's signature is for " + signedFile + ", not for version " +
                  release->version);
  try {
    partial->commit(target.filename().string());
  } catch (const Error& e) {
    throw Error::io(std::string("Could not keep the downloaded installer: ") + e.what());
  }
  // The guard starts only once the file has its final name. If the launch throws, the installer is
  // removed; if it returns, the file stays for the installer to run from.
  FileGuard installerGuard(files_, target);
  launcher_.launch(target);
  installerGuard.release();
}

}  // namespace velnor::update
