/*
 * Stands in for the real dialogs by writing each call to a log and taking its answer from the
 * front of a queue. The dialogs share one recorder, so answers are used up in the order the
 * dialogs are asked, whatever their kind. An alert takes no answer, so a script holds no entry for
 * it.
 */
#include "host/services/recording_services.h"

namespace velnor::host {

// Appends, so a second script continues after the answers still waiting.
void ServiceRecorder::script(const Json& answers) {
  for (const auto& a : answers) answers_.push_back(a);
}

std::optional<Json> ServiceRecorder::nextAnswer() {
  if (answers_.empty()) return std::nullopt;
  Json a = answers_.front();
  answers_.pop_front();
  return a;
}

void ServiceRecorder::record(const std::string& kind, const std::string& text) {
  log_.push_back(Json{{"kind", kind}, {"text", text}});
}

Json ServiceRecorder::recorded() const {
  return log_;
}

void RecordingDialogs::alert(const std::string& text) {
  recorder_.record("alert", text);
}

bool RecordingDialogs::confirm(const std::string& text) {
  recorder_.record("confirm", text);
  auto answer = recorder_.nextAnswer();
  // An answer that is not a bool counts as Cancel, and it is used up all the same.
  return answer && answer->is_boolean() && answer->get<bool>();
}

// Recorded as the question and the proposed answer, "Rename category:|Old".
std::optional<std::string> RecordingDialogs::prompt(const std::string& text,
                                                    const std::string& initial) {
  recorder_.record("prompt", initial.empty() ? text : text + "|" + initial);
  return nextPath();
}

// Serves the text prompt as well as both file dialogs. A null or non-text answer is consumed and
// means cancelled.
std::optional<std::string> RecordingDialogs::nextPath() {
  auto answer = recorder_.nextAnswer();
  if (!answer || !answer->is_string()) return std::nullopt;
  return answer->get<std::string>();
}

std::optional<std::string> RecordingDialogs::openFile(const std::vector<FileFilter>& filters,
                                                      const std::string& folder) {
  std::string names;
  for (const auto& f : filters) names += (names.empty() ? "" : ";") + f.name;
  // Filters named Images and Text with folder /tmp are recorded as "Images;Text|/tmp"; without a
  // folder the bar is left out.
  recorder_.record("open", folder.empty() ? names : names + "|" + folder);
  return nextPath();
}

std::optional<std::string> RecordingDialogs::saveFile(const std::string& suggestedName,
                                                      const std::vector<FileFilter>&) {
  recorder_.record("save", suggestedName);
  return nextPath();
}

}  // namespace velnor::host
