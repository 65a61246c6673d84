#include "output/paper.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "platform/platform.h"

namespace {

constexpr double kMillimetresPerInch = 25.4;

// A paper's name and its size in its own unit: the ISO sizes in
// millimetres, the American ones in inches.
struct NamedPaper {
  std::string_view name;
  double width;
  double length;
  bool millimetres;
};

// The usual names of paper, as the paper library knows them.
constexpr NamedPaper kPapers[] = {
    {"a0", 841, 1189, true},
    {"a1", 594, 841, true},
    {"a2", 420, 594, true},
    {"a3", 297, 420, true},
    {"a4", 210, 297, true},
    {"a5", 148, 210, true},
    {"a6", 105, 148, true},
    {"a7", 74, 105, true},
    {"a8", 52, 74, true},
    {"a9", 37, 52, true},
    {"a10", 26, 37, true},
    {"b0", 1000, 1414, true},
    {"b1", 707, 1000, true},
    {"b2", 500, 707, true},
    {"b3", 353, 500, true},
    {"b4", 250, 353, true},
    {"b5", 176, 250, true},
    {"b6", 125, 176, true},
    {"b7", 88, 125, true},
    {"b8", 62, 88, true},
    {"b9", 44, 62, true},
    {"b10", 31, 44, true},
    {"c5", 162, 229, true},
    {"dl", 110, 220, true},
    {"letter", 8.5, 11, false},
    {"legal", 8.5, 14, false},
    {"executive", 7.25, 10.5, false},
    {"note", 7.5, 10, false},
    {"halfletter", 5.5, 8.5, false},
    {"statement", 5.5, 8.5, false},
    {"tabloid", 11, 17, false},
    {"11x17", 11, 17, false},
    {"ledger", 17, 11, false},
    {"folio", 8.5, 13, false},
    {"quarto", 215, 275, true},
    {"10x14", 10, 14, false},
    {"comm10", 4.125, 9.5, false},
    {"monarch", 3.875, 7.5, false},
    {"flsa", 8.5, 13, false},
    {"flse", 8.5, 13, false},
    {"csheet", 17, 22, false},
    {"dsheet", 22, 34, false},
    {"esheet", 34, 44, false},
    {"archA", 9, 12, false},
    {"archB", 12, 18, false},
    {"archC", 18, 24, false},
    {"archD", 24, 36, false},
    {"archE", 36, 48, false},
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The paper that the file at |path| names; false when there is no such file
// (under exactly that name), or it names none that is known.
bool paper_of_file(const std::string& path, Paper& paper) {
  if (path.empty()) return false;
  TextFile file;
  if (!open_text_file(path, file).opened) return false;
  // Another file whose name differs only in case is not the one named.
  bool named = file.opened_path == path;
  bool found = false;
  std::string line;
  while (named && read_text_line(file, line)) {
    size_t start = 0;
    while (start < line.size() && is_blank(line[start])) ++start;
    if (start == line.size() || line[start] == '#') continue;
    size_t end = start;
    while (end < line.size() && !is_blank(line[end]) && line[end] != '#') ++end;
    found = named_paper(std::string_view(line).substr(start, end - start), paper);
    break;
  }
  close_text_file(file);
  return found;
}

}  // namespace

PaperSources paper_sources() {
  PaperSources sources;
  if (const char* papersize = std::getenv("PAPERSIZE")) sources.papersize = papersize;
  if (const char* paperconf = std::getenv("PAPERCONF")) sources.paperconf = paperconf;
  return sources;
}

bool named_paper(std::string_view name, Paper& paper) {
  for (const NamedPaper& known : kPapers) {
    if (!equal_ignoring_ascii_case(name, known.name)) continue;
    double unit = known.millimetres ? 1 / kMillimetresPerInch : 1;
    paper.width = known.width * unit;
    paper.length = known.length * unit;
    return true;
  }
  return false;
}

Paper system_paper(const PaperSources& sources) {
  Paper paper;
  if (named_paper(sources.papersize, paper) || paper_of_file(sources.paperconf, paper) ||
      paper_of_file(sources.system_file, paper)) {
    return paper;
  }
  return Paper{};
}

Paper paper_of_media(int width, int length) {
  constexpr double kHundredthsPerInch = 100 * kMillimetresPerInch;
  return Paper{width / kHundredthsPerInch, length / kHundredthsPerInch};
}
