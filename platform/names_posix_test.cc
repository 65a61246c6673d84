/*
 * Checks case-blind name resolution, the search along PATH, the wildcard search and the packing of
 * file times against real files in a scratch directory, mostly through tables of input and
 * expected answer. Relative names work because the scratch directory is the current one, and root_
 * is its absolute path. The code under test reads process-wide state: PATH, TZ and the directory
 * indexes, which outlive a single test. The fixture for PATH and the guard for TZ therefore save
 * the old value first and put it back at the end. Files that differ only in case stand side by
 * side, so the tests need a case-sensitive file system.
 */
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/platform.h"
#include "test_support/scratch_test.h"

namespace {

// Sets the time zone for one test and puts the one before back afterwards.
class ZoneGuard {
 public:
  // Copies the value instead of keeping the pointer, since a later setenv may overwrite or move
  // what getenv returned.
  ZoneGuard() {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) old_tz_ = tz;
  }
  // A TZ that was unset is unset again, not set to an empty string, which the C library does not
  // treat the same way.
  ~ZoneGuard() {
    if (had_tz_) {
      setenv("TZ", old_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // localtime_r need not look at TZ by itself, so the restored zone takes effect for certain
    // only after tzset.
    tzset();
  }
  // Saves nothing itself: a ZoneGuard must already be alive in the test, or the zone leaks into
  // the tests after it. It may be called several times under one guard, which still restores the
  // zone from before the first call.
  static void use(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  bool had_tz_ = false;
  std::string old_tz_;
};

// ---------------------------------------------------------------------------
// resolve_name

class ResolveNameTest : public InScratchTest {
 protected:
  // The base part runs first, because the files below go into the scratch directory it prepares.
  // "abc", "Abc" and "ABC" are three separate files, while "mIxEd" has no other variant.
  void SetUp() override {
    InScratchTest::SetUp();
    make_dir("Dir/Sub");
    write("Dir/Sub/File.txt", "x");
    write("abc", "exact");
    write("Abc", "capital");
    write("ABC", "upper");
    write("mIxEd", "one");
  }
};

// The names find_files gives for |pattern|, blank-separated.
std::string names_found(const std::string& pattern) {
  // The order is that of find_files, byte by byte, so an expected string with upper case first
  // does not depend on the order readdir gives.
  std::string names;
  for (const FoundFile& file : find_files(pattern)) names += (names.empty() ? "" : " ") + file.name;
  return names;
}

// An existing name is returned before any case-blind look-up, so the other two variants do not
// matter.
TEST_F(ResolveNameTest, ExactNameWinsOverCaseVariants) {
  EXPECT_EQ(resolve_name("abc"), "abc");
  EXPECT_EQ(resolve_name("Abc"), "Abc");
  EXPECT_EQ(resolve_name("ABC"), "ABC");
}

TEST_F(ResolveNameTest, FirstNameInByteOrderWhenNoExactName) {
  // "ABC" < "Abc" < "abc" byte by byte. The first look-up scans the
  // directory, the later ones read it into its index: both give the same.
  EXPECT_EQ(resolve_name("aBc"), "ABC");
  EXPECT_EQ(resolve_name("abC"), "ABC");
  EXPECT_EQ(resolve_name("MIXED"), "mIxEd");
  EXPECT_EQ(resolve_name("mixed"), "mIxEd");
}

TEST_F(ResolveNameTest, ResolvesEveryComponent) {
  struct Case {
    std::string typed;
    std::string resolved;
  };
  // Empty components, "." and ".." are stepped over without a look-up, which is why
  // "./dir//SUB/./file.txt" keeps its double slash and its dots. With a trailing slash, as in
  // "dir/sub/", the loop ends without having confirmed the last component, and the finished
  // "Dir/Sub/" is checked once more as a whole.
  const Case cases[] = {
      {"dir/sub/file.TXT", "Dir/Sub/File.txt"},
      {"DIR/SUB", "Dir/Sub"},
      {"dir/sub/", "Dir/Sub/"},
      {"./dir//SUB/./file.txt", "./Dir//Sub/./File.txt"},
      {"dir/../DIR/sub/file.txt", "Dir/../Dir/Sub/File.txt"},
      {"Dir/sub/FILE.TXT", "Dir/Sub/File.txt"},
      {"Dir/Sub/File.txt", "Dir/Sub/File.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_name(c.typed), c.resolved) << c.typed;
}

TEST_F(ResolveNameTest, AbsolutePathKeepsItsExactDirectoryPart) {
  // "/DIR/sub" does not exist as given, so the walk starts at the front of the path; the
  // components of root_ exist as they stand and are kept, and only the three after it are
  // replaced.
  EXPECT_EQ(resolve_name(root_ + "/DIR/sub/file.txt"), root_ + "/Dir/Sub/File.txt");
}

// Directories are read once and kept, yet a name that comes later in the
// same run is found: a changed directory is read again.
TEST_F(ResolveNameTest, LaterNamesAreFound) {
  make_dir("d");
  // This miss only scans "d" for one name and leaves a record without entries; the wildcard search
  // after it reads the entries into the index.
  EXPECT_EQ(resolve_name("d/LATE.TXT"), "");
  EXPECT_EQ(names_found("d/*.txt"), "");
  write("d/late.txt", "x");
  // "d" was changed a moment ago, so its index does not count as settled and is read again, even
  // if the new file left the modification time as it was.
  EXPECT_EQ(resolve_name("d/LATE.TXT"), "d/late.txt");
  EXPECT_EQ(names_found("d/*.txt"), "late.txt");
  write("d/Late.txt", "x");
  EXPECT_EQ(resolve_name("d/LATE.TXT"), "d/Late.txt");
  // Without a wildcard the pattern finds all case variants, not just the first as resolve_name
  // does; "L" sorts before "l".
  EXPECT_EQ(names_found("d/late.TXT"), "Late.txt late.txt");
  EXPECT_EQ(resolve_name("d/123"), "");  // no letter: no case variant
}

TEST_F(ResolveNameTest, MissingNamesResolveToNothing) {
  EXPECT_EQ(resolve_name(""), "");
  EXPECT_EQ(resolve_name("nothing"), "");
  EXPECT_EQ(resolve_name("dir/nothing/file.txt"), "");
  // "file.txt" resolves to an ordinary file, which cannot be searched for "x", so the whole path
  // fails rather than giving its existing front part.
  EXPECT_EQ(resolve_name("dir/sub/file.txt/x"), "");
  EXPECT_EQ(resolve_name("ab"), "");
}

// ---------------------------------------------------------------------------
// find_on_path

class FindOnPathTest : public InScratchTest {
 protected:
  void SetUp() override {
    InScratchTest::SetUp();
    const char* path = std::getenv("PATH");
    had_path_ = path != nullptr;
    if (had_path_) old_path_ = path;
    make_dir("first");
    make_dir("second");
  }
  // Runs after a failed assertion too, so a changed PATH does not reach the next test.
  void TearDown() override {
    if (had_path_) {
      setenv("PATH", old_path_.c_str(), 1);
    } else {
      unsetenv("PATH");
    }
    InScratchTest::TearDown();
  }
  bool had_path_ = false;
  std::string old_path_;
};

TEST_F(FindOnPathTest, CurrentDirectoryComesFirst) {
  write("Vesk.cfg", "here");
  write("first/VESK.CFG", "there");
  setenv("PATH", (root_ + "/first").c_str(), 1);
  // The case variant here beats the exact name in "first", because the current directory is
  // searched in full before PATH is read.
  EXPECT_EQ(find_on_path("VESK.CFG"), "Vesk.cfg");
}

TEST_F(FindOnPathTest, PathEntriesInOrderPassingOverEmptyOnes) {
  write("first/vesk.usg", "1");
  write("second/VESK.USG", "2");
  // Empty entries are skipped and do not stand for the current directory. The slash that ends
  // "second/" is not doubled in the result. The order of the entries decides, not the form of the
  // name: "second" holds the upper-cased form and "first" the lower-cased one, and each wins when
  // it is named first.
  setenv("PATH", ("::" + root_ + "/nowhere::" + root_ + "/second/:" + root_ + "/first:").c_str(),
         1);
  EXPECT_EQ(find_on_path("Vesk.Usg"), root_ + "/second/VESK.USG");
  setenv("PATH", (root_ + "/first:" + root_ + "/second").c_str(), 1);
  EXPECT_EQ(find_on_path("Vesk.Usg"), root_ + "/first/vesk.usg");
}

TEST_F(FindOnPathTest, RelativeEntryAndDirectoriesOfTheNameSkipped) {
  make_dir("first/tool.def");  // a directory is no file to open
  write("second/tool.def", "def");
  // Relative entries give relative results. The directory "tool.def" exists under the lower-cased
  // name but is passed over, and the search goes on to "second".
  setenv("PATH", "first:second", 1);
  EXPECT_EQ(find_on_path("TOOL.DEF"), "second/tool.def");
}

// A directory of PATH is asked for the name as given, upper-cased and
// lower-cased, in that order; the current directory takes the name in any
// case, the first in byte order when several fit.
TEST_F(FindOnPathTest, PathDirectoriesTakeTheNameAsGivenUpperOrLowerCased) {
  struct {
    std::vector<std::string> files;  // in "first", and then in the current directory
    std::string name;                // looked for
    std::string on_path;             // found in "first"; empty: none
    std::string here;                // found in the current directory
  } const cases[] = {
      {{"Vesk.Cfg"}, "Vesk.Cfg", "Vesk.Cfg", "Vesk.Cfg"},
      {{"VESK.CFG"}, "vesk.Cfg", "VESK.CFG", "VESK.CFG"},
      {{"vesk.cfg"}, "VESK.Cfg", "vesk.cfg", "vesk.cfg"},
      {{"Vesk.Cfg"}, "VESK.CFG", "", "Vesk.Cfg"},
      {{"Vesk.Cfg"}, "vesk.cfg", "", "Vesk.Cfg"},
      {{"vESK.cFG"}, "Vesk.Cfg", "", "vESK.cFG"},
      {{"VESK.CFG", "Vesk.Cfg", "vesk.cfg"}, "Vesk.Cfg", "Vesk.Cfg", "Vesk.Cfg"},
      {{"VESK.CFG", "vesk.cfg"}, "Vesk.Cfg", "VESK.CFG", "VESK.CFG"},
      {{"vesk.cfg", "VESK.CFG"}, "vESK.cfg", "VESK.CFG", "VESK.CFG"},
      {{"vesk.cfg", "vESK.cFG"}, "Vesk.Cfg", "vesk.cfg", "vESK.cFG"},
  };
  setenv("PATH", (root_ + "/first").c_str(), 1);
  // Each case uses the same files twice, first in "first" and then moved to the current directory.
  // In the last case PATH tries "Vesk.Cfg", "VESK.CFG" and "vesk.cfg" and finds the third, while
  // the current directory gives "vESK.cFG", since "E" sorts before "e".
  for (const auto& c : cases) {
    for (const std::string& file : c.files) write("first/" + file, "x");
    EXPECT_EQ(find_on_path(c.name), c.on_path.empty() ? "" : root_ + "/first/" + c.on_path)
        << c.name << " on PATH";
    for (const std::string& file : c.files) {
      std::filesystem::rename(root_ + "/first/" + file, root_ + "/" + file);
    }
    EXPECT_EQ(find_on_path(c.name), c.here) << c.name << " here";
    // A file left here would be found before PATH in the next case and hide its answer.
    for (const std::string& file : c.files) std::filesystem::remove(root_ + "/" + file);
  }
}

// An entry of PATH that does not exist as given is passed over, even when a
// directory differs from it only in case.
TEST_F(FindOnPathTest, PathEntryMissingAsGivenIsPassedOver) {
  write("first/vesk.cfg", "1");
  write("second/VESK.CFG", "2");
  setenv("PATH", (root_ + "/FIRST:" + root_ + "/second").c_str(), 1);
  EXPECT_EQ(find_on_path("Vesk.Cfg"), root_ + "/second/VESK.CFG");
  setenv("PATH", (root_ + "/First").c_str(), 1);
  // After PATH the search still asks the data directory, so an empty result also needs the name to
  // be absent there.
  EXPECT_EQ(find_on_path("Vesk.Cfg"), "");
}

// A directory named again, or under another name, is passed over; the
// directories after it are still searched.
TEST_F(FindOnPathTest, EachDirectoryOnceUnderAnyName) {
  write("second/twice.cfg", "2");
  std::filesystem::create_directory_symlink(root_ + "/first", root_ + "/alias");
  // Directories are told apart by device and inode, and stat follows the link, so all four
  // spellings of "first" count as one visit.
  setenv("PATH",
         ("first:" + root_ + "/first:" + root_ + "/alias:first/:" + root_ + "/second").c_str(), 1);
  EXPECT_EQ(find_on_path("TWICE.CFG"), root_ + "/second/twice.cfg");
  write("first/twice.cfg", "1");
  // The result carries the spelling of the entry that came first, here the relative one.
  EXPECT_EQ(find_on_path("TWICE.CFG"), "first/twice.cfg");
}

TEST_F(FindOnPathTest, NothingFound) {
  setenv("PATH", (root_ + "/first").c_str(), 1);
  EXPECT_EQ(find_on_path("missing.cfg"), "");
  // A PATH that is not set counts as an empty list.
  unsetenv("PATH");
  EXPECT_EQ(find_on_path("missing.cfg"), "");
  EXPECT_EQ(find_on_path(""), "");
}

// ---------------------------------------------------------------------------
// find_files

std::string names_of(const std::vector<FoundFile>& files) {
  std::string joined;
  for (const FoundFile& file : files) joined += (joined.empty() ? "" : " ") + file.name;
  return joined;
}

class FindFilesTest : public InScratchTest {
 protected:
  void SetUp() override {
    InScratchTest::SetUp();
    // Each file holds its own name as content, so its size is the length of the name: 3 for "a.c".
    for (const char* name : {"a", "a.", "a.c", "B.C", "ab.c", "abc", "Makefile", "x.tar.gz",
                             "readme", ".hidden", ".profile.c"}) {
      write(name, name);
    }
    // Matches "*.c" by name, yet must not turn up, being a directory.
    make_dir("dir.c");
  }
};

TEST_F(FindFilesTest, WildcardTable) {
  struct Case {
    std::string pattern;
    std::string found;
  };
  // A pattern ending in ".*" also takes names without a dot, so "abc.*" finds "abc", while "*."
  // takes only a name that really ends in a dot. Names that start with a dot are dropped before
  // the pattern is tried, so even ".hidden" spelt out finds nothing.
  const Case cases[] = {
      {"*.*", "B.C Makefile a a. a.c ab.c abc readme x.tar.gz"},
      {"*", "B.C Makefile a a. a.c ab.c abc readme x.tar.gz"},
      {"*.c", "B.C a.c ab.c"},
      {"*.C", "B.C a.c ab.c"},
      {"?.c", "B.C a.c"},
      {"?", "a"},
      {"??", "a."},
      {"a*", "a a. a.c ab.c abc"},
      {"a.*", "a a. a.c"},
      {"abc.*", "abc"},
      {"README.*", "readme"},
      {"*.", "a."},
      {"*.gz", "x.tar.gz"},
      {"x*z", "x.tar.gz"},
      {"*.t*", "x.tar.gz"},
      {"*.c*", "B.C a.c ab.c"},
      {"*b*", "B.C ab.c abc"},
      {"MAKEFILE", "Makefile"},
      {"makefile.*", "Makefile"},
      {"ab?", "abc"},
      {"a?c", "a.c abc"},
      {"**c", "B.C a.c ab.c abc"},
      {".*", ""},
      {".hidden", ""},
      {"nothing*", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(names_of(find_files(c.pattern)), c.found) << c.pattern;
}

TEST_F(FindFilesTest, OnlyOrdinaryFilesAndLinksToThem) {
  // The search judges what a link leads to: "link.c" reaches an ordinary file and stays,
  // "dangling.c" reaches nothing, and "dirlink.c" and the pipe are not ordinary files.
  ASSERT_EQ(symlink("a.c", "link.c"), 0);
  ASSERT_EQ(symlink("missing.c", "dangling.c"), 0);
  ASSERT_EQ(symlink("dir.c", "dirlink.c"), 0);
  ASSERT_EQ(mkfifo("pipe.c", 0600), 0);
  std::vector<FoundFile> found = find_files("*.c");
  EXPECT_EQ(names_of(found), "B.C a.c ab.c link.c");
  // Stops the test here on a wrong count, since found[3] below would otherwise read past the end.
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[3].size, 3u);  // the size of the file linked to
}

TEST_F(FindFilesTest, NamesWithControlBytesAreNeverFound) {
  make_dir("n");
  // Control bytes are those below 32 and 127. The two bytes of the accented letter are above 127,
  // so that name is found.
  for (const std::string name : {"evil\nreport.c", "\x1b[31mred.c", "del\x7f.c", "tab\t.c",
                                 "cr\r.c", "\x01.c", "plain.c", "caf\xc3\xa9.c", "~ok.c"}) {
    write("n/" + name, "x");
  }
  EXPECT_EQ(names_of(find_files("n/*")), "caf\xc3\xa9.c plain.c ~ok.c");
  // Both this pattern and the next fit a name by its letters alone, "evil\nreport.c" and "\x01.c",
  // so an empty result shows that the control byte excludes it.
  EXPECT_EQ(names_of(find_files("n/*report.c")), "");
  EXPECT_EQ(names_of(find_files("n/?.c")), "");
}

TEST_F(FindFilesTest, SortedByteByByte) {
  make_dir("s");
  // Digits come before capitals, then "_", then small letters. "10" precedes "9" because bytes are
  // compared, not numbers, and "a" precedes "a~" as its prefix.
  for (const char* name : {"b", "_", "Z", "10", "9", "B", "a~", "a"})
    write(std::string("s/") + name, "");
  EXPECT_EQ(names_of(find_files("s/*")), "10 9 B Z _ a a~ b");
}

TEST_F(FindFilesTest, DirectoryPartResolvedCaseBlind) {
  make_dir("Src/Lib");
  write("Src/Lib/Main.C", "int main;\n");
  std::vector<FoundFile> found = find_files("src/LIB/*.c");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Main.C");
  EXPECT_EQ(found[0].path, "Src/Lib/Main.C");
  EXPECT_EQ(found[0].size, 10u);

  found = find_files(root_ + "/SRC/lib/main.c");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, root_ + "/Src/Lib/Main.C");

  EXPECT_TRUE(find_files("nosuch/*.*").empty());
  // "a.c" is a file, so "a.c/" with its slash does not exist and the directory part resolves to
  // nothing.
  EXPECT_TRUE(find_files("a.c/*").empty());
}

TEST_F(FindFilesTest, DateAndTimeWordsFromModificationTime) {
  // The packed words hold local time, so the zone is fixed to make the expected numbers hold on
  // any machine.
  ZoneGuard zone;
  ZoneGuard::use("UTC0");
  // 2001-09-09 01:46:41 UTC; the odd second rounds down.
  timeval times[2] = {{1000000001, 0}, {1000000001, 0}};
  ASSERT_EQ(utimes("abc", times), 0);
  std::vector<FoundFile> found = find_files("abc");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].date_word, (21 << 9) | (9 << 5) | 9);
  EXPECT_EQ(found[0].time_word, (1 << 11) | (46 << 5) | 20);
}

// ---------------------------------------------------------------------------
// pack_file_time

constexpr uint16_t date_word(int year, int month, int day) {
  // Builds the expected DOS date word: years from 1980 in the top seven bits, then four bits of
  // month and five of day. Seven bits reach 1980 + 127 = 2107. The parts are not checked, so a
  // year outside that range gives a wrong word.
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// Seconds are stored in steps of two to fit five bits: 13:45:59 keeps 59 / 2 = 29, which reads
// back as 58.
constexpr uint16_t time_word(int hour, int minute, int second) {
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

TEST(PackFileTimeTest, UniversalTimeTable) {
  ZoneGuard zone;
  ZoneGuard::use("UTC0");
  struct Case {
    int64_t seconds;
    uint16_t date;
    uint16_t time;
  };
  // Times outside 1980 to 2107 clamp to the nearest end, date and time together. For INT64_MAX and
  // INT64_MIN the year does not fit in a tm, so localtime_r fails and the sign of the input picks
  // the end.
  const Case cases[] = {
      {315532800, date_word(1980, 1, 1), time_word(0, 0, 0)},        // the first packable second
      {315532803, date_word(1980, 1, 1), time_word(0, 0, 2)},        // odd seconds round down
      {315532799, date_word(1980, 1, 1), time_word(0, 0, 0)},        // before 1980
      {0, date_word(1980, 1, 1), time_word(0, 0, 0)},                // 1970
      {-86400, date_word(1980, 1, 1), time_word(0, 0, 0)},           // before 1970
      {951831959, date_word(2000, 2, 29), time_word(13, 45, 59)},    // a leap day
      {2147483647, date_word(2038, 1, 19), time_word(3, 14, 7)},     // the last 32-bit second
      {2147483648, date_word(2038, 1, 19), time_word(3, 14, 8)},     // and one past it
      {3471292799, date_word(2079, 12, 31), time_word(23, 59, 59)},  // the last two-digit year
      {4354819199, date_word(2107, 12, 31), time_word(23, 59, 59)},  // the last packable second
      {4354819200, date_word(2107, 12, 31), time_word(23, 59, 59)},  // 2108 clamps
      {INT64_MAX, date_word(2107, 12, 31), time_word(23, 59, 59)},
      {INT64_MIN, date_word(1980, 1, 1), time_word(0, 0, 0)},
  };
  for (const Case& c : cases) {
    uint16_t date = 0;
    uint16_t time = 0;
    pack_file_time(c.seconds, date, time);
    EXPECT_EQ(date, c.date) << c.seconds;
    EXPECT_EQ(time, c.time) << c.seconds;
  }
}

TEST(PackFileTimeTest, LocalTimeWithZoneAndDaylightSaving) {
  ZoneGuard zone;
  uint16_t date = 0;
  uint16_t time = 0;
  // In a POSIX zone string the number is what is added to local time to get UTC, so "EST5" lies
  // five hours behind it. The first packable second thus comes 18000 seconds later than in UTC, at
  // 315550800.
  ZoneGuard::use("EST5");
  pack_file_time(315532800, date, time);  // 1979-12-31 19:00 local: before 1980
  EXPECT_EQ(date, date_word(1980, 1, 1));
  EXPECT_EQ(time, time_word(0, 0, 0));
  pack_file_time(315550800, date, time);  // 1980-01-01 00:00 local
  EXPECT_EQ(date, date_word(1980, 1, 1));
  EXPECT_EQ(time, time_word(0, 0, 0));
  // 3661 seconds make 01:01:01, and the odd second rounds down to 0.
  pack_file_time(315550800 + 3661, date, time);
  EXPECT_EQ(time, time_word(1, 1, 0));

  // One hour ahead of UTC, two from the last Sunday of March to the last Sunday of October. The
  // rule is written out in full, so the test needs no time zone database.
  ZoneGuard::use("CET-1CEST,M3.5.0,M10.5.0/3");
  pack_file_time(1625140800, date, time);  // 2021-07-01 12:00 UTC, summer time
  EXPECT_EQ(date, date_word(2021, 7, 1));
  EXPECT_EQ(time, time_word(14, 0, 0));
  pack_file_time(1609502400, date, time);  // 2021-01-01 12:00 UTC, winter time
  EXPECT_EQ(date, date_word(2021, 1, 1));
  EXPECT_EQ(time, time_word(13, 0, 0));
  pack_file_time(1609459199, date, time);  // 2020-12-31 23:59:59 UTC is already 2021 here
  EXPECT_EQ(date, date_word(2021, 1, 1));
  EXPECT_EQ(time, time_word(0, 59, 58));
}

}  // namespace
