/*
 * Finds or makes the key that seals credentials, trying three places in order: a file named by the
 * environment, the secret store, then a default key file. A store that cannot be read or written
 * leads on to the file, while a store without a usable key is given a new one. The file path reads
 * back what is on disk, so later runs get the same key.
 */
#include "host/sync/credential_key.h"

#include <fcntl.h>
#include <qt6keychain/keychain.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/base/app_info.h"
#include "core/base/base64.h"
#include "core/base/error.h"
#include "core/platform/files.h"
#include "core/sync/credential_seal.h"

namespace velnor::host {
namespace {

constexpr const char* kService = "com.velnor.app";
constexpr const char* kKeyName = "credential-key";
constexpr int kProbeMs = 3000;

// Missing means the store answered and has no such entry; Unavailable covers both a timeout and
// any other error. Only the first permits writing a new key.
enum class Outcome { Found, Missing, Unavailable };

// One job against the secret store, waited for at most kProbeMs on this (worker) thread.
template <class Job>
Outcome runJob(Job& job) {
  QEventLoop loop;
  bool finished = false;
  // The loop is the connection's context object, so a job finishing after the timeout no longer
  // reaches this lambda, whose captured locals are gone by then.
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QTimer::singleShot(kProbeMs, &loop, &QEventLoop::quit);
  job.start();
  // A job may finish inside start(); its quit() would then come before exec() and be lost, leaving
  // the loop to run until the timer fires.
  if (!finished) loop.exec();
  if (!finished) return Outcome::Unavailable;
  if (job.error() == QKeychain::NoError) return Outcome::Found;
  if (job.error() == QKeychain::EntryNotFound) return Outcome::Missing;
  return Outcome::Unavailable;
}

bool keyFromSecretStore(std::string& key) {
  auto* read = new QKeychain::ReadPasswordJob(kService);
  read->setAutoDelete(false);
  read->setKey(kKeyName);
  Outcome outcome = runJob(*read);
  if (outcome == Outcome::Found) {
    try {
      key = base64Decode(read->textData().toStdString());
    } catch (const std::exception&) {
      key.clear();
    }
  }
  // A job that never finished may still call back: leave it to the event loop to delete.
  read->deleteLater();
  if (outcome == Outcome::Found && key.size() == sync::kSealKeyBytes) return true;
  // The store may hold a key that could not be read just now. Writing a new one could replace it,
  // and whatever the old key sealed would no longer open.
  if (outcome == Outcome::Unavailable) return false;

  // Reached when the entry is missing or does not decode to the right length. The read and the
  // write each wait up to 3 seconds, so this path can take about 6 before the caller turns to the
  // file.
  key = sync::CredentialSealer::newKey();
  auto* write = new QKeychain::WritePasswordJob(kService);
  write->setAutoDelete(false);
  write->setKey(kKeyName);
  write->setTextData(QString::fromStdString(base64Encode(key)));
  Outcome written = runJob(*write);
  write->deleteLater();
  return written == Outcome::Found;
}

}  // namespace

std::filesystem::path defaultCredentialKeyFile() {
  std::filesystem::path base;
  // A variable that is set but empty counts as unset. With XDG_DATA_HOME=/data the result lies
  // under /data; with neither variable usable, under the temporary directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::filesystem::path(home) / ".local" / "share";
  else
    base = std::filesystem::temp_directory_path();
  return base / appinfo::kIdentifier / "credential.key";
}

std::string keyFromFile(const std::filesystem::path& file, bool& created) {
  created = false;
  std::filesystem::create_directories(file.parent_path());
  // O_EXCL makes creation and the existence check one step: an existing key file is never
  // truncated, and EEXIST simply leads on to reading it.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
  if (fd >= 0) {
    std::string text = base64Encode(sync::CredentialSealer::newKey());
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The sync comes first in the expression so that it runs even after a short write. The key
    // must reach the disk before anything is sealed with it.
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok) throw Error::io("Could not write the key file " + file.string());
    created = true;
  } else if (errno != EEXIST) {
    throw Error::io("Could not create the key file " + file.string() + ": " + std::strerror(errno));
  }
  ::chmod(file.c_str(), S_IRUSR | S_IWUSR);
  std::string key;
  try {
    key = base64Decode(readWholeFile(file.string()));
  } catch (const std::exception& e) {
    throw Error::io("The key file " + file.string() + " cannot be read: " + e.what());
  }
  if (key.size() != sync::kSealKeyBytes)
    throw Error::io("The key file " + file.string() + " does not hold a key");
  return key;
}

std::string loadCredentialKey(const std::function<void(const std::string&)>& log) {
  if (const char* forced = std::getenv("VELNOR_CREDENTIAL_KEY_FILE"); forced && *forced) {
    bool created = false;
    return keyFromFile(forced, created);
  }
  std::string key;
  if (keyFromSecretStore(key)) return key;
  bool created = false;
  auto file = defaultCredentialKeyFile();
  key = keyFromFile(file, created);
  // Set only by the run that made the file, so later starts read it without repeating the warning.
  if (created && log)
    log("[sync] no secret store answered: the sign-in is sealed with a key file readable only by "
        "you, " +
        file.string());
  return key;
}

}  // namespace velnor::host
