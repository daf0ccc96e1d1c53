// velnor-cli: the library without a window. List stories, export one in any format, back up,
// restore, import a manuscript, and generate sample libraries for benchmarks and manual checks.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/backup/backup.h"
#include "core/base/clock.h"
#include "core/base/error.h"
#include "core/base/events.h"
#include "core/base/random.h"
#include "core/export/chapter_selection.h"
#include "core/export/export_service.h"
#include "core/import/manuscript_import.h"
#include "core/platform/data_dir_lock.h"
#include "core/sample/sample_library.h"
#include "core/store/manuscript_repository.h"
#include "core/store/store_context.h"
#include "core/text/text.h"

namespace velnor::cli {
namespace {

// Goes to standard output when help is asked for, and to standard error after a UsageError. The
// defaults quoted here are plain text; the values in force come from RestoreLimits and
// defaultImportLimits, so a change there needs a change here too.
constexpr const char* kUsage =
    "Usage: velnor-cli [--data-dir DIR] COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  list                               one line per story: its id, a tab, its title\n"
    "  export STORY_ID FORMAT OUT [--chapters LIST] [--profile NAME]\n"
    "                                     FORMAT is txt, docx, manuscript, pdf, book, epub, md\n"
    "                                     or odt;\n"
    "                                     LIST is chapter numbers in export order, such as 1-3,5;\n"
    "                                     NAME is a saved set of export settings\n"
    "  backup OUT                         write a backup archive of the whole library\n"
    "  restore FILE [LIMITS]              add a backup archive's rows to the library\n"
    "  generate --words N [--stories K]   add a sample library of about N words\n"
    "  import FILE [--title TITLE] [--max-file-mb N] [--max-entry-mb N]\n"
    "                                     add a .docx, .odt, .md or .txt manuscript as a new\n"
    "                                     story; the file, and what its parts inflate to (each\n"
    "                                     and together), may be at most 512 MB unless raised\n"
    "\n"
    "Restore limits (raise them for a library larger than they allow):\n"
    "  --max-total-mb N    every entry inflated, together (default 2048)\n"
    "  --max-entry-mb N    one entry inflated (default 1024)\n"
    "  --max-text-mb N     one text, such as a cover picture (default 512)\n"
    "  --max-depth N       lists and objects inside each other (default 64, at most 1000)\n"
    "  --max-values N      JSON values in the whole archive (default 10000000)\n"
    "\n"
    "The data folder is VELNOR_DATA_DIR, or the per-user configuration folder.\n";

// A mistake in the command line itself: reported with the usage text.
struct UsageError {
  // Printed after the program's name and before the usage text. The type does not derive from
  // std::exception, so a handler for ordinary failures does not catch it and main can give it its
  // own exit code.
  std::string message;
};

// Accepts a number only if stoll used up the whole text: "12" passes, while "12abc" stops after
// two characters and is refused. Empty text, text without digits and numbers too large for a long
// long make stoll throw; those cases, zero and negatives all end in the one message below.
int64_t parseCount(const std::string& option, const std::string& text) {
  try {
    std::size_t used = 0;
    long long value = std::stoll(text, &used);
    if (used == text.size() && value > 0) return value;
  } catch (const std::exception&) {
  }
  throw UsageError{option + " needs a whole number above zero, not \"" + text + "\""};
}

// Demands the exact number, so a surplus argument is refused instead of ignored. The shape is the
// pattern quoted back to the user.
void expectArgs(const std::vector<std::string>& args, std::size_t n, const char* shape) {
  if (args.size() != n) throw UsageError{std::string("expected: ") + shape};
}

int list(StoreContext& store) {
  // A title is shown as text: a control character in it (an escape sequence, a bell, a tab or
  // line feed that would break the line's shape) is printed as a space.
  for (const Story& s : store.manuscript().getStories())
    std::cout << s.id << '\t' << replaceControls(s.title, " ") << '\n';
  return 0;
}

// Options may stand before, between or after the three positional arguments, because these are
// gathered separately and counted only once the loop is done.
int exportCommand(StoreContext& store, const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::optional<std::string> chapters;
  ExportChoice choice;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--chapters" || option == "--profile") {
      // The next argument is taken as the value whatever it looks like, even if it starts with two
      // dashes. When an option is repeated, the last value wins.
      if (i + 1 >= args.size()) throw UsageError{option + " needs a value"};
      (option == "--chapters" ? chapters : choice.profile) = args[++i];
    } else if (option.rfind("--", 0) == 0) {
      // Only a double dash marks an option; an argument with a single dash counts as positional.
      throw UsageError{"unknown option \"" + option + "\" for export"};
    } else {
      positional.push_back(option);
    }
  }
  expectArgs(positional, 3, "export STORY_ID FORMAT OUT [--chapters LIST] [--profile NAME]");
  std::optional<ExportFormat> format = exportFormatFromId(positional[1]);
  if (!format) {
    throw UsageError{"unknown format \"" + positional[1] +
                     "\" (use txt, docx, manuscript, pdf, book, epub, md or odt)"};
  }
  // Checked before anything is built, so a mistyped name fails as fast as a mistyped list.
  if (choice.profile) findExportProfile(storedPreferences(store), *choice.profile);
  if (chapters) {
    // Chapter numbers have meaning only against this story's chapter list, so they are turned into
    // ids here, and the export is given the ids.
    std::vector<ChapterChoice> all = exportChapters(store, positional[0]);
    // Makes the selection present before it is filled. Without --chapters it stays unset, which is
    // distinct from a list with nothing in it.
    choice.chapterIds.emplace();
    for (std::size_t index : parseChapterNumbers(*chapters, all.size()))
      choice.chapterIds->push_back(all[index].id);
  }
  exportStoryToFile(store, positional[0], *format, positional[2], choice);
  return 0;
}

// Runs without the data folder's lock, as list and export do, so it also works while a window is
// open.
int backup(StoreContext& store, const std::vector<std::string>& args) {
  expectArgs(args, 1, "backup OUT");
  exportBackup(store, args[0]);
  return 0;
}

// Starts from the default limits and replaces just those named on the command line. Files are
// collected in a list so that a second one is reported by expectArgs and not silently dropped.
int restore(StoreContext& store, const std::vector<std::string>& args) {
  RestoreLimits limits;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option.rfind("--", 0) != 0) {
      files.push_back(option);
      continue;
    }
    if (i + 1 >= args.size()) throw UsageError{option + " needs a value"};
    // Parsed before the option's name is looked at, so each restore option takes a whole number
    // above zero.
    int64_t value = parseCount(option, args[++i]);
    // Megabytes past 2^43 would overflow the byte count; nobody has that much memory anyway.
    auto mb = [&] {
      // The shift by 20 turns megabytes into bytes: 2048 becomes 2,147,483,648. At the cap the
      // result is 2^63, which still fits the unsigned 64-bit field.
      return static_cast<uint64_t>(std::min<int64_t>(value, int64_t{1} << 43)) << 20;
    };
    if (option == "--max-total-mb") {
      limits.totalBytes = mb();
    } else if (option == "--max-entry-mb") {
      limits.entryBytes = mb();
    } else if (option == "--max-text-mb") {
      limits.stringBytes = mb();
    } else if (option == "--max-depth") {
      // Deeper values are written back out recursively; past this the stack is at risk.
      limits.depth = static_cast<int>(std::min<int64_t>(value, 1000));
    } else if (option == "--max-values") {
      // Needs no cap: a positive int64_t fits in uint64_t.
      limits.values = static_cast<uint64_t>(value);
    } else {
      throw UsageError{"unknown option \"" + option + "\" for restore"};
    }
  }
  expectArgs(files, 1, "restore FILE [LIMITS]");
  std::cout << restoreMessage(restoreBackup(store, files[0], limits)) << '\n';
  return 0;
}

// Shares the RestoreLimits type with restore but starts from the import defaults. The title stays
// unset unless --title is given.
int importCommand(StoreContext& store, const std::vector<std::string>& args) {
  OptText title;
  std::vector<std::string> files;
  RestoreLimits limits = defaultImportLimits();
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--title") {
      if (i + 1 >= args.size()) throw UsageError{"--title needs a value"};
      title = args[++i];
    } else if (args[i] == "--max-file-mb" || args[i] == "--max-entry-mb") {
      if (i + 1 >= args.size()) throw UsageError{args[i] + " needs a value"};
      // Bound before the index moves on. For "--max-file-mb 700" the increment below leaves
      // args[i] at "700", while option still names the option when the target field is chosen;
      // totalBytes then becomes 734,003,200.
      const std::string& option = args[i];
      uint64_t bytes =
          static_cast<uint64_t>(std::min<int64_t>(parseCount(option, args[++i]), int64_t{1} << 43))
          << 20;
      (option == "--max-file-mb" ? limits.totalBytes : limits.entryBytes) = bytes;
    } else if (args[i].rfind("--", 0) == 0) {
      throw UsageError{"unknown option \"" + args[i] + "\" for import"};
    } else {
      files.push_back(args[i]);
    }
  }
  expectArgs(files, 1, "import FILE [--title TITLE] [--max-file-mb N] [--max-entry-mb N]");
  std::cout << importMessage(importManuscript(store, files[0], title, limits)) << '\n';
  return 0;
}

// Takes no positional arguments, so a stray word is reported as an unknown option. Fields of the
// request that are not named keep their defaults.
int generate(StoreContext& store, const std::vector<std::string>& args) {
  SampleLibraryRequest request;
  bool haveWords = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option != "--words" && option != "--stories" && option != "--seed")
      throw UsageError{"unknown option \"" + option + "\" for generate"};
    if (i + 1 >= args.size()) throw UsageError{option + " needs a value"};
    int64_t value = parseCount(option, args[++i]);
    if (option == "--words") {
      request.words = value;
      haveWords = true;
    } else if (option == "--stories") {
      // Capped before the cast, so a huge count cannot overflow the int.
      request.stories = static_cast<int>(std::min<int64_t>(value, 100000));
    } else {
      request.seed = static_cast<uint64_t>(value);
    }
  }
  // Tracked by a flag, so the check does not depend on what the request holds by default.
  if (!haveWords) throw UsageError{"generate needs --words N"};
  SampleLibraryResult r = generateSampleLibrary(store, request);
  // Reports the counts of what was made, since the number of words asked for is only approximate.
  std::cout << "Generated " << r.stories << " stories, " << r.parts << " parts, " << r.chapters
            << " chapters, " << r.scenes << " scenes, " << r.words << " words.\n";
  return 0;
}

// Options before the command belong to the program, and whatever follows the command is left for
// it to parse. Returns the exit status; mistakes leave as exceptions for main to report.
int run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::filesystem::path> dataDir;
  std::size_t at = 0;
  // Stops at the first argument without a double dash. For "--data-dir /tmp/a export s1" the index
  // goes from 0 to 2, the command is "export" and the rest is "s1".
  while (at < args.size() && args[at].rfind("--", 0) == 0) {
    // Answered at once, before a data folder is chosen or opened.
    if (args[at] == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (args[at] != "--data-dir") throw UsageError{"unknown option \"" + args[at] + "\""};
    if (at + 1 >= args.size()) throw UsageError{"--data-dir needs a folder"};
    dataDir = args[at + 1];
    at += 2;
  }
  if (at >= args.size()) throw UsageError{"no command given"};
  std::string command = args[at];
  std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
  if (command == "help") {
    std::cout << kUsage;
    return 0;
  }
  // Refused before the folder is locked or opened, so a mistyped command leaves the library alone.
  // The last return of this function relies on this list: whatever no earlier branch has taken
  // must be "generate". A new command needs a name here and a branch below.
  if (command != "list" && command != "export" && command != "backup" && command != "restore" &&
      command != "generate" && command != "import")
    throw UsageError{"unknown command \"" + command + "\""};

  std::filesystem::path folder = dataDir ? *dataDir : StoreContext::defaultDataDir();
  // Commands that change the library hold the data folder's lock while they run, and refuse a
  // folder an open window holds: two writers would overwrite each other's changes.
  std::unique_ptr<DataDirLock> lock;
  if (command == "restore" || command == "generate" || command == "import") {
    // The lock is declared before the store and so is destroyed after it: the library is closed by
    // the time another process can take the folder.
    lock = DataDirLock::tryAcquire(folder);
    if (!lock) {
      std::cerr << "velnor-cli: the data folder " << folder.string()
                << " is in use by an open Velnor window; close it before running \"" << command
                << "\"\n";
      // A status of its own, so a script can tell a folder in use from a failed command.
      return 3;
    }
  }
  // Declared before the store, which is handed a reference to it, so that it outlives the store.
  NullEventSink events;
  StoreContext store(folder, SystemClock::instance(), SecureRandom::instance(), events);
  if (command == "list") {
    // A command's own arguments are checked only now, with the store open and, for commands that
    // change the library, the lock held.
    expectArgs(rest, 0, "list");
    return list(store);
  }
  if (command == "export") return exportCommand(store, rest);
  if (command == "backup") return backup(store, rest);
  if (command == "restore") return restore(store, rest);
  if (command == "import") return importCommand(store, rest);
  return generate(store, rest);
}

}  // namespace
}  // namespace velnor::cli

// Maps the outcome to the exit status: 0 for success, 1 for a failure, 2 for a mistake in the
// command line, 3 from run for a folder in use. Messages go to standard error, which keeps them
// out of piped output. By the time a handler runs, unwinding has closed the store and released the
// lock.
int main(int argc, char** argv) {
  try {
    return velnor::cli::run(argc, argv);
  } catch (const velnor::cli::UsageError& e) {
    std::cerr << "velnor-cli: " << e.message << "\n\n" << velnor::cli::kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "velnor-cli: " << e.what() << '\n';
    return 1;
  }
}
