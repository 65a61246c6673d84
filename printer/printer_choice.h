// The chooser's side of the printer definition: what the printer at the
// destination says it is, the table printers.tab that turns that into the
// name of a shipped definition, and the reading of that definition when the
// destination is first opened.
#ifndef VESK_PRINTER_PRINTER_CHOICE_H_
#define VESK_PRINTER_PRINTER_CHOICE_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/transcode.h"

// Where what is known of the printer came from.
enum class PrinterSource {
  kNone,     // a file, NUL or CON: no printer, and nothing is said
  kPreview,  // a PDF preview, which draws as pdf.def
  kSilent,   // a queue, device or network printer that told nothing
  kQueue,    // a spooler queue that answered
  kDevice,   // a printer device that published its device ID
};

// What the printer at the destination says it is.
struct PrinterReport {
  PrinterSource source = PrinterSource::kNone;
  std::string make_and_model;  // the queue's, or the device ID's maker and model
  std::string device_uri;      // a queue's device address
  std::string device_id;       // the IEEE 1284 device ID, empty when none
  bool has_driver = false;     // a queue that converts documents for its printer
};

// The fields of an IEEE 1284 device ID that the choice reads; keys are taken
// in their short and long forms, in any case, with blanks around them.
struct DeviceId {
  std::string manufacturer;  // MFG or MANUFACTURER
  std::string model;         // MDL or MODEL
  // CMD or COMMAND SET, split at its commas; |has_command_set| tells an ID
  // that reports none from one that reports an empty set.
  std::vector<std::string> command_set;
  bool has_command_set = false;
};

DeviceId parse_device_id(std::string_view id);

// The maker and model that a device ID names: the model alone when it begins
// with the maker's name already.
std::string device_id_make_and_model(const DeviceId& id);

// One line of printers.tab.
enum class RuleKind {
  kDriverless,  // driverless DEF: a queue whose printer takes PDF documents itself
  kExclude,     // exclude TOKEN PATTERN: no later model line is tried
  kModel,       // model DEF TOKEN PATTERN: a printer that speaks DEF's language
  kDriver,      // driver DEF: any queue with a driver
  kOther,       // other DEF: anything
};

struct ChoiceRule {
  RuleKind kind = RuleKind::kOther;
  std::string definition;
  std::string token;    // "-": any command set
  std::string pattern;  // the rest of the line, blanks included
};

// The rule on |line|; false for a comment, an empty line or a line that is
// no rule.
bool parse_choice_rule(std::string_view line, ChoiceRule& rule);

// The definition that the first fitting rule names; empty when none fits.
std::string chosen_definition(const std::vector<ChoiceRule>& rules, const PrinterReport& report);

// The device ID that the kernel publishes for |device| when it is a USB
// printer device (/dev/usb/lpN): the file class/usbmisc/lpN/device/ieee1284_id
// under |system_root|. Empty when it is none or publishes none.
std::string usb_printer_device_id(const std::string& device,
                                  const std::string& system_root = "/sys");

// For a chooser: asks what printer the destination holds, reads the
// definition that printers.tab gives for it, says on standard error what was
// chosen and opens the definition's code page into |code_page|. Returns
// STATUS_OK, or STATUS_FILE_NOT_OPENED when the table or the chosen
// definition cannot be read.
int choose_printer_definition(CodePage& code_page);

#endif  // VESK_PRINTER_PRINTER_CHOICE_H_
