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
};

// Throws Error::invalidArgument with a message naming the faulty option.
CommandLine parseCommandLine(const std::vector<std::string>& args);
const char* helpText();

}  // namespace velnor::server
