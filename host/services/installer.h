#pragma once
// Hands a verified installer to the system. On Linux the installer is a Debian package: it goes
// to apt-get through pkexec (which asks for the rights it needs; run directly as root), or to the
// desktop's software installer when pkexec is missing. On Windows the setup program or MSI
// package is started. Called on the update worker's thread.
#include "core/update/update_service.h"
#include "host/services/recording_services.h"

namespace velnor::host {

class SystemInstaller : public update::InstallerLauncher {
 public:
  void launch(const std::filesystem::path& installer) override;
};

// Tests: records the hand-over ("installUpdate" with the installer's path) instead of starting
// anything. The recorder lives on the window's thread; the record is made there.
class RecordingInstaller : public update::InstallerLauncher {
 public:
  explicit RecordingInstaller(ServiceRecorder& r) : recorder_(r) {}
  void launch(const std::filesystem::path& installer) override;

 private:
  ServiceRecorder& recorder_;
};

}  // namespace velnor::host
