// Choosing the printer definition from what the printer at the destination
// says it is.
#include "printer/printer_choice.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/exit_status.h"
#include "base/tokens.h"
#include "base/wildcard.h"
#include "output/destination_name.h"
#include "platform/platform.h"
#include "platform/spooler.h"
#include "printer/printer_definition.h"
#include "settings/settings.h"

namespace {

constexpr std::string_view kBlanks = " \t\r\n";
// The table, found as a definition file is.
constexpr char kTableName[] = "printers.tab";
// What a preview draws as, and what a printer that fits no rule gets.
constexpr char kPreviewDefinition[] = "pdf.def";
constexpr char kPlainDefinition[] = "plain.def";

std::string_view trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return std::string_view();
  const size_t end = text.find_last_not_of(kBlanks);
  return text.substr(start, end - start + 1);
}

bool contains_text(std::string_view text, std::string_view part) {
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (equal_ignoring_ascii_case(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

// Whether the device address names a printer that the spooler reaches
// without a driver of this system, or the driver was made for such a one.
bool driverless(const PrinterReport& report) {
  for (std::string_view scheme : {"ipp:", "ipps:", "dnssd:", "implicitclass:"}) {
    if (report.device_uri.size() >= scheme.size() &&
        equal_ignoring_ascii_case(std::string_view(report.device_uri).substr(0, scheme.size()),
                                  scheme)) {
      return true;
    }
  }
  return contains_text(report.make_and_model, "driverless") ||
         contains_text(report.make_and_model, "IPP Everywhere");
}

// Whether a model or exclusion line fits: its pattern matches the make and
// model or the device ID's maker and model, and a printer that reports a
// command set holds the line's token.
bool model_line_fits(const ChoiceRule& rule, const PrinterReport& report) {
  if (report.source != PrinterSource::kQueue && report.source != PrinterSource::kDevice) {
    return false;
  }
  const DeviceId id = parse_device_id(report.device_id);
  const std::string from_id = device_id_make_and_model(id);
  const bool named =
      (!report.make_and_model.empty() &&
       wildcard_match(rule.pattern, report.make_and_model, BracketSets::kSets)) ||
      (!from_id.empty() && wildcard_match(rule.pattern, from_id, BracketSets::kSets));
  if (!named) return false;
  if (rule.token == "-" || !id.has_command_set) return true;
  for (const std::string& token : id.command_set) {
    if (equal_ignoring_ascii_case(token, rule.token)) return true;
  }
  return false;
}

// The table's rules; false, after the design's message for a definition
// file that cannot be opened, when there is no table.
bool read_choice_table(std::vector<ChoiceRule>& rules) {
  TextFile file;
  if (!open_definition_file(kTableName, file)) return false;
  std::string line;
  ChoiceRule rule;
  while (read_text_line(file, line)) {
    if (parse_choice_rule(line, rule)) rules.push_back(rule);
  }
  close_text_file(file);
  return true;
}

// The destination named "/dev/usb/lpN", as a path or where PRN falls back to
// it, reports the device ID that the kernel publishes for it.
PrinterReport device_report(const std::string& device) {
  PrinterReport report;
  report.source = PrinterSource::kSilent;
  report.device_id = usb_printer_device_id(device);
  if (!report.device_id.empty()) {
    report.source = PrinterSource::kDevice;
    report.make_and_model = device_id_make_and_model(parse_device_id(report.device_id));
  }
  return report;
}

PrinterReport queue_report(const SpoolerPrinter& printer) {
  PrinterReport report;
  report.source = PrinterSource::kQueue;
  report.make_and_model = printer.make_and_model;
  report.device_uri = printer.device_uri;
  report.device_id = printer.device_id;
  report.has_driver = printer.has_driver;
  return report;
}

// Whether something exists at |path| (a device node included).
bool exists(const std::string& path) {
  uint64_t device = 0;
  uint64_t inode = 0;
  return path_identity(path, device, inode);
}

// Whether |path| and |other| name the same file (NUL and CON under any name).
bool same_file(const std::string& path, const std::string& other) {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t other_device = 0;
  uint64_t other_inode = 0;
  return path_identity(path, device, inode) && path_identity(other, other_device, other_inode) &&
         device == other_device && inode == other_inode;
}

// What the printer at the run's destination says it is, resolved as the
// destination will be opened: PRN and LPT1 the spooler's queue when one
// answers, else the parallel device, else the USB printer device.
PrinterReport ask_printer() {
  const std::string& name = settings.destination;
  const DestinationTarget target = destination_target(name);
  PrinterReport report;
  SpoolerPrinter printer;
  switch (target.kind) {
    case DestinationKind::kPdfPreview:
      report.source = PrinterSource::kPreview;
      return report;
    case DestinationKind::kSpooler:
      report.source = PrinterSource::kSilent;
      if (ask_spooler_printer(name, target.where, printer) == SpoolerAnswer::kAnswered) {
        report = queue_report(printer);
      }
      return report;
    case DestinationKind::kSocket:
      report.source = PrinterSource::kSilent;
      return report;
    case DestinationKind::kParallelPort: {
      if (target.port == 0) {
        const SpoolerAnswer answer = ask_spooler_printer(name, "", printer);
        if (answer == SpoolerAnswer::kAnswered) return queue_report(printer);
        if (answer == SpoolerAnswer::kUnknown) {
          report.source = PrinterSource::kSilent;
          return report;
        }
      }
      const std::string parallel = "/dev/lp" + std::to_string(target.port);
      const std::string usb = "/dev/usb/lp" + std::to_string(target.port);
      if (!exists(parallel) && exists(usb)) return device_report(usb);
      report.source = PrinterSource::kSilent;
      return report;
    }
    case DestinationKind::kDevice:
      // NUL and CON hold no printer; a serial port may.
      if (target.where != "/dev/null" && target.where != "/dev/tty") {
        report.source = PrinterSource::kSilent;
      }
      return report;
    case DestinationKind::kFile:
      break;
  }
  // A device named by its path may be a printer; a USB printer device says
  // what it is.
  if (is_character_device(name) && !same_file(name, "/dev/null") && !same_file(name, "/dev/tty")) {
    return device_report(name);
  }
  return report;
}

// Says once, on standard error, what was chosen for a printer.
void say_choice(const PrinterReport& report, const std::string& definition) {
  if (report.source == PrinterSource::kNone || report.source == PrinterSource::kPreview) return;
  if (report.make_and_model.empty()) {
    console_reason(settings.destination, "the printer does not say what it is: printing with " +
                                             definition + " (name a definition with /PF:)");
  } else {
    console_reason(settings.destination, report.make_and_model + ": printing with " + definition);
  }
}

}  // namespace

DeviceId parse_device_id(std::string_view id) {
  DeviceId parsed;
  size_t pos = 0;
  while (pos < id.size()) {
    size_t end = id.find(';', pos);
    if (end == std::string_view::npos) end = id.size();
    const std::string_view field = id.substr(pos, end - pos);
    pos = end + 1;
    const size_t colon = field.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = trimmed(field.substr(0, colon));
    const std::string_view value = trimmed(field.substr(colon + 1));
    if (equal_ignoring_ascii_case(key, "MFG") || equal_ignoring_ascii_case(key, "MANUFACTURER")) {
      parsed.manufacturer = std::string(value);
    } else if (equal_ignoring_ascii_case(key, "MDL") || equal_ignoring_ascii_case(key, "MODEL")) {
      parsed.model = std::string(value);
    } else if (equal_ignoring_ascii_case(key, "CMD") ||
               equal_ignoring_ascii_case(key, "COMMAND SET")) {
      parsed.has_command_set = true;
      parsed.command_set.clear();
      size_t from = 0;
      while (from <= value.size()) {
        size_t comma = value.find(',', from);
        if (comma == std::string_view::npos) comma = value.size();
        const std::string_view token = trimmed(value.substr(from, comma - from));
        if (!token.empty()) parsed.command_set.push_back(std::string(token));
        from = comma + 1;
      }
    }
  }
  return parsed;
}

std::string device_id_make_and_model(const DeviceId& id) {
  if (id.manufacturer.empty()) return id.model;
  if (id.model.empty()) return id.manufacturer;
  const std::string_view model(id.model);
  if (model.size() > id.manufacturer.size() &&
      equal_ignoring_ascii_case(model.substr(0, id.manufacturer.size()), id.manufacturer) &&
      model[id.manufacturer.size()] == ' ') {
    return id.model;
  }
  return id.manufacturer + " " + id.model;
}

bool parse_choice_rule(std::string_view line, ChoiceRule& rule) {
  const std::string_view text = trimmed(line);
  if (text.empty() || text[0] == '*') return false;
  size_t pos = 0;
  const std::string_view kind = next_token(text, pos, kBlanks);
  rule = ChoiceRule{};
  if (equal_ignoring_ascii_case(kind, "exclude")) {
    rule.kind = RuleKind::kExclude;
  } else {
    if (equal_ignoring_ascii_case(kind, "driverless")) {
      rule.kind = RuleKind::kDriverless;
    } else if (equal_ignoring_ascii_case(kind, "model")) {
      rule.kind = RuleKind::kModel;
    } else if (equal_ignoring_ascii_case(kind, "driver")) {
      rule.kind = RuleKind::kDriver;
    } else if (equal_ignoring_ascii_case(kind, "other")) {
      rule.kind = RuleKind::kOther;
    } else {
      return false;
    }
    rule.definition = std::string(next_token(text, pos, kBlanks));
    if (rule.definition.empty()) return false;
  }
  if (rule.kind == RuleKind::kExclude || rule.kind == RuleKind::kModel) {
    rule.token = std::string(next_token(text, pos, kBlanks));
    rule.pattern = std::string(trimmed(text.substr(pos)));
    if (rule.pattern.empty()) return false;
  }
  return true;
}

std::string chosen_definition(const std::vector<ChoiceRule>& rules, const PrinterReport& report) {
  const bool queue = report.source == PrinterSource::kQueue;
  bool excluded = false;
  for (const ChoiceRule& rule : rules) {
    switch (rule.kind) {
      case RuleKind::kDriverless:
        if (queue && driverless(report)) return rule.definition;
        break;
      case RuleKind::kExclude:
        if (!excluded && model_line_fits(rule, report)) excluded = true;
        break;
      case RuleKind::kModel:
        if (!excluded && model_line_fits(rule, report)) return rule.definition;
        break;
      case RuleKind::kDriver:
        if (queue && report.has_driver) return rule.definition;
        break;
      case RuleKind::kOther:
        return rule.definition;
    }
  }
  return "";
}

std::string usb_printer_device_id(const std::string& device, const std::string& system_root) {
  constexpr std::string_view kPrefix = "/dev/usb/lp";
  if (!device.starts_with(kPrefix) || device.size() == kPrefix.size()) return "";
  const std::string number = device.substr(kPrefix.size());
  if (number.find_first_not_of("0123456789") != std::string::npos) return "";
  TextFile file;
  const std::string path = system_root + "/class/usbmisc/lp" + number + "/device/ieee1284_id";
  if (!open_text_file(path, file).opened) return "";
  std::string id;
  read_text_line(file, id);
  close_text_file(file);
  return std::string(trimmed(id));
}

int choose_printer_definition(CodePage& code_page) {
  const PrinterReport report = ask_printer();
  std::string definition = kPreviewDefinition;
  if (report.source != PrinterSource::kPreview) {
    std::vector<ChoiceRule> rules;
    if (!read_choice_table(rules)) return STATUS_FILE_NOT_OPENED;
    definition = chosen_definition(rules, report);
    if (definition.empty()) definition = kPlainDefinition;
  }
  int status = read_chosen_definition(definition);
  if (status == STATUS_OK) status = open_definition_code_page(code_page);
  if (status == STATUS_OK) say_choice(report, definition);
  return status;
}
