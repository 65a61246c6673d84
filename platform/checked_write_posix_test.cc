#include "platform/checked_write_posix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace {

// A write call that plays back |answers|: a positive count takes that many
// bytes (at most what it is offered), a negative one fails with that errno.
struct ScriptedWrite {
  std::vector<int> answers;
  size_t next = 0;
  std::string taken;
  ssize_t operator()(const char* bytes, size_t count) {
    int answer = answers.at(next++);
    if (answer < 0) {
      errno = -answer;
      return -1;
    }
    size_t size = std::min(count, static_cast<size_t>(answer));
    taken.append(bytes, size);
    return static_cast<ssize_t>(size);
  }
};

TEST(CheckedWrite, InterruptedAndShortWritesGoOnUntilEveryByteIsTaken) {
  ScriptedWrite script;
  script.answers = {-EINTR, 3, -EINTR, 1, 100};
  std::string reason = "untouched";
  EXPECT_TRUE(write_all("abcdefghij", std::ref(script), reason));
  EXPECT_EQ(script.taken, "abcdefghij");
  EXPECT_EQ(script.next, script.answers.size());
  EXPECT_EQ(reason, "untouched");
}

TEST(CheckedWrite, FailsWithTheSystemsReason) {
  struct Case {
    std::vector<int> answers;
    const char* reason;
    const char* taken;
  } cases[] = {
      {{2, -ENOSPC}, "No space left on device", "ab"},
      {{-EPIPE}, "Broken pipe", ""},
      // Taking nothing would repeat for ever.
      {{4, 0}, "Input/output error", "abcd"},
  };
  for (const Case& c : cases) {
    ScriptedWrite script;
    script.answers = c.answers;
    std::string reason;
    EXPECT_FALSE(write_all("abcdefghij", std::ref(script), reason)) << c.reason;
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(script.taken, c.taken);
    EXPECT_EQ(script.next, c.answers.size()) << c.reason;
  }
}

}  // namespace
