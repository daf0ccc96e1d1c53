#include "server/account_removal.h"

namespace velnor::server {

bool removeAccountAndItsData(SqlConnection& c, const std::string& accountId) {
  auto account = c.one("SELECT email FROM accounts WHERE id = ?", {accountId});
  if (!account || !(*account)[0]) return false;
  const std::string email = *(*account)[0];
  c.exec("DELETE FROM sync_rows WHERE account_id = ?", {accountId});
  c.exec("DELETE FROM sync_conflicts WHERE account_id = ?", {accountId});
  for (const char* table : {"access_tokens", "refresh_tokens"})
    c.exec(std::string("DELETE FROM ") + table +
               " WHERE session_id IN (SELECT id FROM sessions WHERE account_id = ?)",
           {accountId});
  c.exec("DELETE FROM sessions WHERE account_id = ?", {accountId});
  c.exec("DELETE FROM pending_registrations WHERE email = ?", {email});
  // Sign-in keys are "address|network address"; rate-limit keys end in "|acct|" and the
  // address or id, or are the address's failure count. Compared by position, not LIKE: an
  // address may hold % or _.
  const std::string prefix = email + "|";
  c.exec("DELETE FROM sign_in_attempts WHERE substr(key, 1, length(CAST(? AS TEXT))) = ?",
         {prefix, prefix});
  for (const std::string& tail : {"|acct|" + email, "|acct|" + accountId})
    c.exec(
        "DELETE FROM rate_limits WHERE length(key) >= length(CAST(? AS TEXT)) AND substr(key, "
        "length(key) - length(CAST(? AS TEXT)) + 1) = ?",
        {tail, tail, tail});
  c.exec("DELETE FROM rate_limits WHERE key = ?", {"login-failures|" + email});
  c.exec("DELETE FROM accounts WHERE id = ?", {accountId});
  return true;
}

}  // namespace velnor::server
