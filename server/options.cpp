/*
 * Turns the command line and an optional configuration file into one CommandLine, and holds the
 * help text. The file's lines are rewritten as long options and placed ahead of the typed words,
 * so both pass through the same parser and checks, and a typed option that holds a single value
 * overwrites the one from the file. Bad input is thrown as an Error for the caller to print, and
 * nothing is kept between calls.
 */
#include "server/options.h"

#include <fstream>
#include <sstream>

#include "core/base/error.h"
#include "core/update/semver.h"
#include "server/client_address.h"

namespace velnor::server {
namespace {

// Parses all of `value` as a decimal whole number no smaller than `min`; `option` only names the
// culprit in the message. There is no upper limit beyond int64_t, so a caller that needs one
// checks it itself, as the --listen port does.
int64_t number(const std::string& option, const std::string& value, int64_t min) {
  size_t used = 0;
  int64_t n = 0;
  try {
    n = std::stoll(value, &used);
  } catch (...) {
    // stoll throws both for text without leading digits and for a number too large for int64_t.
    // Zero characters used then makes the size check below fail for any non-empty value.
    used = 0;
  }
  // stoll stops at the first character it can't use: "12x" gives 12 with 2 of 3 characters used
  // and is refused. An empty value needs its own test, because 0 used equals its size of 0, and
  // with a `min` of 0 it would otherwise pass as 0.
  if (used != value.size() || value.empty() || n < min)
    throw Error::invalidArgument(option + " needs a whole number of at least " +
                                 std::to_string(min));
  return n;
}

}  // namespace

// One raw string literal, printed as it stands, so its line breaks and indentation are part of the
// output. A closing parenthesis directly followed by a double quote would end the literal early.
// The defaults quoted in it are plain text and do not follow the values in the options, so change
// both together.
const char* helpText() {
  return R"(velnor-sync-server: the Velnor sync and account service.

Usage: velnor-sync-server [options]
       velnor-sync-server [options] accounts list|show EMAIL|disable EMAIL|enable EMAIL|delete EMAIL
       velnor-sync-server [options] stats
       velnor-sync-server [options] backup FILE

  --config FILE             Read options from FILE first, one "name = value" a line (the long
                            option without its dashes, e.g. "listen = 127.0.0.1:8787"; "dev =
                            yes" for a switch; # starts a comment). The command line overrides.

  --listen HOST:PORT        Address to listen on (default 127.0.0.1:8787). Plain HTTP is only
                            served on a loopback address (localhost, 127.x.x.x, ::1); anything
                            else needs --tls-cert and --tls-key. Use [::1]:PORT for IPv6.
  --db URL                  Storage: sqlite:PATH (default sqlite:velnor-sync.db, one file in WAL
                            mode) or a PostgreSQL connection string postgresql://USER@HOST/DB.
                            Several instances may share one PostgreSQL database.
  --tls-cert FILE           PEM certificate (chain) for HTTPS.
  --tls-key FILE            PEM private key for HTTPS.
  --mail-command "CMD ARGS" Program that sends mail, given the whole message (headers first) on
                            its standard input, for example "/usr/sbin/sendmail -t -i". Split
                            at spaces; no shell is involved.
  --mail-from ADDRESS       From: header of outgoing mail (default: none, the mail program's).
  --public-url URL          Base address of this service as users reach it, used in the
                            verification link (default: http(s)://HOST:PORT of --listen).
  --dev                     Development mode: instead of sending mail, log one line naming the
                            address and the verification code.
  --max-body-bytes N        Largest request body accepted (default 268435456, 256 MiB).
  --rate-limit-address N    Sign-in, register, verify and resend attempts allowed per network
                            address and window (default 60).
  --rate-limit-account N    The same per account or address being registered (default 10).
  --rate-limit-window SECS  Length of the rate-limit window in seconds (default 900).
                            A failed sign-in makes the next one from the same address on the
                            same account wait 1 s, doubling with each failure up to 30 s; a
                            correct password from an address without failures is never slowed.
  --sign-in-failures-per-hour N
                            Past this many failed sign-ins on one account in an hour, from
                            anywhere, every address waits 10 s before each attempt on it
                            (default 50). Sign-in is slowed, never blocked.
  --header-timeout SECS     Time a connection has to send a whole request head, counted from
                            its opening or its last reply (default 10).
  --body-timeout SECS       Time a request body may stand still (default 10); in all it may take
                            30 s plus its length at 64 KiB a second. Replies are bounded alike.
                            While connections wait for a worker, a transfer slower than 64 KiB
                            a second (after its first second) is cut.
  --keep-alive SECS         Time an idle connection is kept open for its next request
                            (default 5). While connections wait for a worker, one that has sent
                            nothing for 0.2 s is closed first.
  --max-connections N       Connections open at once (default 512); past it the one waiting
                            longest for its request is closed.
  --workers N               Worker threads, each serving one connection at a time (default 64).
  --pulls-per-account N     Pulls of one account served at once; more are refused with 429
                            (default 4).
  --pull-rows N             Changed rows in one pull reply at most (default 5000).
  --pull-bytes N            Bytes of row data in one pull reply at most (default 16 MiB).
  --trusted-proxy ADDR      A load balancer's address (IPv4 or IPv6; repeat for several). On
                            a connection from it, the last address of X-Forwarded-For (the one
                            it appended, as HAProxy's "option forwardfor" does) is the client's
                            for rate limits and sign-in delays; from any other peer the header
                            is ignored. Default: none.
  --min-client-version X.Y.Z
                            Oldest Velnor version that may push changes, announced on every
                            reply (header X-Velnor-Min-Client-Version). An older one stops
                            pushing and tells the writer "Update Velnor to keep syncing"; it
                            still pulls. Default: none (every version may push; a push that
                            leaves out a stored key keeps the stored value).
  --help                    Show this text.

The operator's commands run against the database of --db (or the configuration file) while
the service keeps serving it, print their result and log what they did: `accounts list` and
`show` print address, id, verification, whether disabled, creation time, live sessions and
synced rows; `disable` stops sign-in and refresh for the account and ends its sessions
(`enable` undoes it); `delete` removes the account and everything held for it; `stats` prints
the accounts, the rows of each table and the database's size; `backup FILE` writes a
consistent copy of a SQLite database (PostgreSQL: use pg_dump, see the README).

Requests without a token (sign-in, registration, refresh) may carry at most 16 KiB; any other
body is read only once its token is checked. Expired sessions and tokens, old rate-limit
entries and accounts left unverified for 7 days are removed every hour.

The service stops cleanly on SIGTERM or SIGINT. Tokens and passwords are never logged.
)";
}

std::vector<std::string> configArguments(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  // Counts every line, blank and comment lines included, so the error message gives the position
  // an editor shows. It hides the function number() inside this method.
  int number = 0;
  // Also strips "\r", so files with Windows line endings work. A string of nothing but blanks
  // finds no first character and must return early, before substr is given npos.
  auto trim = [](std::string v) {
    size_t b = v.find_first_not_of(" \t\r"), e = v.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : v.substr(b, e - b + 1);
  };
  while (std::getline(in, line)) {
    ++number;
    std::string t = trim(line);
    // A # starts a comment only as the first character of the trimmed line; later in a line it
    // stays part of the value.
    if (t.empty() || t[0] == '#') continue;
    // Splits at the first '=', so a value may contain more of them, as connection strings do. A
    // line without any '=' gets an empty name and is refused below.
    auto eq = t.find('=');
    std::string name = eq == std::string::npos ? "" : trim(t.substr(0, eq));
    std::string value = eq == std::string::npos ? "" : trim(t.substr(eq + 1));
    // A configuration file can't name another one: parseCommandLine looks for --config only among
    // the typed words.
    if (name.empty() || name == "config")
      throw Error::invalidArgument("configuration line " + std::to_string(number) +
                                   ": expected name = value");
    // --dev takes no value, so pushing one would leave a stray word that the parser reads as a
    // command. Values other than "yes" and "true" add nothing and leave the switch as it was.
    if (name == "dev") {
      if (value == "yes" || value == "true") out.push_back("--dev");
      continue;
    }
    out.push_back("--" + name);
    // The value stays one word even if it contains spaces, so a mail command with arguments needs
    // no quotes in the file. An empty value is passed on as an empty word.
    out.push_back(value);
  }
  return out;
}

// Works in three passes: read the configuration file, append the typed words, then interpret the
// combined list from left to right. Options are checked one at a time; whether they fit together
// is not decided here.
CommandLine parseCommandLine(const std::vector<std::string>& given) {
  CommandLine c;
  std::vector<std::string> args;
  // The file must be read first, wherever --config stands, because its options have to come before
  // the typed ones to be overridden by them.
  for (size_t i = 0; i < given.size(); ++i) {
    if (given[i] != "--config") continue;
    if (i + 1 >= given.size()) throw Error::invalidArgument("--config needs a value");
    std::ifstream f(given[i + 1]);
    if (!f) throw Error::io("cannot read the configuration file " + given[i + 1]);
    std::stringstream text;
    text << f.rdbuf();
    // This assigns rather than appends, so when --config is given twice the options of the last
    // file are the ones used.
    args = configArguments(text.str());
  }
  for (size_t i = 0; i < given.size(); ++i) {
    if (given[i] == "--config") {
      // Skips the file name as well, which would otherwise be taken for the start of a command.
      // The first pass has already made sure that a value follows.
      ++i;
      continue;
    }
    args.push_back(given[i]);
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The first word that is neither empty nor starts with '-' begins the operator's command, and
    // everything after it belongs to the command, even words with dashes. In "--db sqlite:a.db
    // backup b.db" the command is "backup b.db"; a --db placed after it would not be read as an
    // option.
    if (!c.command.empty() || (!a.empty() && a[0] != '-')) {
      c.command.push_back(a);
      continue;
    }
    // Takes the next word whatever it looks like, so a value may start with '-', and moves `i` on
    // so that the loop doesn't read it again. `a` still refers to the option's name afterwards,
    // because args no longer changes in this pass; the calls to number() below rely on that.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw Error::invalidArgument(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      // Only sets a flag and parsing goes on, so a faulty option later in the list is still
      // reported as an error.
      c.help = true;
    } else if (a == "--listen") {
      std::string v = value();
      // Splits at the last colon, because an IPv6 host contains colons itself: "[::1]:8787" gives
      // the host "[::1]", brackets kept, and the port 8787. A colon in first place would mean an
      // empty host and is refused.
      auto colon = v.rfind(':');
      if (colon == std::string::npos || colon == 0)
        throw Error::invalidArgument("--listen needs HOST:PORT");
      c.endpoint.host = v.substr(0, colon);
      // Port 0 is accepted here, unlike most of the numbers below, which start at 1.
      c.endpoint.port = static_cast<int>(number("--listen port", v.substr(colon + 1), 0));
      if (c.endpoint.port > 65535) throw Error::invalidArgument("--listen port is out of range");
    } else if (a == "--db") {
      c.db = value();
    } else if (a == "--tls-cert") {
      c.endpoint.tlsCert = value();
    } else if (a == "--tls-key") {
      c.endpoint.tlsKey = value();
    } else if (a == "--mail-command") {
      c.mailCommand = value();
    } else if (a == "--mail-from") {
      c.mailFrom = value();
    } else if (a == "--public-url") {
      c.options.publicUrl = value();
      // Removes all trailing slashes, so the stored base address never ends in one; a value made
      // only of slashes becomes empty.
      while (!c.options.publicUrl.empty() && c.options.publicUrl.back() == '/')
        c.options.publicUrl.pop_back();
    } else if (a == "--dev") {
      c.dev = true;
    } else if (a == "--max-body-bytes") {
      // The lower bound also protects the cast: a negative number would turn into a huge size_t.
      // The same holds for the other casts to size_t below, with their minimum of 1.
      c.options.maxBodyBytes = static_cast<size_t>(number(a, value(), 1024));
    } else if (a == "--rate-limit-address") {
      c.options.rateLimits.perAddress = number(a, value(), 1);
    } else if (a == "--rate-limit-account") {
      c.options.rateLimits.perAccount = number(a, value(), 1);
    } else if (a == "--rate-limit-window") {
      c.options.rateLimits.windowSeconds = number(a, value(), 1);
    } else if (a == "--sign-in-failures-per-hour") {
      c.options.rateLimits.accountFailuresPerHour = number(a, value(), 1);
    } else if (a == "--header-timeout") {
      c.options.connections.headerSeconds = number(a, value(), 1);
    } else if (a == "--body-timeout") {
      c.options.connections.bodyIdleSeconds = number(a, value(), 1);
    } else if (a == "--keep-alive") {
      c.options.connections.keepAliveSeconds = number(a, value(), 1);
    } else if (a == "--max-connections") {
      c.options.connections.maxConnections = static_cast<size_t>(number(a, value(), 1));
    } else if (a == "--workers") {
      c.options.workerThreads = static_cast<size_t>(number(a, value(), 1));
    } else if (a == "--pulls-per-account") {
      c.options.connections.pullsPerAccount = static_cast<int>(number(a, value(), 1));
    } else if (a == "--pull-rows") {
      c.options.pullRows = static_cast<size_t>(number(a, value(), 1));
    } else if (a == "--pull-bytes") {
      c.options.pullBytes = static_cast<size_t>(number(a, value(), 1));
    } else if (a == "--trusted-proxy") {
      std::string v = value();
      // Stores the canonical form rather than the text as typed, since one IPv6 address can be
      // written in several ways. Each use adds to the list, so typed proxies join those of the
      // configuration file instead of replacing them.
      auto address = canonicalAddress(v);
      if (!address) throw Error::invalidArgument("--trusted-proxy needs an IP address, not " + v);
      c.options.trustedProxies.push_back(*address);
    } else if (a == "--min-client-version") {
      c.options.minClientVersion = value();
      // An empty value is let through and means no minimum, which lets the command line cancel a
      // version set in the configuration file.
      if (!c.options.minClientVersion.empty() && !update::parseSemVer(c.options.minClientVersion))
        throw Error::invalidArgument("--min-client-version needs a version such as 0.3.0");
    } else {
      // Also reached by an empty word in an option's place, which the command test above leaves
      // out on purpose of its emptiness check.
      throw Error::invalidArgument("unknown option " + a + " (see --help)");
    }
  }
  return c;
}

}  // namespace velnor::server
