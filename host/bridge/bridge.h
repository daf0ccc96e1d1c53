#pragma once
// The one object the page sees over the web channel, as "bridge": the page calls `call(text)`
// and listens to `message(text)`. Lives on the window's thread.
#include <QObject>
#include <QString>
#include <functional>

namespace velnor::host {

class Bridge : public QObject {
  Q_OBJECT
 public:
  explicit Bridge(std::function<void(const std::string&)> onCall, QObject* parent = nullptr)
      : QObject(parent), onCall_(std::move(onCall)) {}

  Q_INVOKABLE void call(const QString& text) { onCall_(text.toStdString()); }

 signals:
  void message(const QString& text);

 private:
  std::function<void(const std::string&)> onCall_;
};

}  // namespace velnor::host
