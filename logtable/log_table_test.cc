#include "logtable/log_table.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/scratch_test.h"
#include "test_support/unwritable.h"

namespace {

// |prefix|, the number and |suffix|, appended one after the other: GCC 12 at
// -O2 takes a literal added to a temporary for an overlapping copy.
std::string numbered(const char* prefix, int number, const char* suffix) {
  std::string text = prefix;
  text += std::to_string(number);
  text += suffix;
  return text;
}

namespace fs = std::filesystem;

// The texts of the chain, in order, as reached by following the links.
std::vector<std::string> texts_of(const LogTable& table) {
  std::vector<std::string> texts;
  for (LogEntry* entry = log_head(table); entry != nullptr; entry = log_next(table, entry)) {
    if (log_has_text(entry)) texts.push_back(std::string(log_text(table, entry)));
  }
  return texts;
}

LogTable table_of(const std::vector<std::string>& lines) {
  LogTable table = log_new();
  for (const std::string& line : lines) log_append(table, line, line.size());
  return table;
}

LogQuery query_for(const std::string& key, size_t line_size, const std::string& line = "") {
  LogQuery query;
  query.key = key;
  query.key_length = key.size();
  query.line = line;
  query.line_size = line_size;
  return query;
}

TEST(LogTableTest, NewTableIsTheOpenSlotAlone) {
  LogTable table = log_new();
  ASSERT_NE(table.entry, nullptr);
  EXPECT_FALSE(log_has_text(table.entry));
  EXPECT_EQ(log_head(table), table.entry);
  EXPECT_EQ(log_tail(table), table.entry);

  LogQuery query = query_for("", 81, "before");
  EXPECT_EQ(log_find(table, query), LOG_NOT_FOUND);
  EXPECT_EQ(log_find_name(table, query), LOG_NOT_FOUND);
  EXPECT_EQ(query.line, "before");
}

TEST(LogTableTest, AppendAddsLinesInOrderAndMovesToTheOpenSlot) {
  LogTable table = log_new();
  LogEntry* first_slot = table.entry;
  EXPECT_EQ(log_append(table, "A.C 05JAN92 03:04:05 PM\n", 24), LOG_OK);
  EXPECT_EQ(log_append(table, "B.C\r\n", 5), LOG_OK);
  EXPECT_EQ(log_append(table, "C.C and more", 3), LOG_OK);  // only length bytes are taken
  EXPECT_EQ(texts_of(table),
            (std::vector<std::string>{"A.C 05JAN92 03:04:05 PM\n", "B.C\r\n", "C.C"}));

  // The first slot was filled in place, and the handle follows the open slot.
  EXPECT_EQ(log_head(table), first_slot);
  EXPECT_FALSE(log_has_text(table.entry));
  EXPECT_EQ(log_tail(table), table.entry);
  EXPECT_EQ(log_next(table, log_prev(table, table.entry)), table.entry);
  EXPECT_EQ(log_prev(table, log_head(table)), nullptr);
}

TEST(LogTableTest, FindTakesTheFirstLineThatBeginsWithTheKey) {
  LogTable table = table_of({"A.CPP 01\n", "A.C 02\n", "a.c 03\n", "B\n", "B.C 04\n"});
  struct Case {
    std::string key;
    size_t key_length;
    int result;
    std::string line;
  };
  const Case cases[] = {
      {"A.C", 3, LOG_OK, "A.CPP 01\n"},  // nothing has to follow the key
      {"a.c", 3, LOG_OK, "a.c 03\n"},    // letter case matters
      {"B.C", 3, LOG_OK, "B.C 04\n"},    // "B\n" is too short to match
      {"B.CX", 3, LOG_OK, "B.C 04\n"},   // only key_length bytes are compared
      {"", 0, LOG_OK, "A.CPP 01\n"},     // an empty key matches every line
      {"A.CPP 01\nX", 10, LOG_NOT_FOUND, "unchanged"},
      {"C", 1, LOG_NOT_FOUND, "unchanged"},
      {"A.C", 4, LOG_NOT_FOUND, "unchanged"},  // a key shorter than key_length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    LogQuery query = query_for(c.key, 81, "unchanged");
    query.key_length = c.key_length;
    LogEntry* before = table.entry;
    EXPECT_EQ(log_find(table, query), c.result);
    EXPECT_EQ(query.line, c.line);
    if (c.result == LOG_OK) {
      ASSERT_TRUE(log_has_text(table.entry));
      EXPECT_EQ(log_text(table, table.entry), c.line);  // the handle is on the found line
    } else {
      EXPECT_EQ(table.entry, before);
    }
  }
}

TEST(LogTableTest, FindCutsTheCopyToTheRoomGiven) {
  const std::string long_line(100, 'x');
  LogTable table = table_of({long_line});
  LogQuery query = query_for("x", 81);
  EXPECT_EQ(log_find(table, query), LOG_OK);
  EXPECT_EQ(query.line, long_line.substr(0, 81));

  query.line_size = 1000;
  EXPECT_EQ(log_find(table, query), LOG_OK);
  EXPECT_EQ(query.line, long_line);
}

TEST(LogTableTest, UpdateReplacesTheFirstMatchInPlace) {
  LogTable table = table_of({"A.CPP 01\n", "A.C 02\n", "B.C 03\n"});
  LogQuery query = query_for("A.C", 9);
  query.line = std::string("A.C 99\n\0junk", 12);  // the zero byte ends the new line
  EXPECT_EQ(log_update(table, query), LOG_OK);
  EXPECT_EQ(texts_of(table), (std::vector<std::string>{"A.C 99\n", "A.C 02\n", "B.C 03\n"}));
  EXPECT_EQ(log_text(table, table.entry), "A.C 99\n");
  EXPECT_EQ(log_prev(table, table.entry), nullptr);
  // The search's copy-out overwrote the query's line with the old line.
  EXPECT_EQ(query.line, std::string("A.CPP 01\n").substr(0, 9));

  LogQuery cut = query_for("B.C", 4, "B.C 77\n");  // only line_size bytes make the new line
  EXPECT_EQ(log_update(table, cut), LOG_OK);
  EXPECT_EQ(texts_of(table), (std::vector<std::string>{"A.C 99\n", "A.C 02\n", "B.C "}));
  EXPECT_EQ(cut.line, "B.C ");
}

TEST(LogTableTest, UpdateAppendsAnAbsentKeyAtTheEnd) {
  LogTable table = table_of({"A.C 01\n", "B.C 02\n"});
  LogQuery query = query_for("C.C", 7, "C.C 03\n");
  EXPECT_EQ(log_update(table, query), LOG_OK);
  EXPECT_EQ(texts_of(table), (std::vector<std::string>{"A.C 01\n", "B.C 02\n", "C.C 03\n"}));
  EXPECT_FALSE(log_has_text(table.entry));
  EXPECT_EQ(log_text(table, log_prev(table, table.entry)), "C.C 03\n");
  EXPECT_EQ(query.line, "C.C 03\n");
}

// The same lines appended, and loaded as a block, where a line is compared
// in place and ends at its line feed; a lookup by view gives what the copying
// one gives.
TEST(LogTableTest, WholeNameMatchSkipsLongerNames) {
  const std::vector<std::string> lines = {"A.CPP 01\n",      "A.C\t02\n", "A.C 03\n",
                                          "B.C\r\n",         "D.C\n",     "MY FILE.C 04\n",
                                          "MY OTHER.C 05\n", "C.C"};
  std::string block;
  for (const std::string& line : lines) block += line;
  struct Case {
    std::string key;
    int result;
    std::string line;
  };
  const Case cases[] = {
      {"A.C", LOG_OK, "A.C\t02\n"},  // not A.CPP, and the first of the two A.C lines
      {"A.CPP", LOG_OK, "A.CPP 01\n"},
      {"B.C", LOG_OK, "B.C\r\n"},
      {"C.C", LOG_OK, "C.C"},  // the end of the text ends the name
      {"D.C", LOG_OK, "D.C\n"},
      {"D.C\n", LOG_OK, "D.C\n"},                 // a key may end with the line's feed
      {"MY OTHER.C", LOG_OK, "MY OTHER.C 05\n"},  // a name with a blank
      {"MY", LOG_OK, "MY FILE.C 04\n"},
      {"A", LOG_NOT_FOUND, "unchanged"},
      {"a.c", LOG_NOT_FOUND, "unchanged"},
      {"A.C 0", LOG_NOT_FOUND, "unchanged"},
      {"E.C", LOG_NOT_FOUND, "unchanged"},
      {"C.C X", LOG_NOT_FOUND, "unchanged"},    // longer than what is left of the block
      {"D.C\nMY", LOG_NOT_FOUND, "unchanged"},  // the bytes that follow are the next line's
  };
  for (LogTable table : {table_of(lines), log_from_block(block)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.key));
      LogQuery query = query_for(c.key, 2, "unchanged");  // a small line_size: no cut here
      LogEntry* before = table.entry;
      EXPECT_EQ(log_find_name(table, query), c.result);
      EXPECT_EQ(query.line, c.line);
      if (c.result == LOG_OK) {
        ASSERT_TRUE(log_has_text(table.entry));
        EXPECT_EQ(log_text(table, table.entry), c.line);
      } else {
        EXPECT_EQ(table.entry, before);
      }

      table.entry = before;
      std::string_view view = "unchanged";
      EXPECT_EQ(log_view_name(table, c.key, view), c.result);
      EXPECT_EQ(view, c.line);
      if (c.result == LOG_OK) {
        EXPECT_EQ(view.data(), log_text(table, table.entry).data());  // not a copy
      } else {
        EXPECT_EQ(table.entry, before);
      }
    }
  }
}

TEST(LogTableTest, UpdateNameReplacesTheWholeNameOrAppends) {
  LogTable table = table_of({"A.CPP 01\n", "A.C 02\n"});
  LogQuery query = query_for("A.C", 7, "A.C 99\n");
  EXPECT_EQ(log_update_name(table, query), LOG_OK);
  EXPECT_EQ(texts_of(table), (std::vector<std::string>{"A.CPP 01\n", "A.C 99\n"}));
  EXPECT_EQ(log_text(table, table.entry), "A.C 99\n");
  EXPECT_EQ(query.line, "A.C 02\n");

  LogQuery absent = query_for("A", 5, "A 77\n");
  EXPECT_EQ(log_update_name(table, absent), LOG_OK);
  EXPECT_EQ(texts_of(table), (std::vector<std::string>{"A.CPP 01\n", "A.C 99\n", "A 77\n"}));
  EXPECT_FALSE(log_has_text(table.entry));

  LogQuery found = query_for("A", 81);
  EXPECT_EQ(log_find_name(table, found), LOG_OK);
  EXPECT_EQ(found.line, "A 77\n");
}

// The name index has to follow every change of text, whichever operation
// makes it, and keep the chain order when a line takes a name that a later
// line already holds.
TEST(LogTableTest, NameIndexFollowsChangedNames) {
  LogTable table = table_of({"X.C 01\n", "Y.C 02\n", "Z.C 03\n"});
  LogQuery rename = query_for("X.C", 7, "Z.C 11\n");  // a generic update, ahead of line 3
  EXPECT_EQ(log_update(table, rename), LOG_OK);
  rename = query_for("Y.C", 7, "W.C 22\n");  // an update by name
  EXPECT_EQ(log_update_name(table, rename), LOG_OK);
  EXPECT_EQ(texts_of(table), (std::vector<std::string>{"Z.C 11\n", "W.C 22\n", "Z.C 03\n"}));

  // Each pair: a name and the line found for it; an empty line for none.
  auto expect_names = [&table](const std::vector<std::pair<std::string, std::string>>& names) {
    for (const auto& [key, line] : names) {
      SCOPED_TRACE(key);
      LogQuery query = query_for(key, 81);
      EXPECT_EQ(log_find_name(table, query), line.empty() ? LOG_NOT_FOUND : LOG_OK);
      EXPECT_EQ(query.line, line);
    }
  };
  expect_names({{"Z.C", "Z.C 11\n"}, {"W.C", "W.C 22\n"}, {"X.C", ""}, {"Y.C", ""}});

  // Line 1 leaves Z.C again: line 3 is then the first Z.C line.
  rename = query_for("Z.C 11", 7, "V.C 33\n");
  EXPECT_EQ(log_update(table, rename), LOG_OK);
  expect_names({{"Z.C", "Z.C 03\n"}, {"V.C", "V.C 33\n"}, {"W.C", "W.C 22\n"}});
}

// A loaded block keeps its lines where they are; only what changes is
// stored anew, and the index covers both.
TEST(LogTableTest, BlockLinesAreFoundChangedAndSavedLikeAppendedOnes) {
  LogTable table = log_from_block("A.C 01\nB.C 02\r\nA.C 03\n\nC.C 04");
  EXPECT_EQ(texts_of(table),
            (std::vector<std::string>{"A.C 01\n", "B.C 02\r\n", "A.C 03\n", "\n", "C.C 04"}));
  EXPECT_FALSE(log_has_text(table.entry));
  LogQuery query = query_for("A.C", 81);
  EXPECT_EQ(log_find_name(table, query), LOG_OK);
  EXPECT_EQ(query.line, "A.C 01\n");
  query = query_for("C.C", 81);
  EXPECT_EQ(log_find_name(table, query), LOG_OK);
  EXPECT_EQ(query.line, "C.C 04");

  LogQuery update = query_for("B.C", 7, "B.C 99\n");
  EXPECT_EQ(log_update_name(table, update), LOG_OK);
  EXPECT_EQ(log_append(table, "D.C 05\n", 7), LOG_OK);
  EXPECT_EQ(texts_of(table), (std::vector<std::string>{"A.C 01\n", "B.C 99\n", "A.C 03\n", "\n",
                                                       "C.C 04", "D.C 05\n"}));
  EXPECT_TRUE(log_text(log_from_block(""), log_head(log_from_block(""))).empty());
}

// Many names, renamed and appended past the index's first size: every one is
// still found, and the first in chain order wins among equal names.
TEST(LogTableTest, IndexKeepsEveryNameThroughGrowthAndRenames) {
  std::string block;
  for (int i = 0; i < 3000; ++i) block += numbered("N", i, " x\n");
  LogTable table = log_from_block(block);
  for (int i = 0; i < 3000; i += 3) {
    LogQuery rename = query_for(numbered("N", i, " "), 81, numbered("R", i, "\n"));
    ASSERT_EQ(log_update(table, rename), LOG_OK);
  }
  for (int i = 0; i < 3000; ++i) {
    std::string line = numbered("M", i % 100, " ") + numbered("", i, "\n");
    log_append(table, line, line.size());
  }
  for (int i = 0; i < 3000; ++i) {
    bool renamed = i % 3 == 0;
    LogQuery query = query_for(numbered(renamed ? "R" : "N", i, ""), 81);
    ASSERT_EQ(log_find_name(table, query), LOG_OK) << i;
    EXPECT_EQ(query.line, renamed ? numbered("R", i, "\n") : numbered("N", i, " x\n"));
    LogQuery gone = query_for(numbered(renamed ? "N" : "R", i, ""), 81);
    EXPECT_EQ(log_find_name(table, gone), LOG_NOT_FOUND) << i;
  }
  LogQuery query = query_for("M7", 81);
  EXPECT_EQ(log_find_name(table, query), LOG_OK);
  EXPECT_EQ(query.line, "M7 7\n");
}

// A few names over many lines, so that the lines of one name share a probe
// run and other names' lines sit between them; lines are renamed to names
// that earlier and later lines hold, replaced and appended in a random order.
// After every change each name is looked up, and the answer must be the
// first of its lines in chain order, as a plain list of lines gives it.
TEST(LogTableTest, LookupsGiveTheFirstLineOfANameWhateverTheOrderOfChanges) {
  const std::vector<std::string> names = {"A.C", "B.C", "C.C", "D.C", "E.C"};
  auto first_of = [](const std::vector<std::string>& lines, const std::string& name) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].starts_with(name + " ")) return static_cast<int>(i);
    }
    return -1;
  };
  std::mt19937 random(33);
  for (bool loaded : {true, false}) {
    SCOPED_TRACE(loaded ? "loaded" : "appended");
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i)
      lines.push_back(names[random() % names.size()] + numbered(" ", i, "\n"));
    std::string block;
    for (const std::string& line : lines) block += line;
    LogTable table = loaded ? log_from_block(block) : table_of(lines);
    for (int step = 0; step < 400; ++step) {
      const std::string& from = names[random() % names.size()];
      std::string line = names[random() % names.size()] + numbered(" ", 100 + step, "\n");
      int at = first_of(lines, from);
      switch (random() % 3) {
        case 0: {  // the first line of a name takes another name, or its own
          LogQuery query = query_for(from, line.size(), line);
          ASSERT_EQ(log_update_name(table, query), LOG_OK);
          break;
        }
        case 1: {  // a generic update by the line's first bytes
          LogQuery query = query_for(from + " ", line.size(), line);
          ASSERT_EQ(log_update(table, query), LOG_OK);
          break;
        }
        default:  // a new line past the index's first size
          ASSERT_EQ(log_append(table, line, line.size()), LOG_OK);
          at = -1;
          break;
      }
      if (at < 0) {
        lines.push_back(line);
      } else {
        lines[at] = line;
      }
      for (const std::string& name : names) {
        SCOPED_TRACE(name + numbered(" at step ", step, ""));
        int first = first_of(lines, name);
        std::string_view view;
        ASSERT_EQ(log_view_name(table, name, view), first < 0 ? LOG_NOT_FOUND : LOG_OK);
        if (first >= 0) {
          ASSERT_EQ(view, lines[first]);
        }
      }
    }
    EXPECT_EQ(texts_of(table), lines);
  }
}

TEST(LogTableTest, EveryOperationWithoutATableSaysSo) {
  LogTable none;
  LogQuery query = query_for("A", 81, "A 1\n");
  EXPECT_EQ(log_append(none, "A\n", 2), LOG_NO_TABLE);
  EXPECT_EQ(log_find(none, query), LOG_NO_TABLE);
  EXPECT_EQ(log_update(none, query), LOG_NO_TABLE);
  EXPECT_EQ(log_find_name(none, query), LOG_NO_TABLE);
  EXPECT_EQ(log_update_name(none, query), LOG_NO_TABLE);
  std::string_view view;
  EXPECT_EQ(log_view_name(none, "A", view), LOG_NO_TABLE);
  EXPECT_EQ(log_save(none, "unused.log"), LOG_NO_TABLE);
  EXPECT_EQ(log_head(none), nullptr);
  EXPECT_EQ(log_tail(none), nullptr);
  EXPECT_EQ(none.entry, nullptr);
  EXPECT_EQ(query.line, "A 1\n");
}

// Saves go to files of a scratch directory of their own.
using LogSaveTest = ScratchTest;

TEST_F(LogSaveTest, WritesTheTextsByteForByteAndNothingMore) {
  const std::string path = (dir_ / "run.log").string();
  write(path, std::string(500, '#'));  // a longer old file is replaced whole
  const std::vector<std::string> lines = {"A.C 05JAN92 03:04:05 PM\n", "B.C\r\n", "\n",
                                          std::string("Z\0Z", 3), "no line end"};
  std::string expected;
  for (const std::string& line : lines) expected += line;
  LogTable table = table_of(lines);
  EXPECT_EQ(log_save(table, path), LOG_OK);
  EXPECT_EQ(read(path), expected);
  for (LogEntry* entry = log_head(table); entry != nullptr; entry = log_next(table, entry)) {
    EXPECT_EQ(entry->status, 0);
  }

  // Saving again adds nothing: the file does not grow by itself.
  EXPECT_EQ(log_save(table, path), LOG_OK);
  EXPECT_EQ(read(path), expected);
}

TEST_F(LogSaveTest, EmptyTableSavesAnEmptyFile) {
  const std::string path = (dir_ / "empty.log").string();
  LogTable table = log_new();
  EXPECT_EQ(log_save(table, path), LOG_OK);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_EQ(table.entry->status, 0);
}

// Enough lines to fill several write chunks, with lines of uneven length so
// that the chunk edges fall at different places.
TEST_F(LogSaveTest, LongTableIsWrittenWhole) {
  const std::string path = (dir_ / "long.log").string();
  LogTable table = log_new();
  std::string expected;
  for (int i = 0; i < 30000; ++i) {
    std::string line = "FILE" + std::to_string(i) + ".C " + std::string(i % 17, '-') + "\n";
    log_append(table, line, line.size());
    expected += line;
  }
  ASSERT_GT(expected.size(), 4u * 64 * 1024);
  int error = -1;
  EXPECT_EQ(log_save(table, path, &error), LOG_OK);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(read(path), expected);
}

TEST_F(LogSaveTest, MissingDirectoryFailsWithTheCodeInTheFirstEntry) {
  const fs::path path = dir_ / "missing" / "run.log";
  LogTable table = table_of({"A.C 01\n", "B.C 02\n"});
  EXPECT_EQ(log_save(table, path.string()), LOG_FILE_ERROR);
  LogEntry* first = log_head(table);
  EXPECT_NE(first->status, 0);
  EXPECT_EQ(log_next(table, first)->status, 0);  // nothing else was tried
  EXPECT_FALSE(fs::exists(path.parent_path()));
}

TEST_F(LogSaveTest, FailedSaveLeavesTheOldFileWhole) {
  // A directory stands where the file should be: it cannot be replaced.
  const fs::path path = dir_ / "taken.log";
  fs::create_directory(path);
  write(path / "inside", "old");
  LogTable table = table_of({"A.C 01\n"});
  int error = 0;
  EXPECT_EQ(log_save(table, path.string(), &error), LOG_FILE_ERROR);
  EXPECT_EQ(error, EISDIR);  // the reason goes back to the caller
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(read(path / "inside"), "old");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(LogSaveTest, FileThatMayNotBeWrittenKeepsItsContent) {
  const fs::path locked = dir_ / "locked.log";
  write(locked, "old\n");
  UnwritableGuard read_only(locked);
  ASSERT_TRUE(read_only.ok());
  ASSERT_FALSE(std::ofstream(locked, std::ios::app));
  LogTable table = table_of({"A.C 01\n"});
  EXPECT_EQ(log_save(table, locked.string()), LOG_FILE_ERROR);
  EXPECT_NE(log_head(table)->status, 0);
  EXPECT_EQ(read(locked), "old\n");
}

// A changed line carries its length before its bytes and a loaded one ends
// at its line feed: lines of every length and of any bytes come back whole,
// in place, and are saved in chain order, across the loaded chunk and the
// chunks appended after it.
TEST_F(LogSaveTest, LinesOfAnyLengthAndByteKeepTheirPlaceAndBytes) {
  const std::string high_bytes("H.C \x80\xFF\x7F\x01\r\n", 10);
  const std::string zero_inside("Z.C \0 z\n", 8);
  const std::vector<std::string> replacements = {
      "B.C " + std::string(127 - 4, 'b'),            // a length of one byte, the largest
      "B.C " + std::string(128 - 4, 'b'),            // two bytes of length
      "B.C " + std::string(70000, 'b') + "\n",       // three bytes of length
      "B.C " + std::string(3 << 20, '\xFF') + "\n",  // longer than a write chunk
      high_bytes,
      "B.C\n",
  };
  std::string block = "A.C 01\n" + zero_inside + "B.C 02\n" + high_bytes;
  for (int i = 0; i < 5000; ++i) block += numbered("N", i, " x\n");
  block += "C.C no line end";
  for (const std::string& replacement : replacements) {
    LogTable table = log_from_block(block);
    std::vector<std::string> expected = texts_of(table);
    ASSERT_EQ(expected.size(), 5005u);
    EXPECT_EQ(expected[1], zero_inside);
    EXPECT_EQ(expected[3], high_bytes);
    // Appended lines fill further chunks behind the loaded ones.
    for (int i = 0; i < 5000; ++i) {
      std::string line = numbered("P", i, i % 2 == 0 ? "\n" : " \xC3\xA9\n");
      ASSERT_EQ(log_append(table, line, line.size()), LOG_OK);
      expected.push_back(line);
    }
    LogQuery update = query_for("B.C", 81, replacement);
    update.line_size = replacement.size();
    ASSERT_EQ(log_update_name(table, update), LOG_OK);
    EXPECT_EQ(log_text(table, table.entry), replacement);
    EXPECT_EQ(log_text(table, log_prev(table, table.entry)), zero_inside);
    expected[2] = replacement;
    LogQuery later = query_for("P4999", 81, "P4999 again\n");
    later.line_size = 12;
    ASSERT_EQ(log_update_name(table, later), LOG_OK);
    expected.back() = "P4999 again\n";
    ASSERT_EQ(texts_of(table), expected);
    // Renamed or not, the line is the first under its name.
    LogQuery found = query_for(replacement.substr(0, 3), 81);
    ASSERT_EQ(log_find_name(table, found), LOG_OK);
    EXPECT_EQ(found.line, replacement);

    const std::string path = (dir_ / "odd.log").string();
    ASSERT_EQ(log_save(table, path), LOG_OK);
    std::string saved;
    for (const std::string& text : expected) saved += text;
    EXPECT_EQ(read(path), saved) << replacement.size();
  }
}

}  // namespace
