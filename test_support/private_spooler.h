// A private print spooler for a suite of end-to-end tests
// (tests/private_cupsd.sh): started in a short scratch directory (its socket
// path must fit a socket address), given its queues with lpadmin, and
// stopped and removed with the suite. The test backend "vesksink:" copies
// each job of a queue to out/QUEUE.prn, with its title, options and document
// format beside it; the system's own spooler is never touched.
#ifndef VESK_TEST_SUPPORT_PRIVATE_SPOOLER_H_
#define VESK_TEST_SUPPORT_PRIVATE_SPOOLER_H_

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support/scratch_directory.h"

namespace private_spooler {

// The whole of the file at |path|; empty when there is none.
inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline int shell(const std::string& command) { return std::system(command.c_str()); }

const std::string kScript = std::string(VESK_SOURCE_DIR) + "/tests/private_cupsd.sh";

struct PrivateSpooler {
  std::string root;  // its directory; empty until made

  // Makes its directory, named from |prefix|, with an empty start.log;
  // false when it cannot be made.
  bool make(const std::string& prefix) {
    root = make_scratch_directory(prefix).string();
    if (root.empty()) return false;
    std::ofstream(root + "/start.log");
    return true;
  }

  // Starts the spooler in its directory; |environment| holds assignments
  // for the script. False when it did not start (start.log says why).
  bool start(const std::string& environment = "") const {
    return shell(environment + "'" + kScript + "' start '" + root + "'" + log()) == 0;
  }

  // Stops the spooler and removes its directory.
  void stop() {
    if (root.empty()) return;
    shell("'" + kScript + "' stop '" + root + "'");
    remove_scratch_directory(root);
    root.clear();
  }

  std::string server() const { return root + "/cups.sock"; }
  std::string env() const { return "CUPS_SERVER='" + server() + "'"; }
  // Appended to a command: its output goes to start.log.
  std::string log() const { return " >> '" + root + "/start.log' 2>&1"; }
  std::string start_log() const { return slurp(root + "/start.log"); }

  // Adds the queue |name|, enabled, to the device |device| ("vesksink:" and
  // out/NAME.prn when empty), with the driver |driver| when one is given
  // and the further lpadmin options |options|. False when lpadmin refused.
  bool add_queue(const std::string& name, const std::string& driver = "",
                 const std::string& options = "", const std::string& device = "") const {
    const std::string uri = device.empty() ? "vesksink:" + root + "/out/" + name + ".prn" : device;
    return shell(env() + " lpadmin -p " + name + " -E -v '" + uri + "'" +
                 (driver.empty() ? "" : " -P '" + driver + "'") + options + log()) == 0;
  }

  // Waits until |queue| has done all its jobs: the script's status.
  int wait(const std::string& queue) const {
    return shell("'" + kScript + "' wait '" + root + "' " + queue);
  }

  // What the last job of |queue| left in out/QUEUE.prn|ending|.
  std::string out(const std::string& queue, const std::string& ending = "") const {
    return slurp(root + "/out/" + queue + ".prn" + ending);
  }

  // Removes what the jobs of |queue| left, so that the next job's stand alone.
  void forget(const std::string& queue) const {
    for (const char* ending : {"", ".type", ".title"}) {
      std::filesystem::remove(root + "/out/" + queue + ".prn" + ending);
    }
  }
};

}  // namespace private_spooler

#endif  // VESK_TEST_SUPPORT_PRIVATE_SPOOLER_H_
