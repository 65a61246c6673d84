// Option switches: one switch understood by parse_switch, the command line's
// switches applied by apply_switches (twice per run, around the definition file).
#ifndef VESK_SETTINGS_SWITCHES_H_
#define VESK_SETTINGS_SWITCHES_H_

#include <string>
#include <vector>

// False until the first apply_switches call has returned 0.
extern bool first_pass_done;

// Working copy of the date of the last /D: switch (at most 8 characters).
extern std::string date_switch_text;

// Records one switch in settings. |text| is the switch as typed: it is
// recognised on its upper-cased form, while texts it carries (destination,
// paths, measurements) keep the case they were typed in. The first character
// is never looked at. Returns 0 when accepted, 1 when rejected. Prints only the
// two /F: lines and the two date error lines.
int parse_switch(const std::string& text);

// Applies args[2..]; args[0] is the program, args[1] the file pattern or
// list file. The first pass reports each rejected switch and asks
// "Continue? (Y/N) " (STATUS_DECLINED on N or at the end of input); the
// second is silent and then scales the pitch for compressed print. Returns
// STATUS_OK or STATUS_DECLINED.
int apply_switches(const std::vector<std::string>& args);

#endif  // VESK_SETTINGS_SWITCHES_H_
