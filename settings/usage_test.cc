#include "settings/usage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

const std::string kCallLines =
    "Correct Usage:  VESK filename [options]\n"
    "           or:  VESK /f:logfilename [options]\n";

TEST(UsagePieces, CutsAtWidthAndDropsTrailingControls) {
  const std::string a80(80, 'a');
  const std::string b100(100, 'b');
  const std::string c81(81, 'c');
  struct Case {
    std::string line;
    size_t width;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"hello\n", 80, {"hello"}},
      {"\n", 80, {""}},
      {std::string(79, 'a') + "\n", 80, {std::string(79, 'a')}},
      // A line that fills the width leaves its line end as an empty piece.
      {a80 + "\n", 80, {a80, ""}},
      {b100 + "\n", 80, {b100.substr(0, 80), b100.substr(0, 20)}},
      {c81 + "\n", 81, {c81, ""}},
      {"abcdefghij\n", 4, {"abcd", "efgh", "ij"}},
      {"last line without end", 80, {"last line without end"}},
      // Trailing tabs and control bytes go, trailing blanks stay.
      {"tabs\t\t\n", 80, {"tabs"}},
      {"blanks  \n", 80, {"blanks  "}},
      {"x \t\x7f\x01\x1b\n", 80, {"x "}},
      {"\t\t\n", 80, {""}},
      // Controls inside the text and bytes above 127 are text.
      {"a\x02z\n", 80, {"a\x02z"}},
      {"caf\xe9\xff\n", 80, {"caf\xe9\xff"}},
      // A piece cut in the middle of the text loses its trailing tab too.
      {"abc\tdef\n", 4, {"abc", "def"}},
      // A zero byte ends the text of its piece; the next piece is whole.
      {std::string("ab\0cd", 5) + "efgh\n", 5, {"ab", "efgh"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(usage_pieces(c.line, c.width), c.pieces) << "line [" << c.line << "]";
  }
}

// Pieces counted before the next prompt, or -1 when none comes within a long run.
int pieces_to_prompt(UsagePager& pager) {
  for (int shown = 1; shown <= 100000; ++shown) {
    if (count_usage_piece(pager)) return shown;
  }
  return -1;
}

TEST(UsagePager, PagesFillTheScreen) {
  struct Case {
    int rows;
    int cursor_row;
    int first_page;
    int later_pages;
  };
  const Case cases[] = {
      {25, 10, 13, 23},
      {25, 0, 23, 23},
      {25, 22, 1, 23},
      // At or beyond rows - 2 the count starts at 2.
      {25, 23, 21, 23},
      {25, 24, 21, 23},
      {50, 3, 45, 48},
      {3, 0, 1, 1},
  };
  for (const Case& c : cases) {
    UsagePager pager = start_usage_pager(c.rows, c.cursor_row);
    EXPECT_EQ(pieces_to_prompt(pager), c.first_page) << c.rows << " rows, cursor " << c.cursor_row;
    EXPECT_EQ(pieces_to_prompt(pager), c.later_pages) << c.rows << " rows, cursor " << c.cursor_row;
    EXPECT_EQ(pieces_to_prompt(pager), c.later_pages) << c.rows << " rows, cursor " << c.cursor_row;
  }
}

TEST(UsagePager, TinyScreensNeverPrompt) {
  for (int rows : {2, 1, 0, -5}) {
    for (int cursor : {0, 1, 5}) {
      UsagePager pager = start_usage_pager(rows, cursor);
      EXPECT_EQ(pieces_to_prompt(pager), -1) << rows << " rows, cursor " << cursor;
    }
  }
}

// In a child process: standard input holds |keys|; the answers of |prompts|
// prompts go to standard error, "y" to go on and "n" to stop.
void answer_prompts(const std::string& keys, int prompts) {
  const fs::path scratch = make_scratch_directory("vesk-prompt-keys-");
  if (scratch.empty()) std::_Exit(98);
  const fs::path path = scratch / "keys";
  std::ofstream(path, std::ios::binary) << keys;
  if (std::freopen(path.string().c_str(), "r", stdin) == nullptr) std::_Exit(99);
  remove_scratch_directory(scratch);
  std::string answers;
  for (int i = 0; i < prompts; ++i) answers += wait_for_next_page() ? 'y' : 'n';
  std::fprintf(stderr, "[%s]", answers.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(UsagePromptDeathTest, AnExtendedKeyIsTakenWhole) {
  struct Case {
    std::string keys;
    int prompts;
    const char* answers;
  } cases[] = {
      // Page Down arrives as 0 and 81; 81 read as a key of its own would be
      // "Q" and end the screen at the next prompt.
      {std::string("\0Q\r", 3), 2, "\\[yy\\]"},
      {std::string("\0Qq", 3), 2, "\\[yn\\]"},
      {"\r", 1, "\\[y\\]"},
      {"x\rQ", 2, "\\[yn\\]"},  // other keys are passed over
      {"", 1, "\\[n\\]"},       // nobody there to answer
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(answer_prompts(c.keys, c.prompts), ::testing::ExitedWithCode(0), c.answers)
        << c.answers;
  }
}

// Output that is not a screen: a scratch current directory, and a PATH that
// names only a second scratch directory.
class ShowUsage : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    const char* path = std::getenv("PATH");
    had_path_ = path != nullptr;
    if (had_path_) old_path_ = path;
    scratch_ = make_scratch_directory("vesk-usage-");
    ASSERT_FALSE(scratch_.empty());
    fs::create_directories(scratch_ / "cwd");
    fs::create_directories(scratch_ / "bin");
    fs::current_path(scratch_ / "cwd");
    setenv("PATH", ("/nonexistent:" + (scratch_ / "bin").string()).c_str(), 1);
  }

  void TearDown() override {
    fs::current_path(old_cwd_);
    if (had_path_) {
      setenv("PATH", old_path_.c_str(), 1);
    } else {
      unsetenv("PATH");
    }
    remove_scratch_directory(scratch_);
  }

  void write_usage(const fs::path& where, const std::string& content) {
    std::ofstream out(where, std::ios::binary);
    out << content;
  }

  std::string run(const std::string& base_name) {
    ::testing::internal::CaptureStdout();
    show_usage(base_name);
    return ::testing::internal::GetCapturedStdout();
  }

  fs::path scratch_;
  fs::path old_cwd_;
  std::string old_path_;
  bool had_path_ = false;
};

TEST_F(ShowUsage, ShowsTheWholeFileFoundAlongPath) {
  const std::string a80(80, 'a');
  const std::string b100(100, 'b');
  write_usage(scratch_ / "bin" / "usgt.usg",
              "First line\r\n"
              "\n" +
                  a80 + "\n" + b100 +
                  "\n"
                  "tabs\t\t\n"
                  "blanks  \n"
                  "no line end");
  const std::string expected = kCallLines +
                               "First line\n"
                               "\n" +
                               a80 + "\n\n" + b100.substr(0, 80) + "\n" + b100.substr(0, 20) +
                               "\n"
                               "tabs\n"
                               "blanks  \n"
                               "no line end\n";
  EXPECT_EQ(run("usgt"), expected);
}

TEST_F(ShowUsage, BaseNameIsCutAtItsFirstDot) {
  write_usage(scratch_ / "bin" / "USGT.USG", "text\n");
  EXPECT_EQ(run("usgt.v1.exe"), kCallLines + "text\n");
}

TEST_F(ShowUsage, CurrentDirectoryComesBeforePath) {
  write_usage(scratch_ / "bin" / "usgt.usg", "from path\n");
  write_usage(scratch_ / "cwd" / "Usgt.Usg", "from here\n");
  EXPECT_EQ(run("usgt"), kCallLines + "from here\n");
}

TEST_F(ShowUsage, LongFileHasNoPromptsOffScreen) {
  std::string content;
  std::string expected = kCallLines;
  for (int i = 0; i < 200; ++i) {
    content += "line " + std::to_string(i) + "\n";
    expected += "line " + std::to_string(i) + "\n";
  }
  write_usage(scratch_ / "bin" / "usgt.usg", content);
  EXPECT_EQ(run("usgt"), expected);
}

TEST_F(ShowUsage, EmptyFileShowsOnlyTheCallLines) {
  write_usage(scratch_ / "bin" / "usgt.usg", "");
  EXPECT_EQ(run("usgt"), kCallLines);
}

TEST_F(ShowUsage, MissingFileNamesVeskUsgWhateverTheBaseName) {
  write_usage(scratch_ / "bin" / "other.usg", "not this one\n");
  EXPECT_EQ(run("laser"), "\nError loading VESK.USG, Usage file.\n");
}

TEST_F(ShowUsage, UnreadableFileIsAnError) {
  // A directory of that name is found but cannot be read as a file.
  fs::create_directories(scratch_ / "bin" / "usgt.usg");
  EXPECT_EQ(run("usgt"), "\nError loading VESK.USG, Usage file.\n");
}

}  // namespace
