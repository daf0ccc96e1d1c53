#include "server/mailer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace velnor::server {
namespace {

// Messages go out one after another on a thread of the mailer's own, so a request never waits
// for the mail program: a reply to an address with an account takes no longer than one to an
// address without (a password reset mails only the former).
class CommandMailer : public Mailer {
 public:
  CommandMailer(const std::string& command, std::string from, LogFn log)
      : from_(std::move(from)), log_(std::move(log)) {
    std::istringstream in(command);
    for (std::string word; in >> word;) argv_.push_back(word);
    sender_ = std::thread([this] { sendQueued(); });
  }

  // Sends what is queued, then stops.
  ~CommandMailer() override {
    {
      std::lock_guard lock(m_);
      stopping_ = true;
    }
    wake_.notify_one();
    sender_.join();
  }

  void send(const MailMessage& m) override {
    std::string text;
    if (!from_.empty()) text += "From: " + from_ + "\r\n";
    text += "To: " + m.to + "\r\nSubject: " + m.subject +
            "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + m.body;
    {
      std::lock_guard lock(m_);
      if (queue_.size() >= kMaxQueued) {
        log_("[mail] too many messages wait for the mail command; message to " + m.to +
             " not sent");
        return;
      }
      queue_.push_back({m.to, std::move(text)});
    }
    wake_.notify_one();
  }

 private:
  // A mail program that hangs must not make the queue grow without end.
  static constexpr size_t kMaxQueued = 1000;

  struct Queued {
    std::string to;
    std::string text;
  };

  void sendQueued() {
    std::unique_lock lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      Queued next = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      if (!run(next.text))
        log_("[mail] the mail command failed; message to " + next.to + " not sent");
      lock.lock();
    }
  }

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
  std::mutex m_;
  std::condition_variable wake_;
  std::deque<Queued> queue_;
  bool stopping_ = false;
  std::thread sender_;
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
