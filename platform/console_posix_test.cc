#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/platform.h"
#include "test_support/scratch_test.h"

namespace {

// Where the tests run without standard input, descriptor 0 is free and the
// next file opened would land on it; /dev/null takes any free one of 0 to 2
// first, so that the descriptors put back after a test are the right ones.
const bool kStandardDescriptorsOpen = [] {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd) return false;
  }
  return true;
}();

// Puts another descriptor in the place of standard input or output for one
// test and puts the original back afterwards.
class RedirectedFd {
 public:
  explicit RedirectedFd(int target) : target_(target) {
    std::fflush(stdout);
    saved_ = dup(target_);
  }
  ~RedirectedFd() {
    std::fflush(stdout);
    dup2(saved_, target_);
    close(saved_);
  }
  void use(int fd) const { dup2(fd, target_); }

 private:
  int target_;
  int saved_;
};

// A pseudo-terminal: the test plays the user and the terminal on |master|, the
// code under test sees |slave| as its terminal.
struct Pty {
  int master = -1;
  int slave = -1;
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  bool open_pair() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const char* name = ptsname(master);
    if (name == nullptr) return false;
    slave = open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) return false;
    return fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) == 0;
  }
  void type(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the program wrote to the terminal so far (echo included).
  std::string output() const {
    std::string text;
    char byte;
    while (read(master, &byte, 1) == 1) text += byte;
    return text;
  }
};

#define OPEN_PTY_OR_SKIP(pty) \
  if (!(pty).open_pair()) GTEST_SKIP() << "no pseudo-terminal here"

TEST(ReadKeyTest, PipeDeliversBytesUntranslatedThenEnd) {
  ASSERT_TRUE(kStandardDescriptorsOpen);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string input = "yN\n\x1b[A\r\xff";
  ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(fds[1]);
  std::vector<int> keys;
  {
    RedirectedFd in(STDIN_FILENO);
    in.use(fds[0]);
    for (int i = 0; i < 10; ++i) keys.push_back(read_key());
  }
  close(fds[0]);
  EXPECT_EQ(keys, (std::vector<int>{'y', 'N', '\n', 27, '[', 'A', '\r', 0xFF, -1, -1}));
}

TEST(ReadKeyTest, TerminalKeysAndEscapeSequences) {
  Pty pty;
  OPEN_PTY_OR_SKIP(pty);
  termios before;
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);
  ASSERT_TRUE(before.c_lflag & ECHO);
  struct Case {
    std::string typed;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"y", {'y'}},           {"\r", {13}},  // Enter arrives as a line feed from the terminal
      {"\n", {13}},           {"\x1b[A", {0, 72}},
      {"\x1b[B", {0, 80}},    {"\x1b[D", {0, 75}},
      {"\x1b[C", {0, 77}},    {"\x1bOA", {0, 72}},
      {"\x1b[H", {0, 71}},    {"\x1b[F", {0, 79}},
      {"\x1bOH", {0, 71}},    {"\x1b[1~", {0, 71}},
      {"\x1b[4~", {0, 79}},   {"\x1b[5~", {0, 73}},
      {"\x1b[6~", {0, 81}},   {"\x1b[2~", {0, 82}},
      {"\x1b[3~", {0, 83}},   {"\x1bOP", {0, 59}},
      {"\x1bOS", {0, 62}},    {"\x1b[11~", {0, 59}},
      {"\x1b[15~", {0, 63}},  {"\x1b[17~", {0, 64}},
      {"\x1b[21~", {0, 68}},  {"\x1b[23~", {0, 133}},
      {"\x1b[24~", {0, 134}}, {"\x1b[[A", {0, 59}},
      {"\x1b[[E", {0, 63}},   {"\x1b[1;5A", {0, 72}},
      {"\x1b[3;2~", {0, 83}}, {"\x1b[99~", {0, 0x7F}},
      {"\x1b[Z", {0, 0x7F}},  {"\x1b", {27}},  // a lone Escape, after the short wait
      {"\x1bx", {27, 'x'}},   {"\x1b[Aq", {0, 72, 'q'}},
  };
  RedirectedFd in(STDIN_FILENO);
  in.use(pty.slave);
  for (const Case& c : cases) {
    pty.type(c.typed);
    std::vector<int> keys;
    for (size_t i = 0; i < c.keys.size(); ++i) keys.push_back(read_key());
    EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.typed);
    pty.output();
  }
  termios after;
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

// Sends |signal_number| to the process after a tenth of a second.
void signal_soon(int signal_number) {
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = signal_number;
  timer_t timer;
  timer_create(CLOCK_MONOTONIC, &event, &timer);
  itimerspec when{};
  when.it_value.tv_nsec = 100'000'000;
  timer_settime(timer, 0, &when, nullptr);
}

TEST(ReadKeyDeathTest, EveryEndingSignalRestoresTheTerminal) {
  for (int signal_number : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) {
    Pty pty;
    OPEN_PTY_OR_SKIP(pty);
    EXPECT_EXIT(
        {
          dup2(pty.slave, STDIN_FILENO);
          signal_soon(signal_number);  // while read_key waits for a key
          read_key();
          std::_Exit(0);
        },
        testing::KilledBySignal(signal_number), "")
        << signal_number;
    termios after;
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_TRUE(after.c_lflag & ICANON) << signal_number;
    EXPECT_TRUE(after.c_lflag & ECHO) << signal_number;
  }
}

TEST(ReadKeyDeathTest, SignalIgnoredFromTheStartStaysIgnored) {
  // A fresh process, in which no handler was installed yet.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Pty pty;
  OPEN_PTY_OR_SKIP(pty);
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        dup2(pty.slave, STDIN_FILENO);
        pty.type("k");
        if (read_key() != 'k') std::_Exit(1);
        raise(SIGHUP);
        std::_Exit(7);
      },
      testing::ExitedWithCode(7), "");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST(CursorRowTest, AskedOfTheTerminal) {
  Pty pty;
  OPEN_PTY_OR_SKIP(pty);
  struct Case {
    std::string answer;
    int row;
  };
  const Case cases[] = {
      {"\x1b[12;40R", 11},
      {"\x1b[1;1R", 0},
      {"q\x1b[3;1R", 2},  // a key typed ahead of the answer
      {"", 24},           // no answer in time
      {"\x1b[;5R", 24},
      {"garbage", 24},
  };
  RedirectedFd in(STDIN_FILENO);
  RedirectedFd out(STDOUT_FILENO);
  in.use(pty.slave);
  out.use(pty.slave);
  std::vector<int> rows;
  std::vector<std::string> outputs;
  for (const Case& c : cases) {
    pty.type(c.answer);
    rows.push_back(cursor_row(25));
    outputs.push_back(pty.output());
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(rows[i], cases[i].row) << testing::PrintToString(cases[i].answer);
    EXPECT_NE(outputs[i].find("\x1b[6n"), std::string::npos) << outputs[i];
  }
}

TEST(CursorRowTest, LastRowWithoutTerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  RedirectedFd in(STDIN_FILENO);
  in.use(fds[0]);
  EXPECT_EQ(cursor_row(25), 24);
  close(fds[0]);
  close(fds[1]);
}

TEST(ScreenSizeTest, TerminalSizeOrNone) {
  Pty pty;
  OPEN_PTY_OR_SKIP(pty);
  int rows = 0;
  int columns = 0;
  RedirectedFd out(STDOUT_FILENO);
  out.use(pty.slave);
  winsize size{};
  ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &size), 0);
  EXPECT_FALSE(screen_size(rows, columns));  // a terminal that knows no size
  size.ws_row = 30;
  size.ws_col = 100;
  ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &size), 0);
  EXPECT_TRUE(screen_size(rows, columns));
  EXPECT_EQ(rows, 30);
  EXPECT_EQ(columns, 100);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  out.use(fds[1]);
  EXPECT_FALSE(screen_size(rows, columns));
  close(fds[0]);
  close(fds[1]);
}

using ConsoleTest = InScratchTest;

TEST_F(ConsoleTest, BufferedOffATerminalUntilFlushed) {
  if (stdout_is_terminal()) GTEST_SKIP() << "the test's own output is a terminal";
  int fd = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // Failures would be reported on the redirected output, so the contents are
  // looked at only after it is back.
  std::vector<std::string> seen;
  {
    RedirectedFd out(STDOUT_FILENO);
    out.use(fd);
    // The C library takes one write more to settle into a buffer given after
    // earlier output (the test runner's); the real program sets it up first.
    console_write("Start");
    console_write("\n");
    console_flush();
    console_write("Printed\n");
    console_progress("\r   123");
    console_progress("\r    12");
    seen.push_back(read("console.txt"));
    console_flush();
    seen.push_back(read("console.txt"));
    console_write("Continue? (Y/N) ");
    sleep_ms(1);  // a pause shows what went before it
    seen.push_back(read("console.txt"));
  }
  close(fd);
  EXPECT_EQ(seen, (std::vector<std::string>{"Start\n", "Start\nPrinted\n\r   123\r    12",
                                            "Start\nPrinted\n\r   123\r    12Continue? (Y/N) "}));
}

// Off a terminal every count is written, in order with the other output.
TEST_F(ConsoleTest, EveryProgressCountOffATerminal) {
  if (stdout_is_terminal()) GTEST_SKIP() << "the test's own output is a terminal";
  int fd = open("counts.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  {
    RedirectedFd out(STDOUT_FILENO);
    out.use(fd);
    console_write("Start\n");
    console_flush();
    console_progress_count(0, false);
    console_progress_count(123, true);
    console_progress_count(99999, true);
    console_progress_count(100000, false);
    console_progress_count(1234567890, true);
    console_progress_count(4294967295u, true);
    console_write("Printed\n");
    for (uint32_t i = 0; i < 20000; ++i) console_progress_count(i, true);
    // Down, as a file's counts go, across ten thousands and lengths.
    for (uint32_t i = 1000030; i > 0; i = i > 7919 ? i - 7919 : 0) console_progress_count(i, true);
    // In a batch larger than what the console holds back at a time.
    std::vector<uint32_t> batch;
    for (uint32_t i = 0; i < 9000; ++i) batch.push_back(9000000 - 997 * i);
    console_progress_counts(batch.data(), batch.size());
    console_flush();
  }
  close(fd);
  std::string many;
  for (uint32_t i = 0; i < 20000; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "\r%05u \r", i);
    many += text;
  }
  for (uint32_t i = 1000030; i > 0; i = i > 7919 ? i - 7919 : 0) {
    char text[32];
    std::snprintf(text, sizeof text, "\r%05u \r", i);
    many += text;
  }
  for (uint32_t i = 0; i < 9000; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "\r%05u \r", 9000000 - 997 * i);
    many += text;
  }
  EXPECT_EQ(
      read("counts.txt"),
      "Start\n\r00000\r\r00123 \r\r99999 \r\r100000\r\r1234567890 \r\r4294967295 \rPrinted\n" +
          many);
}

TEST(SleepTest, WaitsAtLeastThatLong) {
  auto start = std::chrono::steady_clock::now();
  sleep_ms(60);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
}

using ExitProcessDeathTest = InScratchTest;

TEST_F(ExitProcessDeathTest, FlushesOpenStreamsAndKeepsStatusModulo256) {
  EXPECT_EXIT(
      {
        std::FILE* stream = std::fopen("exit.txt", "w");
        if (stream == nullptr) std::_Exit(1);
        std::fputs("bye\n", stream);
        exit_process(400);
      },
      testing::ExitedWithCode(144), "");
  EXPECT_EQ(read("exit.txt"), "bye\n");
}

}  // namespace
