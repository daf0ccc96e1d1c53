#include "host/bridge/dispatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>
#include <exception>

#include "core/base/error.h"
#include "host/bridge/bridge_call.h"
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
  enqueue(out);
}

// Written to text (and to the window's string form) on the calling thread: for a large event
// that is most of the cost, and it stays off the window's thread.
void Dispatcher::enqueue(const Json& message) {
  QString text =
      QString::fromStdString(message.dump(-1, ' ', false, Json::error_handler_t::replace));
  std::lock_guard lock(outboxMutex_);
  outbox_.push_back(std::move(text));
  if (draining_) return;
  draining_ = true;
  onWindowThread([this] { drain(); });
}

void Dispatcher::drain() {
  // About half a frame of the web channel's own copying and escaping per turn: a burst is passed
  // on in a few turns, with the page's calls and painting served between them.
  constexpr qint64 kTurnBudgetNs = 8'000'000;
  QElapsedTimer turn;
  turn.start();
  while (true) {
    QString text;
    {
      std::lock_guard lock(outboxMutex_);
      if (outbox_.empty()) {
        draining_ = false;
        return;
      }
      text = std::move(outbox_.front());
      outbox_.pop_front();
    }
    send_(text);
    if (turn.nsecsElapsed() >= kTurnBudgetNs) break;
  }
  QTimer::singleShot(0, QCoreApplication::instance(), [this] { drain(); });
}

void Dispatcher::dispatch(const std::string& text) {
  BridgeCall call = parseBridgeCall(text);
  if (!call.id) {
    qWarning("[bridge] dropped a call without an id");
    return;
  }
  Json id = *call.id;
  if (!call.error.empty()) {
    onWindowThread([this, id, message = call.error] {
      answer(id, Json{{"error", {{"message", message}}}});
    });
    return;
  }
  std::string method = call.method;
  Json params = std::move(call.params);
  auto it = handlers_.find(method);
  if (it == handlers_.end()) {
    onWindowThread([this, id, method] {
      answer(id, Json{{"error", {{"message", "Unknown method: " + method}}}});
    });
    return;
  }
  Handler handler = it->second.handler;
  if (CoreWorker* worker = it->second.worker) {
    // Answered from the worker: the outbox keeps it behind the events the handler published.
    worker->post([this, id, handler, params] { answer(id, run(handler, params)); });
  } else {
    // Dialogs open nested event loops; start them from the event loop, not from inside the
    // web channel's delivery of this call.
    onWindowThread([this, id, handler, params] { answer(id, run(handler, params)); });
  }
}

void Dispatcher::publish(const std::string& topic, const Json& payload) {
  enqueue(Json{{"topic", topic}, {"payload", payload}});
}

}  // namespace velnor::host
