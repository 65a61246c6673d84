// The program entry: hands the arguments to the run driver and ends the
// process with its status.
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/run.h"

int main(int argc, char** argv) {
  start_process();
  std::vector<std::string> args(argv, argv + argc);
  if (args.empty()) args.emplace_back("vesk");
  exit_process(run_program(args));
}
