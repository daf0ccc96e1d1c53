/*
 * Delivers each message by running an external command, or replaces delivery with a log line. The
 * command variant splits its command once, then for each message starts the program with a pipe as
 * its standard input, writes headers and body, and waits for the exit status. A failed delivery is
 * reported to the log function and not to the caller.
 */
#include "server/mailer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <vector>

extern char** environ;

namespace velnor::server {
namespace {

class CommandMailer : public Mailer {
 public:
  CommandMailer(const std::string& command, std::string from, LogFn log)
      : from_(std::move(from)), log_(std::move(log)) {
    // Quotes have no meaning here, so a path with a space becomes two arguments. An empty command
    // leaves argv_ empty, and each send then ends in the failure log line.
    std::istringstream in(command);
    for (std::string word; in >> word;) argv_.push_back(word);
  }

  void send(const MailMessage& m) override {
    std::string text;
    if (!from_.empty()) text += "From: " + from_ + "\r\n";
    text += "To: " + m.to + "\r\nSubject: " + m.subject +
            "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + m.body;
    if (!run(text)) log_("[mail] the mail command failed; message to " + m.to + " not sent");
  }

 private:
  bool run(const std::string& text) {
    if (argv_.empty()) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // If the child kept the write end open, it would never see the end of its input, and waitpid
    // below would not return.
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> args;
    for (auto& a : argv_) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
      close(fds[1]);
      return false;
    }
    bool written = true;
    // A write may take only part of the text, so off marks where the next one starts.
    for (size_t off = 0; off < text.size();) {
      ssize_t n = write(fds[1], text.data() + off, text.size() - off);
      if (n <= 0) {
        written = false;
        break;
      }
      off += static_cast<size_t>(n);
    }
    // Closing the pipe tells the program that the message is complete, so it must come before the
    // wait.
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::vector<std::string> argv_;
  std::string from_;
  LogFn log_;
};

class LogMailer : public Mailer {
 public:
  explicit LogMailer(LogFn log) : log_(std::move(log)) {}
  void send(const MailMessage& m) override {
    if (!m.code.empty())
      log_("[mail] verification code for " + m.to + ": " + m.code);
    else
      log_("[mail] message for " + m.to + ": " + m.subject);
  }

 private:
  LogFn log_;
};

}  // namespace

std::unique_ptr<Mailer> commandMailer(const std::string& command, const std::string& from,
                                      LogFn log) {
  // A mail program that exits early must not take the service down with it.
  signal(SIGPIPE, SIG_IGN);
  return std::make_unique<CommandMailer>(command, from, std::move(log));
}

std::unique_ptr<Mailer> logMailer(LogFn log) {
  return std::make_unique<LogMailer>(std::move(log));
}

}  // namespace velnor::server
