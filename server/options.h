#pragma once
// The command line of velnor-sync-server.
#include <string>
#include <vector>

#include "server/service.h"

namespace velnor::server {

struct CommandLine {
  ServerEndpoint endpoint;
  std::string db = "sqlite:velnor-sync.db";
  std::string mailCommand;
  std::string mailFrom;
  bool dev = false;
  bool help = false;
  ServiceOptions options;
  // An operator's command (`accounts list`, `stats`, `backup FILE`…) instead of serving.
  std::vector<std::string> command;
};

// Throws Error::invalidArgument with a message naming the faulty option. `--config FILE` reads
// options from FILE first (Error::io when it cannot be read); the command line overrides them.
CommandLine parseCommandLine(const std::vector<std::string>& args);
// The options a configuration file holds, as command-line arguments: one `name = value` per
// line (the long option's name without its dashes; `dev = yes` for a switch), `#` comments and
// blank lines ignored. Throws Error::invalidArgument naming the line of a malformed one.
std::vector<std::string> configArguments(const std::string& text);
const char* helpText();

}  // namespace velnor::server
