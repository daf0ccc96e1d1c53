#include "host/bridge/dispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <exception>

#include "core/base/error.h"
#include "host/bridge/core_worker.h"

namespace velnor::host {
namespace {

// Runs `fn` on the window's thread, after whatever is already queued there.
void onWindowThread(std::function<void()> fn) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

}  // namespace

void Dispatcher::onCore(const std::string& method, Handler handler) {
  handlers_[method] = {&worker_, std::move(handler)};
}

void Dispatcher::onWindow(const std::string& method, Handler handler) {
  handlers_[method] = {nullptr, std::move(handler)};
}

void Dispatcher::onWorker(const std::string& method, CoreWorker& worker, Handler handler) {
  handlers_[method] = {&worker, std::move(handler)};
}

Json Dispatcher::run(const Handler& handler, const Json& params) {
  try {
    return Json{{"result", handler(params)}};
  } catch (const std::exception& e) {
    return Json{{"error", {{"message", e.what()}}}};
  } catch (...) {
    return Json{{"error", {{"message", "Unknown error"}}}};
  }
}

void Dispatcher::answer(const Json& id, const Json& message) {
  Json out = Json{{"id", id}};
  out.update(message);
  send_(out.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Dispatcher::dispatch(const std::string& text) {
  Json call = Json::parse(text, nullptr, false);
  if (call.is_discarded() || !call.is_object() || !call.contains("id")) {
    qWarning("[bridge] dropped a malformed call");
    return;
  }
  Json id = call["id"];
  std::string method = call.value("method", "");
  Json params = call.contains("params") && call["params"].is_object() ? call["params"] : Json::object();
  auto it = handlers_.find(method);
  if (it == handlers_.end()) {
    onWindowThread([this, id, method] {
      answer(id, Json{{"error", {{"message", "Unknown method: " + method}}}});
    });
    return;
  }
  Handler handler = it->second.handler;
  if (CoreWorker* worker = it->second.worker) {
    worker->post([this, id, handler, params] {
      Json message = run(handler, params);
      onWindowThread([this, id, message] { answer(id, message); });
    });
  } else {
    // Dialogs open nested event loops; start them from the event loop, not from inside the
    // web channel's delivery of this call.
    onWindowThread([this, id, handler, params] { answer(id, run(handler, params)); });
  }
}

void Dispatcher::publish(const std::string& topic, const Json& payload) {
  std::string text =
      Json{{"topic", topic}, {"payload", payload}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  onWindowThread([this, text] { send_(text); });
}

}  // namespace velnor::host
