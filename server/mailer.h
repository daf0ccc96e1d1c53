#pragma once
// Outgoing mail: a sendmail-style command that reads the message on its standard input, or, in
// development, one log line per message. Safe to call from any thread.
#include <functional>
#include <memory>
#include <string>

namespace velnor::server {

struct MailMessage {
  std::string to;
  std::string subject;
  std::string body;
  std::string code;  // the verification code it carries, if any (development log line)
};

class Mailer {
 public:
  virtual ~Mailer() = default;
  virtual void send(const MailMessage& message) = 0;
};

using LogFn = std::function<void(const std::string&)>;

// Runs `command` (split at spaces, no shell) and writes the message, headers first, to its input.
// `send` only queues the message (at most 1,000 wait); one thread of the mailer's own runs the
// command for each in turn, and the mailer's destruction waits for those queued.
std::unique_ptr<Mailer> commandMailer(const std::string& command, const std::string& from,
                                      LogFn log);
// Logs one line naming the address and the code instead of sending.
std::unique_ptr<Mailer> logMailer(LogFn log);

}  // namespace velnor::server
