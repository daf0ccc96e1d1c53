/*
 * Checks and carries out one operator's command against a storage the caller has already opened.
 * The first word picks statistics, a backup or an account action, and an account action is checked
 * for its shape before the address is looked up. Results go to the caller's stream and a summary
 * goes to the log, while failures leave as exceptions, so the log line comes only after the work
 * succeeded.
 */
#include "server/operator_commands.h"

#include <cctype>

#include "core/base/error.h"
#include "server/backup.h"

namespace velnor::server {
namespace {

// The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
// which bytes above 127 would become where char is signed.
std::string lowered(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Looks up the lower-cased address, so the case the operator types does not matter, while the
// error repeats the address as typed.
Account byEmail(Storage& storage, const std::string& email) {
  auto a = storage.accountByEmail(lowered(email));
  if (!a) throw Error::notFound("no account has the address " + email);
  return *a;
}

void printAccount(std::ostream& out, const AccountSummary& s) {
  const Account& a = s.account;
  out << a.email << "\t" << a.id << "\t" << (a.emailVerified ? "verified" : "unverified") << "\t"
      << (a.disabled ? "disabled" : "active") << "\tcreated " << a.createdAt << "\t"
      << s.liveSessions << " sessions\t" << s.syncedRows << " rows\n";
}

const char* kUsage =
    "accounts list | accounts show EMAIL | accounts disable EMAIL | accounts enable EMAIL | "
    "accounts delete EMAIL | stats | backup FILE";

}  // namespace

// Looks at the first word only, so "accounts" alone passes here and is refused later by
// runOperatorCommand with the usage text.
bool isOperatorCommand(const std::vector<std::string>& words) {
  return !words.empty() && (words[0] == "accounts" || words[0] == "stats" || words[0] == "backup");
}

void runOperatorCommand(const std::vector<std::string>& words, Storage& storage,
                        const std::string& dbUrl, std::ostream& out,
                        const std::function<void(const std::string&)>& log) {
  auto usage = [&] { return Error::invalidArgument(std::string("usage: ") + kUsage); };
  if (words.empty()) throw usage();
  const std::string& what = words[0];
  if (what == "stats" && words.size() == 1) {
    StorageStats st = storage.stats();
    out << "accounts\t" << st.accounts << "\n";
    for (const auto& [table, n] : st.tableRows) out << "table " << table << "\t" << n << "\n";
    for (const auto& [table, n] : st.syncedRows) out << "synced " << table << "\t" << n << "\n";
    out << "database bytes\t" << st.databaseBytes << "\n";
    log("[operator] stats: " + std::to_string(st.accounts) + " accounts");
    return;
  }
  if (what == "backup" && words.size() == 2) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (dbUrl.rfind("sqlite:", 0) != 0)
      throw Error::invalidArgument(
          "backup copies a SQLite database; back up PostgreSQL with pg_dump --format=custom "
          "(see the README)");
    // The prefix "sqlite:" is 7 characters long, so "sqlite:velnor-sync.db" leaves the path
    // "velnor-sync.db".
    backupSqlite(dbUrl.substr(7), words[1]);
    out << "backed up to " << words[1] << "\n";
    log("[operator] backup written to " + words[1]);
    return;
  }
  // "stats" or "backup" with the wrong number of words also ends up here. The size check must come
  // before words[1] is read.
  if (what != "accounts" || words.size() < 2) throw usage();
  const std::string& verb = words[1];
  if (verb == "list" && words.size() == 2) {
    auto all = storage.accountSummaries();
    for (const AccountSummary& s : all) printAccount(out, s);
    log("[operator] listed " + std::to_string(all.size()) + " accounts");
    return;
  }
  if (words.size() != 3 ||
      (verb != "show" && verb != "disable" && verb != "enable" && verb != "delete"))
    throw usage();
  Account a = byEmail(storage, words[2]);
  if (verb == "show") {
    // The account found by address carries no session or row counts, so the summaries are searched
    // for its id.
    for (const AccountSummary& s : storage.accountSummaries())
      if (s.account.id == a.id) printAccount(out, s);
    log("[operator] showed account " + a.id);
  } else if (verb == "disable" || verb == "enable") {
    bool disable = verb == "disable";
    // Instances may be serving the same database, so the account can vanish between the lookup and
    // this call; a false result is reported as not found.
    if (!storage.setAccountDisabled(a.id, disable))
      throw Error::notFound("the account of " + words[2] + " is gone");
    out << (disable ? "disabled " : "enabled ") << a.email << "\n";
    log(std::string("[operator] ") + (disable ? "disabled" : "enabled") + " account " + a.id +
        (disable ? " and ended its sessions" : ""));
  } else if (verb == "delete") {
    if (!storage.deleteAccount(a.id))
      throw Error::notFound("the account of " + words[2] + " is gone");
    out << "deleted " << a.email << " and its data\n";
    log("[operator] deleted account " + a.id + " and everything held for it");
  }
}

}  // namespace velnor::server
