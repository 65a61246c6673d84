// The paper that a PDF is drawn on: the system's paper, read as the paper
// library reads it, or the size a spooler queue names.
#ifndef VESK_OUTPUT_PAPER_H_
#define VESK_OUTPUT_PAPER_H_

#include <string>
#include <string_view>

#include "preview/printed_page.h"

// Where the system's paper is named. An empty text counts as unset.
struct PaperSources {
  std::string papersize;  // the variable PAPERSIZE: a paper's name
  std::string paperconf;  // the variable PAPERCONF: a file that names the paper
  std::string system_file = "/etc/papersize";
};

// The sources of this process: its PAPERSIZE and PAPERCONF.
PaperSources paper_sources();

// The paper of a name such as "a4", "A4" or "letter"; false for a name
// that is not a paper's.
bool named_paper(std::string_view name, Paper& paper);

// The system's paper: the one PAPERSIZE names, else the one named by the
// file that PAPERCONF names, else the one named by the system file; Letter
// when none does. A name that is not a paper's counts as unset. A file
// names its paper with the first word of its first line that is neither
// blank nor a comment (#).
Paper system_paper(const PaperSources& sources);

// The paper of a spooler's media size, in hundredths of a millimetre.
Paper paper_of_media(int width, int length);

#endif  // VESK_OUTPUT_PAPER_H_
