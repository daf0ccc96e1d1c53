// The operator's commands, run as the real program against the database a service is serving,
// on both engines; backups that restore; and the access log's one line per request.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/base/error.h"
#include "harness.h"
#include "server/options.h"
#include "server/sql.h"

// POSIX leaves this declaration to the program. It is handed to the spawned programs so that they
// run with the test's own environment.
extern char** environ;

namespace velnor::server::testing {
namespace {

namespace fs = std::filesystem;

// One time for the changes whose age does not matter to the test.
const char* T0 = "2026-03-01T10:00:00.000Z";

// A file that cannot be opened reads as an empty string, so a program that never started leaves
// empty output instead of an exception.
std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Finished {
  // Stays -1 when the program could not be started or was ended by a signal. An exit code is never
  // negative, so the two cannot be confused.
  int status = -1;
  std::string out;
  std::string log;
};

// Runs `program args` to its end, its output and log captured.
Finished runProgram(const std::string& program, std::vector<std::string> args) {
  // With the process id this keeps the file names apart, both between calls and between test
  // processes running at once.
  static int counter = 0;
  fs::path base = fs::temp_directory_path() /
                  ("velnor-operator-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
  // Must come before the pointers are collected, because inserting moves the strings they would
  // point to.
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // The list must end with a null pointer, and `args` must stay untouched until the spawn has read
  // it.
  argv.push_back(nullptr);
  std::string outPath = base.string() + ".out", logPath = base.string() + ".log";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Output goes to files rather than pipes, so the child cannot block on a full pipe while the
  // parent only waits for it to end.
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  Finished r;
  // Finds a bare name such as pg_dump through PATH. It returns zero on success and an error number
  // otherwise, never -1.
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code has a meaning only after a normal exit.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = readFile(outPath);
  r.log = readFile(logPath);
  fs::remove(outPath);
  fs::remove(logPath);
  return r;
}

// The database option goes before the words of the command: {"stats"} is run as `--db <db> stats`.
Finished velnorSync(const std::string& db, std::vector<std::string> command) {
  command.insert(command.begin(), {"--db", db});
  return runProgram(VELNOR_SYNC_SERVER, command);
}

class OperatorTest : public EngineTest {
 protected:
  // Builds the service by hand because makeService does not give out the database URL, which the
  // commands need to reach the same data.
  void SetUp() override {
    db = freshDb();
    s = std::make_unique<Service>(db);
  }
  Reply signIn(const User& u, const std::string& password = "correct horse battery") {
    return s->post("/auth/login", {{"email", u.email}, {"password", password}});
  }
  std::string db;
  std::unique_ptr<Service> s;
};

TEST_P(OperatorTest, disableStopsSignInRefreshAndTokensUntilEnabled) {
  User u = s->signUp("writer@example.org");
  // The address is written in another case than at sign-up, so the command must find the account
  // regardless of case.
  Finished r = velnorSync(db, {"accounts", "disable", "Writer@Example.org"});
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_NE(r.log.find("[operator] disabled account " + u.id), std::string::npos) << r.log;
  EXPECT_EQ(signIn(u).status, 403);
  // Both tokens were issued before the account was disabled and must stop working at once, not
  // when they expire.
  EXPECT_EQ(s->post("/auth/refresh", {{"refresh_token", u.refresh}}).status, 401);
  EXPECT_EQ(s->get("/auth/me", u.access).status, 401);
  // A wrong password says nothing of whether the account is disabled.
  EXPECT_EQ(signIn(u, "wrong password here").status, 400);
  s->clock.advance(std::chrono::minutes(1));  // past the wrong password's delay

  ASSERT_EQ(velnorSync(db, {"accounts", "enable", u.email}).status, 0);
  EXPECT_TRUE(signIn(u).success());
}

TEST_P(OperatorTest, listAndShowPrintEachAccountWithItsSessionsAndRows) {
  User a = s->signUp("a@example.org");
  User b = s->signUp("b@example.org");
  s->push(b, "D", {change("stories", "s1", T0), change("scenes", "c1", T0)});
  Finished list = velnorSync(db, {"accounts", "list"});
  ASSERT_EQ(list.status, 0) << list.log;
  // The whole output must match, so the order of accounts and the absence of further lines are
  // checked too. The creation time may be any text without a tab. The rows of both tables add up:
  // one story and one scene give "2 rows".
  std::regex line("^a@example\\.org\t" + a.id +
                  "\tverified\tactive\tcreated [^\t]+\t1 sessions\t0 rows\n"
                  "b@example\\.org\t" +
                  b.id + "\tverified\tactive\tcreated [^\t]+\t1 sessions\t2 rows\n$");
  EXPECT_TRUE(std::regex_match(list.out, line)) << list.out;
  EXPECT_NE(list.log.find("[operator] listed 2 accounts"), std::string::npos);

  Finished show = velnorSync(db, {"accounts", "show", "b@example.org"});
  EXPECT_EQ(show.status, 0);
  EXPECT_EQ(show.out.find("a@example.org"), std::string::npos);
  EXPECT_NE(show.out.find("\t2 rows"), std::string::npos) << show.out;

  Finished unknown = velnorSync(db, {"accounts", "show", "nobody@example.org"});
  // An unknown address ends with 1, while a malformed command line ends with 2.
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.log.find("no account has the address"), std::string::npos);
}

TEST_P(OperatorTest, deleteRemovesTheAccountAndItsRowsAndNothingOfAnother) {
  User gone = s->signUp("gone@example.org");
  User kept = s->signUp("kept@example.org");
  // Both accounts hold the same table and id, so a deletion that forgot to filter by account would
  // take the other's row as well.
  s->push(gone, "D", {change("stories", "same", T0)});
  s->push(kept, "D", {change("stories", "same", T0)});
  Finished r = velnorSync(db, {"accounts", "delete", gone.email});
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_NE(r.log.find("[operator] deleted account " + gone.id), std::string::npos);
  EXPECT_FALSE(s->storage->accountById(gone.id));
  EXPECT_FALSE(s->storage->row(gone.id, "stories", "same"));
  EXPECT_EQ(s->get("/auth/me", gone.access).status, 401);
  EXPECT_TRUE(s->storage->row(kept.id, "stories", "same"));
  EXPECT_EQ(s->pull(kept, "E")["changes"].size(), 1u);
  // The address is free again.
  User again = s->signUp("gone@example.org");
  // The new account has the old address but must not inherit the deleted account's rows.
  EXPECT_TRUE(s->pull(again, "E")["changes"].empty());
}

TEST_P(OperatorTest, statsCountAccountsRowsPerTableAndTheDatabaseSize) {
  User u = s->signUp("stats@example.org");
  s->signUp("other@example.org");
  // Three rows over two tables, so the total of 3 differs from the counts per table, 2 and 1, and
  // a mix-up would show.
  s->push(u, "D",
          {change("stories", "s1", T0), change("stories", "s2", T0), change("scenes", "c", T0)});
  Finished r = velnorSync(db, {"stats"});
  ASSERT_EQ(r.status, 0) << r.log;
  for (const char* expected : {"accounts\t2\n", "table accounts\t2\n", "table sync_rows\t3\n",
                               "synced scenes\t1\n", "synced stories\t2\n"})
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected << " in\n" << r.out;
  std::smatch size;
  // Has to match before size[1] is read below.
  ASSERT_TRUE(std::regex_search(r.out, size, std::regex("database bytes\t([0-9]+)\n")));
  EXPECT_GT(std::stoll(size[1]), 0);
}

TEST_P(OperatorTest, malformedCommandsAreRefusedWithTheUsage) {
  // The first list names its type so that the compiler can deduce the type of the others. They
  // cover a missing subcommand, an unknown one, a word too many and a missing address.
  for (std::vector<std::string> words : {std::vector<std::string>{"accounts"},
                                         {"accounts", "drop", "x@example.org"},
                                         {"stats", "x"},
                                         {"accounts", "delete"}}) {
    Finished r = velnorSync(db, words);
    EXPECT_EQ(r.status, 2) << words[0];
    EXPECT_NE(r.log.find("usage: "), std::string::npos) << r.log;
  }
}

// The copy of a serving database, restored, serves the same rows from the same checkpoints.
TEST_P(OperatorTest, aRestoredBackupServesTheSameRowsAndCheckpoints) {
  User u = s->signUp("backup@example.org");
  s->push(u, "A", {change("stories", "s1", T0, {{"title", "One"}})});
  // Taken between the two pushes, so its checkpoint lies in the middle of the history and a later
  // pull from it returns only the scene.
  Json first = s->pull(u, "B");
  s->push(u, "A", {change("scenes", "c1", T0, {{"body", "Two"}})});
  Json before = s->pull(u, "B", first["checkpoint"]);

  std::string restored;
  if (GetParam() == "sqlite") {
    // substr(7) drops the "sqlite:" prefix and leaves the file path. A backup onto the serving
    // file must be refused.
    EXPECT_EQ(velnorSync(db, {"backup", db.substr(7)}).status, 2) << "the database itself";
    std::string copy = db.substr(7) + ".backup";
    Finished r = velnorSync(db, {"backup", copy});
    ASSERT_EQ(r.status, 0) << r.log;
    restored = "sqlite:" + copy;
  } else {
    Finished refused = velnorSync(db, {"backup", db + ".never-written"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.log.find("pg_dump"), std::string::npos) << refused.log;
    // pg_dump of the service's schema, pg_restore into a new database.
    std::smatch schema;
    // The test's schema is named in the URL's options, where %3D is an encoded "=". The dump needs
    // that name to pick this test's tables out of the shared cluster.
    ASSERT_TRUE(std::regex_search(db, schema, std::regex("search_path%3D([a-z0-9]+)")));
    std::string name = schema[1];
    std::string dump = (fs::temp_directory_path() / ("velnor-" + name + ".dump")).string();
    Finished d = runProgram(
        "pg_dump", {"--format=custom", "--schema=" + name, "--file=" + dump, postgres().url()});
    ASSERT_EQ(d.status, 0) << d.log;
    auto admin = openPostgres(postgres().url());
    // Two separate calls, because PostgreSQL refuses to create or drop a database inside a
    // transaction, and statements sent together count as one.
    admin->exec("DROP DATABASE IF EXISTS restored_" + name);
    admin->exec("CREATE DATABASE restored_" + name);
    // The "$" limits the replacement to the database name at the end of the URL.
    std::string target =
        std::regex_replace(postgres().url(), std::regex("/postgres$"), "/restored_" + name);
    // Without --exit-on-error pg_restore would carry on past a failed statement and leave a
    // partial copy.
    Finished r =
        runProgram("pg_restore", {"--no-owner", "--exit-on-error", "--dbname=" + target, dump});
    ASSERT_EQ(r.status, 0) << r.log;
    fs::remove(dump);
    // The restored tables keep their schema name, so the new URL needs the same search path.
    restored = target + "?options=-csearch_path%3D" + name;
  }
  // Runs beside the original service, so both can be asked the same question and their replies
  // compared.
  Service back(restored);
  EXPECT_EQ(back.pull(u, "B"), s->pull(u, "B"));
  EXPECT_EQ(back.pull(u, "B", first["checkpoint"]), before);
  // Restored rows must not count as new: a device that was up to date before the backup has
  // nothing to fetch.
  EXPECT_TRUE(back.pull(u, "B", before["checkpoint"])["changes"].empty());
  EXPECT_EQ(back.storage->row(u.id, "scenes", "c1")->data,
            s->storage->row(u.id, "scenes", "c1")->data);
  // Its sessions came along: the writer's devices carry on without signing in again.
  EXPECT_TRUE(back.post("/auth/refresh", {{"refresh_token", u.refresh}}).success());
}

INSTANTIATE_TEST_SUITE_P(Engines, OperatorTest, ::testing::Values("sqlite", "postgres"));

// Requests whose secrets and addresses must stay out of the log, each answered with one line.
TEST(RequestLog, oneLinePerRequestWithTimeAndAccountAndNoSecret) {
  fs::path db = fs::temp_directory_path() / ("velnor-log-" + std::to_string(getpid()) + ".db");
  // Clears a file left by an earlier run that had the same process id.
  fs::remove(db);
  Service s("sqlite:" + db.string());
  const std::string password = "log-secret-password";
  User u = s.signUp("logged@example.org", password);
  struct Case {
    std::string method, path, body, token, loggedPath;
    // False where the line must show "-" in place of an account id, as after a wrong password.
    bool accountKnown;
  } cases[] = {
      {"POST", "/auth/login", Json{{"email", u.email}, {"password", password}}.dump(), "",
       "/auth/login", true},
      {"POST", "/auth/login", Json{{"email", u.email}, {"password", "wrong-" + password}}.dump(),
       "", "/auth/login", false},
      {"POST", "/auth/refresh", Json{{"refresh_token", u.refresh}}.dump(), "", "/auth/refresh",
       true},
      {"GET", "/sync/pull?device_id=D", "", u.access, "/sync/pull", true},
      {"GET", "/auth/verify-email?token=" + u.refresh, "", "", "/auth/verify-email", false},
      {"GET", "/auth/" + u.access, "", "", "(unrouted)", false},
      {"POST", "/auth/me", "", u.refresh, "(unrouted)", false},
  };
  for (const Case& c : cases) requestFrom(s.port, "127.0.0.9", c.method, c.path, c.body, c.token);
  // A line is written once its reply is sent, so each is waited for (a minute at most).
  auto escaped = [](const std::string& t) {
    // Puts a backslash before each parenthesis, so "(unrouted)" is matched as text and not as a
    // group.
    return std::regex_replace(t, std::regex("[()]"), "\\$&");
  };
  std::vector<std::string> http;
  for (const Case& c : cases) {
    // Matches a line such as "[http] GET /sync/pull 200 1.5ms account=" followed by the id. The
    // path has no query string, which is where a token could slip in.
    std::regex shape("\\[http\\] " + c.method + " " + escaped(c.loggedPath) +
                     " [0-9]{3} [0-9]+\\.[0-9]ms account=" + (c.accountKnown ? u.id : "-"));
    bool seen = false;
    // 6000 tries with a pause of 10 ms make up the minute.
    for (int i = 0; i < 6000 && !seen; ++i) {
      // Rebuilt from the full log on each try, so after the last case it holds the lines of all
      // requests logged so far.
      http.clear();
      for (const auto& l : s.logLines())
        if (l.rfind("[http] ", 0) == 0) http.push_back(l);
      for (const auto& l : http) seen = seen || std::regex_match(l, shape);
      if (!seen) usleep(10000);
    }
    EXPECT_TRUE(seen) << c.method << " " << c.path;
  }
  // At least as many, since the log may also hold requests made before the table was run.
  EXPECT_GE(http.size(), std::size(cases));
  // The wrong password contains the right one, so a single search finds either.
  for (const auto& line : http)
    for (const std::string& secret :
         {password, u.refresh, u.access, u.email, std::string("127.0.0.9")})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST(ConfigFile, holdsTheOptionsAndTheCommandLineOverridesThem) {
  fs::path file = fs::temp_directory_path() / ("velnor-config-" + std::to_string(getpid()));
  std::ofstream(file) << "# the service\nlisten = 127.0.0.1:9000\n db = sqlite:/var/lib/x.db \n"
                         "mail-command = /usr/sbin/sendmail -t -i\ndev = yes\nworkers = 8\n";
  CommandLine c = parseCommandLine({"--config", file.string(), "--workers", "3", "stats"});
  EXPECT_EQ(c.endpoint.port, 9000);
  EXPECT_EQ(c.db, "sqlite:/var/lib/x.db");
  // The value keeps its inner spaces, so a mail command can carry arguments.
  EXPECT_EQ(c.mailCommand, "/usr/sbin/sendmail -t -i");
  EXPECT_TRUE(c.dev);
  EXPECT_EQ(c.options.workerThreads, 3u);
  EXPECT_EQ(c.command, std::vector<std::string>{"stats"});
  // Opening the file again replaces its content. The single line now lacks the "=", and that must
  // raise an error instead of being skipped.
  std::ofstream(file) << "listen 127.0.0.1:9000\n";
  EXPECT_THROW(parseCommandLine({"--config", file.string()}), Error);
  fs::remove(file);
}

}  // namespace
}  // namespace velnor::server::testing
