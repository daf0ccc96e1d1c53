#pragma once
// The operator's commands, run against the service's own database while instances serve it:
//   accounts list | accounts show EMAIL | accounts disable EMAIL | accounts enable EMAIL |
//   accounts delete EMAIL | stats | backup FILE
// Results go to `out`; each change is also logged through `log` by account id (never the
// address, which the operator typed and the journal need not keep).
//
// Throws Error::invalidArgument for a malformed command, Error::notFound for an unknown address
// and Error::database when the storage fails.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "server/storage.h"

namespace velnor::server {

// Whether `words` (the command line after the options) name an operator's command.
bool isOperatorCommand(const std::vector<std::string>& words);

void runOperatorCommand(const std::vector<std::string>& words, Storage& storage,
                        const std::string& dbUrl, std::ostream& out,
                        const std::function<void(const std::string&)>& log);

}  // namespace velnor::server
