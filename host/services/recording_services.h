#pragma once
// For tests (VELNOR_RECORD_SERVICES=1): dialogs answer from a script and every dialog and
// hand-over to the system handler is recorded instead of shown or started.
// Used on the window's thread only.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "host/services/dialogs.h"

namespace velnor::host {

class ServiceRecorder {
 public:
  // Answers for the next dialogs, in order: a bool for a confirmation, a text (or null) for a
  // prompt, a path (or null) for an open or save dialog. A dialog with no scripted answer is
  // cancelled.
  void script(const Json& answers);
  std::optional<Json> nextAnswer();
  void record(const std::string& kind, const std::string& text);
  Json recorded() const;

 private:
  std::deque<Json> answers_;
  Json log_ = Json::array();
};

class RecordingDialogs : public DialogService {
 public:
  explicit RecordingDialogs(ServiceRecorder& r) : recorder_(r) {}
  void alert(const std::string& text) override;
  bool confirm(const std::string& text) override;
  std::optional<std::string> prompt(const std::string& text, const std::string& initial) override;
  std::optional<std::string> openFile(const std::vector<FileFilter>& filters,
                                      const std::string& folder) override;
  std::optional<std::string> saveFile(const std::string& suggestedName,
                                      const std::vector<FileFilter>& filters) override;

 private:
  std::optional<std::string> nextPath();
  ServiceRecorder& recorder_;
};

class RecordingUrlOpener : public UrlOpener {
 public:
  explicit RecordingUrlOpener(ServiceRecorder& r) : recorder_(r) {}
  void open(const std::string& url) override { recorder_.record("openInBrowser", url); }

 private:
  ServiceRecorder& recorder_;
};

}  // namespace velnor::host
