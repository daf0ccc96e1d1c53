#pragma once
// Routes the page's calls to their handlers. Every method the page may call is registered in
// host/bridge/methods.cpp; a name that is not registered is refused.
//
// Two kinds of handler:
//  - core handlers run on the core worker thread (database, files, exports) and return a value
//    or throw velnor::Error;
//  - window handlers run on the window's thread (dialogs, windows, the system handler).
// Created and used on the window's thread.
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "core/base/json.h"

namespace velnor::host {

class CoreWorker;

class Dispatcher {
 public:
  using Handler = std::function<Json(const Json& params)>;
  // Sends one text message to the page; called on the window's thread.
  using Send = std::function<void(const QString& text)>;

  Dispatcher(CoreWorker& worker, Send send) : worker_(worker), send_(std::move(send)) {}

  void onCore(const std::string& method, Handler handler);
  void onWindow(const std::string& method, Handler handler);
  // A handler that runs on another worker (network requests, which must not hold up the core).
  void onWorker(const std::string& method, CoreWorker& worker, Handler handler);
  bool has(const std::string& method) const { return handlers_.count(method) > 0; }
  // The worker `method` runs on; null for the window's thread or an unknown method.
  CoreWorker* workerOf(const std::string& method) const {
    auto it = handlers_.find(method);
    return it == handlers_.end() ? nullptr : it->second.worker;
  }

  // Handles one `{id, method, params}` text; the answer is sent later, never from inside.
  void dispatch(const std::string& text);

  // Sends `{topic, payload}`; callable from any thread, delivered in order on the window's thread.
  void publish(const std::string& topic, const Json& payload);

 private:
  struct Entry {
    CoreWorker* worker;  // null: the window's thread
    Handler handler;
  };
  void answer(const Json& id, const Json& message);
  static Json run(const Handler& handler, const Json& params);
  // Messages wait here in order; the window's thread passes on a bounded amount per turn of its
  // event loop, so a burst of large events (a sync pull) never holds it for long.
  void enqueue(const Json& message);
  void drain();

  CoreWorker& worker_;
  Send send_;
  std::map<std::string, Entry> handlers_;
  std::mutex outboxMutex_;
  std::deque<QString> outbox_;
  bool draining_ = false;  // a drain is queued on the window's thread
};

}  // namespace velnor::host
