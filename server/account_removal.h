#pragma once
// Removing one account and everything the service holds for it, inside the caller's
// transaction. Nothing of another account is touched. Throws Error::database.
#include <string>

#include "server/sql.h"

namespace velnor::server {

// False (nothing removed) when there is no such account.
bool removeAccountAndItsData(SqlConnection& c, const std::string& accountId);

}  // namespace velnor::server
