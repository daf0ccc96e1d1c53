// velnor-cli is a separate program; these tests run the one built beside this test binary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "core/archive/zip_archive.h"
#include "core/base/clock.h"
#include "core/base/events.h"
#include "core/base/random.h"
#include "core/store/manuscript_repository.h"
#include "core/store/settings_store.h"
#include "core/store/store_context.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

using export_testing::readFile;

// Resolves the link to the running test binary, so the program is found from whatever directory
// the tests are started in.
std::filesystem::path cliPath() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "velnor-cli";
}

// What one run of the program left behind: its exit status and the full text of both output
// streams, kept apart so that tests can tell results from errors.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// GoogleTest makes a new fixture object for each test, so each starts with its own dir and no
// library from an earlier test. A test reaches the library in two ways: by running the program
// through cli(), or by opening a StoreContext on the same data directory to set up what it needs.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VELNOR_REQUIRE_TOOL(std::filesystem::exists(cliPath()),
                        "velnor-cli beside the tests (" + cliPath().string() + ")");
  }

  // Runs the program through the shell and collects its streams from two files in dir. The
  // redirections inside the parentheses send both streams to those files, so the output runTool
  // hands back is not needed. args is pasted into the command as it stands, so callers must quote
  // paths with spaces, such as 'The Draft.md'. Each call overwrites the two files, which is why
  // they are read into the Result at once.
  Result cli(const std::string& args, const std::filesystem::path& dataDir) {
    std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
    std::string ignored;
    int status =
        export_testing::runTool("('" + cliPath().string() + "' --data-dir '" + dataDir.string() +
                                    "' " + args + " >'" + out + "' 2>'" + err + "')",
                                ignored);
    return {status, readFile(out), readFile(err)};
  }
  // Uses the default library, "data" under dir; the restore test passes another directory to get a
  // second, separate library.
  Result cli(const std::string& args) { return cli(args, dir / "data"); }

  // Takes the text before the first tab of each listed line, so "abc\tTitle\n" gives "abc". It
  // relies on the program ending each line with a newline and never printing one inside a title,
  // which a test below checks.
  std::vector<std::string> storyIds() {
    std::vector<std::string> ids;
    std::string listing = cli("list").out;
    for (std::size_t at = 0; at < listing.size();) {
      std::size_t end = listing.find('\n', at);
      ids.push_back(listing.substr(at, listing.find('\t', at) - at));
      at = end + 1;
    }
    return ids;
  }

  // Holds the libraries, the captured output and the files the tests import or export.
  export_testing::TempDir dir;
};

TEST_F(CliTest, ListOfAFreshLibraryIsEmpty) {
  Result r = cli("list");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Even a command that only reads creates the database when the library is new.
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "velnor.db"));
}

TEST_F(CliTest, GenerateThenListShowsIdTabTitlePerStory) {
  Result r = cli("generate --words 3000 --stories 2");
  ASSERT_EQ(r.status, 0) << r.err;
  // rfind with position 0 can match only at the start, so this is a "starts with" check; the
  // counts that follow are left open.
  EXPECT_EQ(r.out.rfind("Generated 2 stories, ", 0), 0u) << r.out;
  Result listing = cli("list");
  EXPECT_EQ(listing.status, 0);
  // Ids differ from run to run, so only their form is checked: 21 letters, digits, underscores or
  // hyphens. Counting the matches leaves the order of the two stories open.
  std::regex line("[A-Za-z0-9_-]{21}\tSample Story [12]\n");
  EXPECT_EQ(std::distance(std::sregex_iterator(listing.out.begin(), listing.out.end(), line),
                          std::sregex_iterator()),
            2)
      << listing.out;
}

TEST_F(CliTest, ImportLimitsCanBeRaised) {
  std::string file = (dir / "long.txt").string();
  {
    // The inner block closes the stream, so the whole file is on disk before the program reads it.
    // Each round writes 56 bytes and ten words: 40,000 rounds make 2,240,000 bytes, over the 1 MB
    // limit and under 4 MB, and the 400,000 words expected below.
    std::ofstream out(file);
    for (int i = 0; i < 40000; ++i)
      out << "Ten words of a long and rather longer manuscript line.\n\n";
  }
  Result refused = cli("import '" + file + "' --max-file-mb 1");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("This file is larger than 1 MB, more than any manuscript."),
            std::string::npos)
      << refused.err;
  Result raised = cli("import '" + file + "' --max-file-mb 4");
  EXPECT_EQ(raised.status, 0) << raised.err;
  EXPECT_EQ(raised.out, "Imported 1 story: 1 chapter, 1 scene, 400,000 words.\n");
}

TEST_F(CliTest, ListPrintsControlCharactersOfATitleAsSpaces) {
  {
    // The title is stored directly, so its control characters need not pass through a shell
    // command. The block closes the store before the separate program opens the same library.
    FakeClock clock(parseIso("2026-01-01T00:00:00.000Z"));
    NullEventSink events;
    StoreContext store(dir / "data", clock, SecureRandom::instance(), events);
    store.manuscript().createStory("Red\x1B[31m bell\x07\ttab\nline");
  }
  Result listing = cli("list");
  ASSERT_EQ(listing.status, 0) << listing.err;
  // Cutting at the first tab drops the unpredictable id. Each control character becomes one space,
  // so the bell and the tab after "bell" leave two. A tab or newline printed as it is would break
  // the form of one story per line, with a tab between id and title.
  EXPECT_EQ(listing.out.substr(listing.out.find('\t')), "\tRed [31m bell  tab line\n");
}

TEST_F(CliTest, ExportsEveryFormatWithTheStoredPreferences) {
  ASSERT_EQ(cli("generate --words 2000").status, 0);
  {
    // Sets the author name in the library itself, since the export commands below do not pass it;
    // the program has to read it from the stored settings.
    FakeClock clock(parseIso("2026-01-01T00:00:00.000Z"));
    NullEventSink events;
    StoreContext store(dir / "data", clock, SecureRandom::instance(), events);
    store.settings().load();
    store.settings().update(Json{{"author_name", "Ada Quill"}});
  }
  std::string id = storyIds().at(0);
  for (const char* format : {"txt", "docx", "manuscript", "pdf", "epub"}) {
    SCOPED_TRACE(format);
    // The format id serves as the file extension, so the "manuscript" output does not overwrite
    // the "docx" one, though both are Word documents.
    std::string out = (dir / (std::string("story.") + format)).string();
    Result r = cli("export " + id + " " + format + " '" + out + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(std::filesystem::file_size(out), 100u);
  }
  EXPECT_EQ(readFile((dir / "story.txt").string()).rfind("Sample Story 1\n==============\n", 0),
            0u);
  // Both Word files carry the stored author name but in different places: the plain one in its
  // footer, the manuscript in the body of the document.
  EXPECT_NE(ZipReader(readFile((dir / "story.docx").string()))
                .read("word/footer1.xml")
                ->find("Ada Quill"),
            std::string::npos);
  EXPECT_NE(ZipReader(readFile((dir / "story.manuscript").string()))
                .read("word/document.xml")
                ->find("Ada Quill"),
            std::string::npos);
  EXPECT_EQ(readFile((dir / "story.pdf").string()).substr(0, 5), "%PDF-");
}

TEST_F(CliTest, BackupAndRestoreIntoAnotherLibrary) {
  ASSERT_EQ(cli("generate --words 2500 --stories 2").status, 0);
  std::string archive = (dir / "backup.zip").string();
  ASSERT_EQ(cli("backup '" + archive + "'").status, 0);
  Result r = cli("restore '" + archive + "'", dir / "other");
  EXPECT_EQ(r.status, 0) << r.err;
  std::regex sentence("Restored 2 stories, [0-9]+ chapters and [0-9]+ scenes\\.\n");
  EXPECT_TRUE(std::regex_match(r.out, sentence)) << r.out;
  // The listings hold ids as well as titles, so equal text means the restore kept the ids and did
  // not make new ones.
  EXPECT_EQ(cli("list", dir / "other").out, cli("list").out);
}

TEST_F(CliTest, ErrorsGoToStandardErrorWithAFailingStatus) {
  std::string notZip = (dir / "notes.txt").string();
  std::ofstream(notZip) << "just text";
  // Status 2 means the command line itself was wrong, and status 1 that a well-formed command
  // failed while running. errorStart is compared only with the beginning of the error text, so
  // usage help or system wording may follow it.
  struct Case {
    const char* name;
    std::string args;
    int status;
    std::string errorStart;
  } cases[] = {
      {"no command", "", 2, "velnor-cli: no command given\n\nUsage: "},
      {"unknown command", "frobnicate", 2, "velnor-cli: unknown command \"frobnicate\""},
      {"unknown format", "export abc rtf out.rtf", 2, "velnor-cli: unknown format \"rtf\""},
      {"missing arguments", "export abc", 2, "velnor-cli: expected: export STORY_ID FORMAT OUT"},
      {"unknown story", "export abc txt '" + (dir / "x.txt").string() + "'", 1,
       "velnor-cli: Story not found: abc\n"},
      {"restore of a file that is not an archive", "restore '" + notZip + "'", 1,
       "velnor-cli: The file is not a ZIP archive.\n"},
      {"restore of a missing file", "restore '" + (dir / "absent.zip").string() + "'", 1,
       "velnor-cli: "},
      {"generate without words", "generate --stories 2", 2, "velnor-cli: generate needs --words N"},
      {"generate with a bad number", "generate --words many", 2,
       "velnor-cli: --words needs a whole number above zero, not \"many\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = cli(c.args);
    EXPECT_EQ(r.status, c.status);
    // Standard output stays empty on failure, so a script reading it never takes an error for a
    // result.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, c.errorStart.size()), c.errorStart) << r.err;
  }
  // An export of an unknown story must not leave an empty or partial file at the output path.
  EXPECT_FALSE(std::filesystem::exists(dir / "x.txt"));
}

TEST_F(CliTest, ImportAddsAManuscriptAsANewStoryAndRefusesBadFiles) {
  std::string md = (dir / "The Draft.md").string(), locked = (dir / "locked.docx").string();
  std::ofstream(md) << "# One\n\n## Arrival\n\nThree words here.\n\n# Two\n\nAnd two.\n";
  // The explicit lengths matter because the second text holds zero bytes: without the 32, the
  // string would end after its first letter.
  std::ofstream(locked) << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)
                        << std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
  Result bad = cli("import '" + locked + "'");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "velnor-cli: This document is password-protected.\n");
  // A refused import must not leave a half-made story behind.
  EXPECT_EQ(cli("list").out, "");

  Result r = cli("import '" + md + "' --title 'Given Title'");
  ASSERT_EQ(r.status, 0) << r.err;
  // Headings are not counted as words: "Three words here" gives 3 and "And two" gives 2, together
  // 5.
  EXPECT_EQ(r.out, "Imported 1 story: 2 chapters, 2 scenes, 5 words.\n");
  EXPECT_NE(cli("list").out.find("\tGiven Title\n"), std::string::npos);
  EXPECT_EQ(cli("import").status, 2);
}

TEST_F(CliTest, ExportTakesChosenChaptersByTheirNumbersInExportOrder) {
  std::string md = (dir / "Three.md").string();
  std::ofstream(md) << "# One\n\nFirst.\n\n# Two\n\nSecond.\n\n# Three\n\nThird.\n";
  ASSERT_EQ(cli("import '" + md + "'").status, 0);
  std::string id = storyIds().at(0), out = (dir / "picked.txt").string();

  // The numbers are given as 3,1 but the text below has One before Three: the option picks
  // chapters and does not reorder them.
  Result r = cli("export " + id + " txt '" + out + "' --chapters 3,1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      readFile(out),
      "Three\n=====\n\n\nOne\n---\n\nFirst.\n\n* * *\n\n\nThree\n-----\n\nThird.\n\n* * *\n\n");
  // Writes to the same path as before, so the missing "First." also shows that the old file was
  // replaced, not added to.
  ASSERT_EQ(cli("export " + id + " txt '" + out + "' --chapters 2-3").status, 0);
  EXPECT_EQ(readFile(out).find("First."), std::string::npos);
  EXPECT_NE(readFile(out).find("Second.\n\n* * *\n\n\nThree\n"), std::string::npos);

  // args is appended right after the quoted output path, so each entry begins with a space. A
  // chapter list or profile name that cannot be used fails with 1, while an option without its
  // value or an unknown option fails with 2.
  struct Case {
    const char* args;
    int status;
    std::string error;
  } refused[] = {
      {" --chapters 4", 1, "velnor-cli: There is no chapter 4: the story has 3 chapters\n"},
      {" --chapters 0-2", 1, "velnor-cli: There is no chapter 0: the story has 3 chapters\n"},
      {" --chapters 1,x", 1,
       "velnor-cli: Chapters must be numbers or ranges joined by commas, such as 1-3,5; not "
       "\"1,x\"\n"},
      {" --chapters 3-1", 1, "velnor-cli: The range 3-1 runs backwards; write 1-3\n"},
      {" --profile Nope", 1, "velnor-cli: No saved export settings named \"Nope\"\n"},
      {" --chapters", 2, "velnor-cli: --chapters needs a value\n\nUsage: "},
      {" --pages 2", 2, "velnor-cli: unknown option \"--pages\" for export\n\nUsage: "},
  };
  // The refused commands share this one path, so a single check after the loop shows that none of
  // them wrote a file.
  std::string fresh = (dir / "refused.txt").string();
  for (const Case& c : refused) {
    SCOPED_TRACE(c.args);
    Result bad = cli("export " + id + " txt '" + fresh + "'" + c.args);
    EXPECT_EQ(bad.status, c.status);
    EXPECT_EQ(bad.err.substr(0, c.error.size()), c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(CliTest, ExportWithAProfileUsesThatSavedSetAndLeavesTheCurrentSettings) {
  ASSERT_EQ(cli("generate --words 2000").status, 0);
  // Starts from the default settings and turns off one flag, so the missing author name can be
  // traced to the profile alone.
  Json noAuthor = exportSettingsToJson(ExportSettings{});
  noAuthor["footer"]["showAuthorName"] = false;
  {
    FakeClock clock(parseIso("2026-01-01T00:00:00.000Z"));
    NullEventSink events;
    StoreContext store(dir / "data", clock, SecureRandom::instance(), events);
    store.settings().load();
    store.settings().update(
        Json{{"author_name", "Ada Quill"},
             {"export_profiles", Json::array({{{"name", "No name"}, {"settings", noAuthor}}})}});
  }
  std::string id = storyIds().at(0);
  std::string plain = (dir / "plain.docx").string(), profiled = (dir / "profiled.docx").string();
  // The order matters: the export with the profile runs first, so if it had replaced the current
  // settings, the plain export after it would lack the author name too.
  ASSERT_EQ(cli("export " + id + " docx '" + profiled + "' --profile 'No name'").status, 0);
  ASSERT_EQ(cli("export " + id + " docx '" + plain + "'").status, 0);
  EXPECT_EQ(ZipReader(readFile(profiled)).read("word/footer1.xml")->find("Ada Quill"),
            std::string::npos);
  EXPECT_NE(ZipReader(readFile(plain)).read("word/footer1.xml")->find("Ada Quill"),
            std::string::npos);
}

TEST_F(CliTest, ExportAcceptsTheMarkdownAndOpenDocumentFormats) {
  ASSERT_EQ(cli("generate --words 500").status, 0);
  std::string id = storyIds().at(0);
  for (const char* format : {"md", "odt"}) {
    SCOPED_TRACE(format);
    Result r = cli("export " + id + " " + format + " '" + (dir / "story").string() + "." + format +
                   "' --chapters 1");
    // Past the argument check: the writer ran (and may say it is not there yet).
    EXPECT_NE(r.status, 2) << r.err;
    EXPECT_EQ(r.err.find("unknown format"), std::string::npos) << r.err;
  }
  // The refusal lists the format ids the user may type, so adding a format means changing this
  // text as well.
  EXPECT_NE(cli("export " + id + " rtf out.rtf")
                .err.find("(use txt, docx, manuscript, pdf, book, epub, md or odt)"),
            std::string::npos);
}

TEST_F(CliTest, ExportWritesThePrintBook) {
  ASSERT_EQ(cli("generate --words 500").status, 0);
  std::string id = storyIds().at(0);
  std::string out = (dir / "story - Print.pdf").string();
  Result r = cli("export " + id + " book '" + out + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  // PDF measures pages in points, 72 to the inch, so 6 inches are 432 and 9 inches are 648. The
  // searches below read the raw file, so they work only while these entries are written
  // uncompressed.
  std::string pdf = readFile(out);
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  // A 6 × 9 in page box and an embedded face.
  EXPECT_NE(pdf.find("/MediaBox [0 0 432 648]"), std::string::npos);
  // FontFile2 is the PDF key for an embedded TrueType font program.
  EXPECT_NE(pdf.find("/FontFile2"), std::string::npos);
}

}  // namespace
}  // namespace velnor
