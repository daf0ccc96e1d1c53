#pragma once
// The dialogs the page may ask for. Called on the window's thread only.
#include <optional>
#include <string>
#include <vector>

namespace velnor::host {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dots, e.g. "png"
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  // A message with an OK button.
  virtual void alert(const std::string& text) = 0;
  // A modal OK/Cancel question; true only for OK.
  virtual bool confirm(const std::string& text) = 0;
  // A one-line text answer, starting from `initial`; nothing when cancelled.
  virtual std::optional<std::string> prompt(const std::string& text,
                                            const std::string& initial) = 0;
  // One existing file, or nothing when cancelled. The dialog opens in `folder` when given.
  virtual std::optional<std::string> openFile(const std::vector<FileFilter>& filters,
                                              const std::string& folder) = 0;
  // A file to create or replace, or nothing when cancelled.
  virtual std::optional<std::string> saveFile(const std::string& suggestedName,
                                              const std::vector<FileFilter>& filters) = 0;
};

// Hands an address to the system's default handler (browser, mail program, dialler).
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual void open(const std::string& url) = 0;
};

}  // namespace velnor::host
