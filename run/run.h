// The run driver: start-up in its fixed order, the choice of run mode and the
// search loop over the matching files. The log and list runs are in
// run/log_run.h, the step that prints one file in run/print_one.h.
#ifndef VESK_RUN_RUN_H_
#define VESK_RUN_RUN_H_

#include <string>
#include <vector>

#include "run/run_state.h"

// The program's base name: after the last '/' or '\' of its path, up to the
// first '.'.
std::string program_base_name(const std::string& program_path);

// The whole program; returns the exit status.
int run_program(const std::vector<std::string>& args);

// The search loop over the file pattern, as a plain or a log run. The
// caller closes the destination and saves the log.
int search_run(RunState& run);

#endif  // VESK_RUN_RUN_H_
