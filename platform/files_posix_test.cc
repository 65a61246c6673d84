/*
 * Checks reading text files and replacing files against real files, links, FIFOs and device nodes
 * in a scratch directory. The reading cases write exact bytes, open them and compare each line and
 * the position after it, through whole lines, through pieces, under a lock or from standard input.
 * The replacing cases go through replace_begin, replace_write and then replace_commit or
 * replace_abandon, and look at what the directory holds afterwards: the bytes, the mode, the owner
 * and no stray temporary file. Some cases change process-wide state such as standard input, the
 * umask or a size limit, and put it back before they end.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "test_support/scratch_test.h"
#include "test_support/unwritable.h"

namespace {

// The read-ahead size of TextFile; cases place a line end on each side of it.
constexpr size_t kReadAhead = 64 * 1024;

// One line as read_text_line delivers it: the text keeps its "\n" if the file had one, so a last
// line without a feed can be told from one with it.
struct Line {
  std::string text;
  uint64_t position;  // after this line
};

// Reads a file to its end and checks that the end lasts: a further read must fail again and hand
// back an empty string, not the last line once more.
std::vector<Line> read_lines(const std::string& path) {
  std::vector<Line> lines;
  TextFile file;
  EXPECT_TRUE(open_text_file(path, file).opened) << path;
  // The position is copied in the same step as the text, because the next read moves it on.
  std::string line;
  while (read_text_line(file, line)) lines.push_back({line, file.position});
  EXPECT_TRUE(file.ended);
  EXPECT_FALSE(read_text_line(file, line));
  EXPECT_TRUE(line.empty());
  close_text_file(file);
  return lines;
}

std::vector<std::string> texts_of(const std::vector<Line>& lines) {
  std::vector<std::string> texts;
  for (const Line& line : lines) texts.push_back(line.text);
  return texts;
}

using TextFileTest = InScratchTest;

// Positions count the bytes of the file, not those of the text. In "a\r\nb\n" the first line is
// delivered as two characters, yet the position after it is 3, and after the second 5. A Ctrl-Z is
// not counted: "x\ny\x1azzz\n" ends at 3, the offset of the Ctrl-Z itself.
TEST_F(TextFileTest, LineEndsAndCtrlZ) {
  struct Case {
    std::string content;
    std::vector<std::string> lines;
    std::vector<uint64_t> positions;
  };
  // Contents with a zero byte are built with an explicit length, since a string made from a plain
  // literal would stop at the zero.
  const Case cases[] = {
      {"", {}, {}},
      {"a\r\nb\n", {"a\n", "b\n"}, {3, 5}},
      {"\n\n", {"\n", "\n"}, {1, 2}},
      {"\r\n", {"\n"}, {2}},
      {"a\rb\r\n", {"a\rb\n"}, {5}},            // a lone carriage return stays
      {"a\r\r\n", {"a\r\n"}, {4}},              // only the last one pairs with the feed
      {"a\r", {"a\r"}, {2}},                    // at the end of the file too
      {"\n\r", {"\n", "\r"}, {1, 2}},           // a feed before the return is no pair
      {"last", {"last"}, {4}},                  // the last line needs no feed
      {"x\ny\x1azzz\n", {"x\n", "y"}, {2, 3}},  // Ctrl-Z ends the file
      {"\x1a more\n", {}, {}},
      {"a\r\x1a\n", {"a\r"}, {2}},
      {"a\n\x1a", {"a\n"}, {2}},
      {std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}, {4}},  // zero bytes are text
  };
  for (const Case& c : cases) {
    write("t.txt", c.content);
    std::vector<Line> lines = read_lines("t.txt");
    EXPECT_EQ(texts_of(lines), c.lines) << testing::PrintToString(c.content);
    std::vector<uint64_t> positions;
    for (const Line& line : lines) positions.push_back(line.position);
    EXPECT_EQ(positions, c.positions) << testing::PrintToString(c.content);
  }
}

TEST_F(TextFileTest, PairAndCtrlZAcrossBufferFills) {
  // The four lengths move the pair over the edge of a 65536-byte fill. With 65535 bytes before it,
  // the return is the last byte of the first fill and its feed the first of the second; with 65534
  // both still fit, and with 65536 both come in the second.
  for (size_t before : {kReadAhead - 2, kReadAhead - 1, kReadAhead, kReadAhead + 1}) {
    std::string head(before, 'x');
    // More than enough bytes follow the Ctrl-Z to need another fill, so a reader that forgot the
    // end when it refilled would show up as extra text.
    write("t.txt", head + "\r\nnext\r\nlast\x1a" + std::string(kReadAhead, 'z'));
    std::vector<Line> lines = read_lines("t.txt");
    ASSERT_EQ(lines.size(), 3u) << before;
    EXPECT_EQ(lines[0].text, head + "\n") << before;
    EXPECT_EQ(lines[0].position, before + 2);
    EXPECT_EQ(lines[1].text, "next\n");
    EXPECT_EQ(lines[2].text, "last");
    // The 12 is 2 for the first pair, 6 for "next\r\n" and 4 for "last"; the Ctrl-Z is left out.
    EXPECT_EQ(lines[2].position, before + 12);

    // A lone return at the edge of a fill stays a return.
    write("t.txt", head + "\rx\n");
    EXPECT_EQ(texts_of(read_lines("t.txt")), std::vector<std::string>{head + "\rx\n"}) << before;
  }
}

TEST_F(TextFileTest, LongLinesArriveWhole) {
  // 327803 bytes, more than five fills, and no multiple of the fill size, so the line also ends
  // inside a buffer.
  std::string long_line(5 * kReadAhead + 123, 'q');
  write("t.txt", "short\n" + long_line + "\r\n" + long_line);
  std::vector<Line> lines = read_lines("t.txt");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].text, long_line + "\n");
  EXPECT_EQ(lines[2].text, long_line);
  // 6 bytes for "short\n", two copies of the long line and 2 for the pair between them; the pair
  // counts in full although the text shows a single feed.
  EXPECT_EQ(lines[2].position, 6 + 2 * long_line.size() + 2);
}

// A line longer than the read buffer comes in pieces of at most the
// buffer's size; put together they are the line that read_text_line gives,
// and the position after a line's last piece is the one after the line.
TEST_F(TextFileTest, PiecesOfLinesLongerThanTheBuffer) {
  const std::string contents[] = {"a\r\nb\n",
                                  "a\rb\r\n",
                                  "a\r\r\n",
                                  "a\r",
                                  "\n\r",
                                  "x\ny\x1azzz\n",
                                  "a\r\x1a\n",
                                  "last line, no feed",
                                  "abcdefgh\r\nijklmnop\r\r\nq\rr\n\n\r\n",
                                  std::string("a\0bcdefg\n", 9)};
  for (const std::string& content : contents) {
    write("t.txt", content);
    std::vector<Line> whole = read_lines("t.txt");
    // Small buffers bring every kind of edge into short contents. With 4 bytes, for one, the first
    // four of "a\rb\r\n" end at the second return, and whether it belongs to a pair is known only
    // from the next byte.
    for (size_t size = 2; size <= 7; ++size) {
      SCOPED_TRACE(testing::PrintToString(content) + " buffer " + std::to_string(size));
      TextFile file;
      ASSERT_TRUE(open_text_file("t.txt", file).opened);
      // Set between the open and the first read, so that the whole file passes through the small
      // buffer.
      set_read_buffer_size(file, size);
      std::vector<Line> lines;
      LinePiece piece;
      while (read_line_piece(file, piece)) {
        // The bytes are copied at once, because the same piece is handed to the next call to be
        // filled again.
        std::string line(piece.bytes);
        while (!piece.ends_line) {
          EXPECT_LE(piece.bytes.size(), size);
          EXPECT_TRUE(file.in_line);
          // This has to be an ASSERT: a line that has begun must also end, and if the read failed
          // here with ends_line still false, the loop would go on forever.
          ASSERT_TRUE(read_line_piece(file, piece));
          line += piece.bytes;
        }
        // The feed is reported apart from the bytes, so it is added back here to compare with
        // read_text_line; a last line without a feed gets none.
        if (piece.line_feed) line += "\n";
        lines.push_back({line, file.position});
      }
      EXPECT_EQ(texts_of(lines), texts_of(whole));
      // The loop below indexes both lists by the same number, so their lengths must agree first.
      ASSERT_EQ(lines.size(), whole.size());
      for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].position, whole[i].position);
      close_text_file(file);
    }
  }
}

// The directory and the file name are both matched without regard to case, and opened_path reports
// the spelling found on disk, not the one asked for.
TEST_F(TextFileTest, OpenedCaseBlind) {
  make_dir("Src");
  write("Src/Data.TXT", "one\r\n");
  TextFile file;
  ASSERT_TRUE(open_text_file("src/data.txt", file).opened);
  EXPECT_EQ(file.opened_path, "Src/Data.TXT");
  std::string line;
  EXPECT_TRUE(read_text_line(file, line));
  EXPECT_EQ(line, "one\n");
  close_text_file(file);
  EXPECT_EQ(file.file, nullptr);

  // A file that cannot be opened comes with the system's reason.
  const struct {
    const char* name;
    int error;
  } failures[] = {{"missing.txt", ENOENT}, {"src", EISDIR}, {"", ENOENT}};
  // "src" reaches the directory only through the case-blind match, which is why its reason is
  // EISDIR and not ENOENT. Both ways of opening must give the same reason for the same name.
  for (const auto& failure : failures) {
    OpenResult opened = open_text_file(failure.name, file);
    EXPECT_FALSE(opened.opened) << failure.name;
    EXPECT_EQ(opened.error, failure.error) << failure.name;
    LockedOpenResult locked = open_locked_file(failure.name, file, /*wait=*/false);
    EXPECT_EQ(locked.result, LOCKED_NOT_OPENED) << failure.name;
    EXPECT_EQ(locked.error, failure.error) << failure.name;
  }
}

// A file is known by its device and inode together. The hard link is another name for one inode
// and must match, while two.txt has the same contents but an inode of its own and must not.
TEST_F(TextFileTest, IdentityTellsTheSameFileUnderAnyName) {
  write("one.txt", "1\n");
  write("two.txt", "1\n");
  std::filesystem::create_hard_link("one.txt", "link.txt");
  uint64_t device = 0, inode = 0, other_device = 0, other_inode = 0;
  ASSERT_TRUE(path_identity("one.txt", device, inode));
  TextFile file;
  ASSERT_TRUE(open_text_file("link.txt", file).opened);
  ASSERT_TRUE(text_file_identity(file, other_device, other_inode));
  close_text_file(file);
  EXPECT_EQ(other_device, device);
  EXPECT_EQ(other_inode, inode);
  ASSERT_TRUE(path_identity("two.txt", other_device, other_inode));
  // Comparing the inode is enough here: both files were made in the same directory.
  EXPECT_NE(other_inode, inode);
  EXPECT_FALSE(path_identity("missing.txt", device, inode));
  EXPECT_FALSE(text_file_identity(file, device, inode));  // closed
}

// The link is judged by what it points to. A name that is missing or empty answers false like an
// ordinary file, so a caller cannot learn from this that a file exists.
TEST_F(TextFileTest, CharacterDeviceThroughALink) {
  write("file.txt", "1\n");
  std::filesystem::create_directory("dir");
  std::filesystem::create_symlink("/dev/null", "null.lnk");
  EXPECT_TRUE(is_character_device("/dev/null"));
  EXPECT_TRUE(is_character_device("null.lnk"));
  for (const char* name : {"file.txt", "dir", "missing", ""}) {
    EXPECT_FALSE(is_character_device(name)) << name;
  }
}

TEST_F(TextFileTest, ForUpdateNeedsAWritableFile) {
  write("log.txt", "x\n");
  TextFile file;
  ASSERT_TRUE(open_text_file("LOG.TXT", file, true).opened);
  close_text_file(file);
  UnwritableGuard read_only("log.txt");
  // Without this check a file that could still be written would make the next expectation fail for
  // the wrong reason.
  ASSERT_TRUE(read_only.ok());
  // The right to write is asked for at the open, so a caller learns of a read-only file before it
  // has done any work; plain reading of the same file goes on working.
  EXPECT_FALSE(open_text_file("log.txt", file, true).opened);
  EXPECT_TRUE(open_text_file("log.txt", file, false).opened);
  close_text_file(file);
}

// A FIFO without a writer would hold up a plain blocking open for reading, so a refusal that came
// too late would show as a test that hangs.
TEST_F(TextFileTest, OnlyRegularFilesOpenAndNothingElseMakesThemWait) {
  make_dir("dir");
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  // Device nodes of this scratch directory, never the system's own: a null
  // device, an endless one and a terminal-like one.
  ASSERT_EQ(mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(mknod("zero", S_IFCHR | 0666, makedev(1, 5)), 0);
  ASSERT_EQ(mknod("tty", S_IFCHR | 0666, makedev(5, 0)), 0);
  ASSERT_EQ(symlink("zero", "zero.lnk"), 0);
  write("file", "text\n");
  ASSERT_EQ(symlink("file", "file.lnk"), 0);
  // Each name is tried for reading and for update, and with both ways of opening, as the refusal
  // must not depend on the access asked for. zero.lnk shows that a link does not hide a device.
  for (const char* name : {"dir", "fifo", "null", "zero", "tty", "zero.lnk"}) {
    for (bool for_update : {false, true}) {
      TextFile file;
      // The terminal device may fail at the open itself (without a
      // controlling terminal), so its reason is only known to be one.
      const std::string_view kind = name;
      const int error = kind == "dir" ? EISDIR : EINVAL;
      OpenResult opened = open_text_file(name, file, for_update);
      EXPECT_FALSE(opened.opened) << name;
      EXPECT_EQ(file.file, nullptr);
      LockedOpenResult locked = open_locked_file(name, file, /*wait=*/false);
      EXPECT_EQ(locked.result, LOCKED_NOT_OPENED) << name;
      if (kind == "tty") {
        EXPECT_NE(opened.error, 0);
        EXPECT_NE(locked.error, 0);
      } else {
        EXPECT_EQ(opened.error, error) << name;
        EXPECT_EQ(locked.error, error) << name;
      }
    }
  }
  // The file type that counts is that of the link's target, so a link to a regular file opens like
  // the file.
  TextFile file;
  ASSERT_TRUE(open_text_file("file.lnk", file).opened);
  std::string line;
  EXPECT_TRUE(read_text_line(file, line));
  EXPECT_EQ(line, "text\n");
  close_text_file(file);
}

TEST_F(TextFileTest, LogFilesAreReadByteForByte) {
  // Pairs, Ctrl-Z bytes, a pair across a buffer fill and a zero byte.
  const std::string content = std::string("a\r\nb\x1a\r\n\x1a\nlast\r") +
                              std::string(kReadAhead, 'z') + std::string("\r\n\0\r", 4);
  write("Log.Txt", content);
  TextFile file;
  // The same read_text_line is used as for other text, so it is the way of opening that turns off
  // the joining of pairs and the end at Ctrl-Z. The name is still matched case-blind.
  ASSERT_EQ(open_locked_file("log.txt", file, /*wait=*/false).result, LOCKED_OPEN);
  EXPECT_EQ(file.opened_path, "Log.Txt");
  std::vector<std::string> lines;
  std::string line;
  while (read_text_line(file, line)) lines.push_back(line);
  close_text_file(file);
  // The return after "last" does not end its line, and the final line is a zero byte and a return
  // with no feed; neither byte is dropped.
  EXPECT_EQ(lines, (std::vector<std::string>{"a\r\n", "b\x1a\r\n", "\x1a\n",
                                             "last\r" + std::string(kReadAhead, 'z') + "\r\n",
                                             std::string("\0\r", 2)}));
}

// Runs |step| on a thread of its own after a short pause, while the test waits
// for a lock.
class Later {
 public:
  // The pause lets the test reach its blocking call before the step runs. The step is copied into
  // the thread, but what a lambda captured by reference must outlive this object.
  explicit Later(std::function<void()> step)
      : thread_([step] {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          step();
        }) {}
  // Joining here makes the end of the enclosing block wait for the step, also when an ASSERT
  // leaves the block early; destroying a thread that is still joinable would end the program.
  ~Later() { thread_.join(); }

 private:
  std::thread thread_;
};

// Standard input is read as it comes, as text: a line is delivered before
// its writer is done, and closing the file leaves standard input open. A
// directory there is refused.
TEST_F(TextFileTest, StandardInputIsReadAsItComes) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Kept to put the real standard input back at the end, since the tests of one process share it.
  const int saved = dup(STDIN_FILENO);
  ASSERT_EQ(dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
  // Standard input now refers to the read end, so this descriptor is no longer needed.
  close(ends[0]);
  ASSERT_EQ(::write(ends[1], "one\r\n", 5), 5);
  // Joined from two parts because an "a" straight after \x1a would be read as another digit of the
  // escape.
  const std::string rest = std::string("two\x1a") + "after";
  std::atomic<bool> done{false};
  TextFile file;
  std::vector<std::string> lines;
  {
    Later finish([&] {
      // Set before the write, so that a reader which waited for these later bytes would find it
      // true when its first line arrives.
      done = true;
      EXPECT_EQ(::write(ends[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
      close(ends[1]);
    });
    EXPECT_TRUE(open_standard_input(file).opened);
    std::string line;
    EXPECT_TRUE(read_text_line(file, line));
    EXPECT_FALSE(done);
    lines.push_back(line);
    while (read_text_line(file, line)) lines.push_back(line);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two"}));
  // 5 bytes for "one\r\n" and 3 for "two"; the Ctrl-Z and what follows it are not counted, though
  // they were already in the pipe.
  EXPECT_EQ(file.position, 8u);
  close_text_file(file);
  // F_GETFD gives -1 for a closed descriptor, so any other answer means that closing the file left
  // this one alone.
  EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1);

  const int directory = open(".", O_RDONLY);
  ASSERT_EQ(dup2(directory, STDIN_FILENO), STDIN_FILENO);
  close(directory);
  EXPECT_EQ(open_standard_input(file).error, EISDIR);
  dup2(saved, STDIN_FILENO);
  close(saved);
}

TEST_F(TextFileTest, OneRunAtATimePerLogAndTheNewFileAfterTheWait) {
  write("run.log", "first\n");
  TextFile holder;
  // Holder and waiter are in one process, so the lock must belong to the open file: one held per
  // process would let the second open through.
  ASSERT_EQ(open_locked_file("run.log", holder, /*wait=*/false).result, LOCKED_OPEN);
  TextFile waiter;
  EXPECT_EQ(open_locked_file("RUN.LOG", waiter, /*wait=*/false).result, LOCKED_BUSY);
  EXPECT_EQ(waiter.file, nullptr);
  {
    // The holder saves a new file over the name, then ends; the waiter gets
    // the new file, not the one it waited on.
    Later save([&] {
      // The commit comes before the holder's close. By the time the lock is free, the name already
      // stands for another file than the one being waited on, so the waiter has to look at the
      // name again after its wait.
      ReplaceFile replaced;
      ASSERT_EQ(replace_begin("run.log", replaced), 0);
      ASSERT_EQ(replace_write(replaced, "second\n"), 0);
      ASSERT_EQ(replace_commit(replaced), 0);
      close_text_file(holder);
    });
    ASSERT_EQ(open_locked_file("run.log", waiter, /*wait=*/true).result, LOCKED_OPEN);
  }
  std::string line;
  EXPECT_TRUE(read_text_line(waiter, line));
  EXPECT_EQ(line, "second\n");
  TextFile third;
  // Busy here shows that the waiter's lock is on the file now under the name. A lock on the
  // replaced file would not stop a third open, which would find the new one free.
  EXPECT_EQ(open_locked_file("run.log", third, /*wait=*/false).result, LOCKED_BUSY);
  close_text_file(waiter);
  EXPECT_EQ(open_locked_file("run.log", third, /*wait=*/false).result, LOCKED_OPEN);
  close_text_file(third);
}

// ---------------------------------------------------------------------------
// ReplaceFile

class ReplaceFileTest : public InScratchTest {
 protected:
  // Sorted because a directory is listed in no fixed order; capitals come before small letters.
  // Hidden names are listed too, so a temporary file left in the scratch directory makes a
  // comparison fail; subdirectories are not entered.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Gives the permission bits with the set-id and sticky bits but without the file type. It
  // follows links, so for a link it is the target's mode.
  static unsigned mode_of(const std::string& path) {
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
};

TEST_F(ReplaceFileTest, ExistingFileFoundCaseBlindKeepsNameAndMode) {
  write("Log.TXT", "old log\r\n");
  ASSERT_EQ(chmod("Log.TXT", 0640), 0);
  ReplaceFile file;
  ASSERT_EQ(replace_begin("log.txt", file), 0);
  EXPECT_EQ(file.final_path, "Log.TXT");
  EXPECT_EQ(replace_write(file, "new\n"), 0);
  EXPECT_EQ(replace_write(file, std::string("\0\r\x1a", 3)), 0);
  EXPECT_EQ(read("Log.TXT"), "old log\r\n");  // untouched until the commit
  EXPECT_EQ(replace_commit(file), 0);
  EXPECT_EQ(read("Log.TXT"), std::string("new\n\0\r\x1a", 7));  // byte for byte
  EXPECT_EQ(mode_of("Log.TXT"), 0640u);
  // A single entry shows two things: no second file was made under the typed spelling, and the
  // temporary one is gone.
  EXPECT_EQ(entries(), std::vector<std::string>{"Log.TXT"});
}

TEST_F(ReplaceFileTest, NewFileGetsTypedNameAndDefaultMode) {
  // With this mask a new file of mode 0666 comes out as 0640, the value expected below. The mask
  // belongs to the whole process, so it is put back right after the commit.
  mode_t old_mask = umask(027);
  make_dir("Sub");
  ReplaceFile file;
  ASSERT_EQ(replace_begin("Sub/New.Lst", file), 0);
  EXPECT_EQ(file.final_path, "Sub/New.Lst");
  EXPECT_EQ(replace_write(file, ""), 0);
  EXPECT_EQ(replace_write(file, "list\n"), 0);
  EXPECT_EQ(replace_commit(file), 0);
  umask(old_mask);
  EXPECT_EQ(read("Sub/New.Lst"), "list\n");
  EXPECT_EQ(mode_of("Sub/New.Lst"), 0640u);
}

TEST_F(ReplaceFileTest, AbandonLeavesTheOldFileWhole) {
  write("keep.log", "old");
  ReplaceFile file;
  ASSERT_EQ(replace_begin("keep.log", file), 0);
  EXPECT_EQ(replace_write(file, "partial"), 0);
  replace_abandon(file);
  EXPECT_EQ(read("keep.log"), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"keep.log"});
}

TEST_F(ReplaceFileTest, WriteFailingHalfWayLeavesTheOldFileWhole) {
  write("keep.log", "old");
  // A file size limit makes the write fail part of the way through.
  rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  // Only the soft limit is lowered, which lets the process raise it again without special rights.
  // Of the 5000 bytes written below at most 1000 fit.
  small.rlim_cur = 1000;
  struct sigaction ignore {};
  // By default SIGXFSZ would kill the test; ignored, it leaves the write to fail with EFBIG.
  ignore.sa_handler = SIG_IGN;
  struct sigaction old_action;
  sigaction(SIGXFSZ, &ignore, &old_action);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ReplaceFile file;
  int begun = replace_begin("keep.log", file);
  int written = replace_write(file, std::string(5000, 'n'));
  // The limit and the signal action are restored before the first ASSERT, which could otherwise
  // return with both still in force.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);
  ASSERT_EQ(begun, 0);
  EXPECT_EQ(written, EFBIG);
  replace_abandon(file);
  EXPECT_EQ(read("keep.log"), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"keep.log"});
}

TEST_F(ReplaceFileTest, FailsWhenTheFileOrDirectoryCannotBeWritten) {
  ReplaceFile file;
  EXPECT_NE(replace_begin("/nonexistent-vesk-directory/x.log", file), 0);
  EXPECT_EQ(file.descriptor, -1);

  make_dir("Taken.log");  // an existing name that cannot be opened for writing
  EXPECT_NE(replace_begin("taken.log", file), 0);
  EXPECT_EQ(entries(), std::vector<std::string>{"Taken.log"});

  write("ro.log", "old");
  UnwritableGuard read_only("ro.log");
  ASSERT_TRUE(read_only.ok());
  // Renaming over a file needs rights to the directory alone, so the refusal of a read-only file
  // has to be an explicit check at the start.
  EXPECT_NE(replace_begin("ro.log", file), 0);
  make_dir("locked");
  write("locked/in.log", "old");
  UnwritableGuard locked("locked");
  ASSERT_TRUE(locked.ok());
  // Here the directory refuses, not the file: no temporary file can be made in it.
  EXPECT_NE(replace_begin("locked/in.log", file), 0);
  EXPECT_EQ(read("locked/in.log"), "old");
  EXPECT_EQ(read("ro.log"), "old");
}

TEST_F(ReplaceFileTest, TemporaryNameIsShortAndHiddenWhateverTheNameOfTheFile) {
  make_dir("d");
  // With the usual limit of 255 bytes for a name, a temporary name made by adding to these 250
  // letters could be too long to create.
  const std::string long_name = "d/" + std::string(250, 'L');
  write(long_name, "old");
  ReplaceFile file;
  ASSERT_EQ(replace_begin(long_name, file), 0);
  std::string temp_name = std::filesystem::path(file.temp_path).filename().string();
  EXPECT_EQ(temp_name[0], '.');
  EXPECT_LE(temp_name.size(), 16u);
  // Beside the final file the temporary one is on the same file system, which a rename needs.
  EXPECT_EQ(std::filesystem::path(file.temp_path).parent_path(), "d");
  EXPECT_TRUE(std::filesystem::exists(file.temp_path));
  ASSERT_EQ(replace_write(file, "new"), 0);
  ASSERT_EQ(replace_commit(file), 0);
  EXPECT_EQ(read(long_name), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("d"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ReplaceFileTest, LinksAreFollowedAndDanglingOnesCreateTheirFile) {
  make_dir("real");
  write("real/target.log", "old");
  ASSERT_EQ(chmod("real/target.log", 0604), 0);
  ASSERT_EQ(symlink("real/target.log", "direct.lnk"), 0);
  ASSERT_EQ(symlink("direct.lnk", "chain.lnk"), 0);
  // The text of a link counts from the directory that holds the link, so this one means
  // real/target.log and not a target.log in the scratch directory.
  ASSERT_EQ(symlink("target.log", "real/relative.lnk"), 0);  // relative to its own directory
  ASSERT_EQ(symlink("real/new.log", "dangling.lnk"), 0);
  struct Case {
    const char* name;
    const char* target;
  };
  const Case cases[] = {{"direct.lnk", "real/target.log"},
                        {"CHAIN.LNK", "real/target.log"},  // found case-blind
                        {"real/relative.lnk", "real/target.log"},
                        {"dangling.lnk", "real/new.log"}};
  for (const Case& c : cases) {
    ReplaceFile file;
    ASSERT_EQ(replace_begin(c.name, file), 0) << c.name;
    EXPECT_EQ(file.final_path, c.target) << c.name;
    // Each round writes its own link's name, so what is read back must come from this round and
    // not from an earlier link to the same target.
    ASSERT_EQ(replace_write(file, c.name), 0);
    ASSERT_EQ(replace_commit(file), 0);
    EXPECT_EQ(read(c.target), c.name);
  }
  // The links must still be links: had the new file been renamed over the typed name, it would
  // have taken the link's place and left the target old.
  for (const char* link : {"direct.lnk", "chain.lnk", "real/relative.lnk", "dangling.lnk"}) {
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
  }
  // The mode has come through three replacements, each copying it from the file before.
  EXPECT_EQ(mode_of("real/target.log"), 0604u);
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"chain.lnk", "dangling.lnk", "direct.lnk", "real"}));

  ASSERT_EQ(symlink("loop.b", "loop.a"), 0);
  ASSERT_EQ(symlink("loop.a", "loop.b"), 0);
  ReplaceFile file;
  // A circle of links must end with an error instead of being followed without end.
  EXPECT_EQ(replace_begin("loop.a", file), ELOOP);
}

// In a sticky directory that all may write, only a link of the directory's
// owner or of the user running the program is followed; elsewhere any link.
TEST_F(ReplaceFileTest, LinkPlantedInASharedDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs links of another user, made by root";
  make_dir("shared");
  make_dir("open");
  ASSERT_EQ(chmod("shared", 01777), 0);
  ASSERT_EQ(chmod("open", 0777), 0);
  write("target.log", "old");
  // An absolute path, as the links lie in subdirectories and a relative text would be looked up
  // there.
  const std::string target = root_ + "/target.log";
  const uid_t other = 65534;
  struct Case {
    const char* link;
    uid_t owner;
    int result;
  } cases[] = {
      {"shared/theirs.log", other, EACCES},
      {"shared/mine.log", 0, 0},
      {"open/theirs.log", other, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(symlink(target.c_str(), c.link), 0);
    // lchown changes the link itself; chown would follow it and give the target away.
    ASSERT_EQ(lchown(c.link, c.owner, c.owner), 0);
    ReplaceFile file;
    EXPECT_EQ(replace_begin(c.link, file), c.result) << c.link;
    // Also called after a refused begin, so abandoning must do no harm when nothing was started.
    // No round commits, which is why the target stays old.
    replace_abandon(file);
  }
  EXPECT_EQ(read("target.log"), "old");
  EXPECT_EQ(entries(), (std::vector<std::string>{"open", "shared", "target.log"}));
}

// A file written whole takes its name only when finished with something in
// it; anything else than a regular file is written directly.
TEST_F(ReplaceFileTest, OutputFileWrittenWholeReplacesOnlyWhenFinishedAndWritten) {
  struct Case {
    const char* name;
    std::string bytes;
    bool finished;
    std::string after;  // the file's bytes afterwards
  } cases[] = {
      {"kept.pdf", "", true, "old"},             // nothing written: not written
      {"kept.pdf", "new", false, "old"},         // never finished
      {"replaced.pdf", "new", true, "new"},      // whole
      {"link.pdf", "through", true, "through"},  // a link's file
  };
  ASSERT_EQ(symlink("linked.pdf", "link.pdf"), 0);
  write("linked.pdf", "old");
  for (const Case& c : cases) {
    write(c.name, "old");
    std::string reason;
    OutputFileHandle file = open_output_file(c.name, c.name, false, true, reason);
    ASSERT_NE(file, nullptr) << reason;
    // An empty case makes no write call at all, and finishing it must then keep the old file, not
    // replace it with an empty one.
    if (!c.bytes.empty()) {
      ASSERT_TRUE(output_file_write(*file, c.bytes, reason)) << reason;
    }
    if (c.finished) {
      EXPECT_TRUE(output_file_finish(*file, reason)) << reason;
    }
    // The handle is released before the file is read, so that an unfinished output has been
    // dropped by then and its bytes cannot appear later.
    file.reset();
    EXPECT_EQ(read(c.name), c.after) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_symlink("link.pdf"));
  EXPECT_EQ(read("linked.pdf"), "through");
  // Created under the name as typed, not found case-blind.
  std::string reason;
  OutputFileHandle file = open_output_file("KEPT.pdf", "KEPT.pdf", false, true, reason);
  ASSERT_NE(file, nullptr) << reason;
  ASSERT_TRUE(output_file_write(*file, "upper", reason));
  ASSERT_TRUE(output_file_finish(*file, reason));
  file.reset();
  EXPECT_EQ(read("KEPT.pdf"), "upper");
  EXPECT_EQ(read("kept.pdf"), "old");
  // A FIFO nobody reads cannot be opened, and the run does not wait for one.
  ASSERT_EQ(mkfifo("fifo.pdf", 0666), 0);
  // Opening a FIFO for writing without waiting fails with ENXIO when nobody reads it, and both
  // ways of writing must report that.
  for (bool whole : {true, false}) {
    EXPECT_EQ(open_output_file("fifo.pdf", "fifo.pdf", false, whole, reason), nullptr);
    EXPECT_EQ(reason, std::strerror(ENXIO));
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"KEPT.pdf", "fifo.pdf", "kept.pdf", "link.pdf",
                                                 "linked.pdf", "replaced.pdf"}));
}

TEST_F(ReplaceFileTest, OnlyARegularFileIsEverReplaced) {
  // Device nodes of this scratch directory, never the system's own.
  ASSERT_EQ(mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(mkfifo("fifo", 0666), 0);
  make_dir("dir");
  ASSERT_EQ(symlink("null", "null.lnk"), 0);
  // "null.lnk" is refused for its target, and "NULL" because the case-blind match finds the device
  // instead of creating a new file beside it.
  for (const char* name : {"null", "fifo", "dir", "null.lnk", "NULL"}) {
    ReplaceFile file;
    EXPECT_NE(replace_begin(name, file), 0) << name;
    EXPECT_EQ(file.descriptor, -1);
  }
  struct stat info;
  // lstat looks at the entry itself and does not follow links, so it would show a regular file put
  // in the node's place.
  ASSERT_EQ(lstat("null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  ASSERT_EQ(lstat("fifo", &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(entries(), (std::vector<std::string>{"dir", "fifo", "null", "null.lnk"}));
}

// A file made by root belongs to root at first, so the new one must be given to the old one's
// owner and group, with the mode still 0640 after that.
TEST_F(ReplaceFileTest, OwnerAndGroupAreKept) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  write("theirs.log", "old");
  ASSERT_EQ(chown("theirs.log", 65534, 65534), 0);
  ASSERT_EQ(chmod("theirs.log", 0640), 0);
  ReplaceFile file;
  ASSERT_EQ(replace_begin("theirs.log", file), 0);
  ASSERT_EQ(replace_write(file, "new"), 0);
  ASSERT_EQ(replace_commit(file), 0);
  struct stat info;
  ASSERT_EQ(stat("theirs.log", &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(read("theirs.log"), "new");
}

TEST_F(ReplaceFileTest, RefusedOwnerChangeFailsAndKeepsTheOldFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a file of another user, made by root";
  // A log of root's that anybody may write, in a directory that anybody may
  // write: another user may write the new file but not give it to root.
  ASSERT_EQ(chmod(root_.c_str(), 0777), 0);
  write("roots.log", "old");
  ASSERT_EQ(chmod("roots.log", 0666), 0);
  // The rights are given up in a child, since the test process could not take them back. The child
  // reports by exit status alone: a failed ASSERT would return into its copy of the test runner.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because without root's user id the process may no longer change it.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    ReplaceFile file;
    int begun = replace_begin("roots.log", file);
    // The refusal must come from the begin itself, before any bytes are written: 0 stands for the
    // expected EPERM, 101 for any other result.
    _exit(begun == EPERM ? 0 : 101);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read("roots.log"), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"roots.log"});
}

TEST_F(ReplaceFileTest, EndingSignalRemovesTheTemporaryFile) {
  for (int signal_number : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) {
    write("keep.log", "old");
    // The block runs in a child that must die of the signal itself, so a cleanup that ended with
    // an ordinary exit would not pass. Statuses 1 and 2 name the step that failed, and 3 means the
    // signal did not end the process.
    EXPECT_EXIT(
        {
          ReplaceFile file;
          if (replace_begin("keep.log", file) != 0) std::_Exit(1);
          if (replace_write(file, "partial") != 0) std::_Exit(2);
          raise(signal_number);
          std::_Exit(3);
        },
        testing::KilledBySignal(signal_number), "")
        << signal_number;
    // The parent looks at the same directory after the child's death, so the partial file must
    // have been removed while the signal was being handled.
    EXPECT_EQ(read("keep.log"), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.log"}) << signal_number;
  }
}

}  // namespace
