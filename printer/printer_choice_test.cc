/*
 * Checks the way from a raw device ID to the name of a definition: splitting the ID into fields,
 * reading table lines into rules, and taking the first rule that fits a report. The helpers device
 * and queue build the reports by hand, so no spooler or printer is asked. One test reads the real
 * printers.tab from the source tree, and a change to that table can therefore fail it; the others
 * make their own rules and ID files.
 */
#include "printer/printer_choice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// The rules of the shipped table.
std::vector<ChoiceRule> shipped_rules() {
  // A table that cannot be opened yields no lines and so an empty list, which the caller has to
  // check for.
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/printers/printers.tab");
  std::vector<ChoiceRule> rules;
  std::string line;
  ChoiceRule rule;
  while (std::getline(in, line)) {
    // One rule object serves all lines, because parse_choice_rule clears it before filling it and
    // the list takes a copy.
    if (parse_choice_rule(line, rule)) rules.push_back(rule);
  }
  return rules;
}

// Fields may come in any order, and text without a colon is skipped. In the row with odd blanks
// the command set ends in a comma, and the empty token after it is dropped. "CMD:" without a value
// still sets has_command_set: such a printer fits only model lines whose token is "-", while one
// with no CMD field fits on its name alone.
TEST(DeviceId, ShortAndLongKeysOddSpacing) {
  struct {
    const char* id;
    const char* manufacturer;
    const char* model;
    std::vector<std::string> command_set;
    bool has_command_set;
  } const cases[] = {
      {"MFG:EPSON;CMD:ESCPL2,BDC,D4;MDL:LQ-590;CLS:PRINTER;DES:EPSON LQ-590;",
       "EPSON",
       "LQ-590",
       {"ESCPL2", "BDC", "D4"},
       true},
      {"MANUFACTURER:OKI DATA CORP;COMMAND SET:PJL,PCL,IBMPPR,EPSONFX,PCLXL;MODEL:B410;"
       "CLASS:PRINTER;",
       "OKI DATA CORP",
       "B410",
       {"PJL", "PCL", "IBMPPR", "EPSONFX", "PCLXL"},
       true},
      {"MFG:Kyocera;MODEL:Kyocera CS-C2525E;COMMAND SET: POSTSCRIPT,PJL,PCL",
       "Kyocera",
       "Kyocera CS-C2525E",
       {"POSTSCRIPT", "PJL", "PCL"},
       true},
      {" mfg : EPSON ;  Mdl :  LQ-2090 ; cmd : ESCPL2 , BDC ,; ",
       "EPSON",
       "LQ-2090",
       {"ESCPL2", "BDC"},
       true},
      {"MFG:HP;MDL:HP LaserJet 4MP;", "HP", "HP LaserJet 4MP", {}, false},
      {"MFG:X;CMD:;MDL:Y", "X", "Y", {}, true},
      {"", "", "", {}, false},
      {"no fields at all", "", "", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const DeviceId id = parse_device_id(c.id);
    EXPECT_EQ(id.manufacturer, c.manufacturer);
    EXPECT_EQ(id.model, c.model);
    EXPECT_EQ(id.command_set, c.command_set);
    EXPECT_EQ(id.has_command_set, c.has_command_set);
  }
  EXPECT_EQ(device_id_make_and_model(parse_device_id("MFG:EPSON;MDL:LQ-590;")), "EPSON LQ-590");
  // The maker is compared without regard to case, and the model is returned as the ID spells it.
  EXPECT_EQ(device_id_make_and_model(parse_device_id("MFG:HP;MDL:hp LaserJet 1000;")),
            "hp LaserJet 1000");
  // "HPX 1" begins with the letters HP, but the next character is no blank, so the maker is still
  // put in front.
  EXPECT_EQ(device_id_make_and_model(parse_device_id("MFG:HP;MDL:HPX 1;")), "HP HPX 1");
  EXPECT_EQ(device_id_make_and_model(parse_device_id("CMD:PCL;")), "");
}

TEST(ChoiceTable, RulesOfALine) {
  ChoiceRule rule;
  EXPECT_FALSE(parse_choice_rule("* a comment", rule));
  EXPECT_FALSE(parse_choice_rule("   ", rule));
  EXPECT_FALSE(parse_choice_rule("perhaps escp.def", rule));
  // ESCPL2 is taken as the token, which leaves nothing for the pattern, and a model line needs
  // one.
  EXPECT_FALSE(parse_choice_rule("model escp.def ESCPL2", rule));
  EXPECT_FALSE(parse_choice_rule("driver", rule));
  // Runs of blanks and tabs separate the first three words; the pattern is the trimmed rest of the
  // line, so it keeps the blank inside "EPSON LQ-*".
  ASSERT_TRUE(parse_choice_rule("  MODEL  escp.def\tESCPL2   EPSON LQ-*  ", rule));
  EXPECT_EQ(rule.kind, RuleKind::kModel);
  EXPECT_EQ(rule.definition, "escp.def");
  EXPECT_EQ(rule.token, "ESCPL2");
  EXPECT_EQ(rule.pattern, "EPSON LQ-*");
  // An exclude line names no definition, so its token follows the keyword directly.
  ASSERT_TRUE(parse_choice_rule("exclude - *Stylus Photo*", rule));
  EXPECT_EQ(rule.kind, RuleKind::kExclude);
  EXPECT_EQ(rule.token, "-");
  EXPECT_EQ(rule.pattern, "*Stylus Photo*");
  ASSERT_TRUE(parse_choice_rule("driverless pdf.def", rule));
  EXPECT_EQ(rule.kind, RuleKind::kDriverless);
  EXPECT_EQ(rule.definition, "pdf.def");
}

// Fills the name from the ID, as the report for a real USB device does. Driverless and driver
// rules ask for a queue, so a report from here can fit only model, exclude and other lines.
PrinterReport device(const std::string& id) {
  PrinterReport report;
  report.source = PrinterSource::kDevice;
  report.device_id = id;
  report.make_and_model = device_id_make_and_model(parse_device_id(id));
  return report;
}

// The name and the ID are given separately because a pattern may match either: a queue with an
// empty name can still fit through the maker and model in its ID.
PrinterReport queue(const std::string& make_and_model, const std::string& uri,
                    const std::string& id, bool has_driver) {
  PrinterReport report;
  report.source = PrinterSource::kQueue;
  report.make_and_model = make_and_model;
  report.device_uri = uri;
  report.device_id = id;
  report.has_driver = has_driver;
  return report;
}

TEST(ChoiceTable, ShippedTableChoosesByWhatThePrinterSays) {
  const std::vector<ChoiceRule> rules = shipped_rules();
  // With no rules each row below would fail with an empty name, so the test stops here with a
  // single failure.
  ASSERT_FALSE(rules.empty());
  PrinterReport silent;
  // A silent report is neither queue nor device, so only an other line can fit it.
  silent.source = PrinterSource::kSilent;
  // Each row pairs a report with the definition expected from the whole table, so the order of its
  // lines counts too. Tokens are compared whole: a printer that lists PCLXL but not PCL does not
  // fit a line that asks for PCL. The LQ-690 queue has a name that looks like a dot-matrix
  // printer, yet its ipp: address makes the driverless line take it first.
  struct {
    const char* what;
    PrinterReport report;
    const char* definition;
  } const cases[] = {
      {"24-pin dot matrix",
       device("MFG:EPSON;CMD:ESCPL2,BDC,D4;MDL:LQ-590;CLS:PRINTER;DES:EPSON LQ-590;"), "escp.def"},
      {"24-pin without a command set", device("MFG:EPSON;MDL:LQ-350;"), "escp.def"},
      {"odd spacing", device(" MFG : EPSON ; MDL : DLQ-3500 ; CMD : BDC , ESCPL2 ;"), "escp.def"},
      {"9-pin", device("MFG:EPSON;CMD:EPSONFX,BDC;MDL:FX-890;"), "escp9.def"},
      {"9-pin that reports another command set", device("MFG:EPSON;CMD:BDC;MDL:LX-350;"),
       "plain.def"},
      {"Proprinter", device("MFG:IBM;MDL:Proprinter III;CMD:IBMPPR;"), "proprinter.def"},
      {"PCL 5 laser",
       device("MFG:Hewlett-Packard;CMD:PJL,MLC,PCL,PCLXL,POSTSCRIPT;MDL:HP LaserJet 1220;"),
       "pcl5.def"},
      {"PCL 5 laser, long keys",
       device("MANUFACTURER:Kyocera;COMMAND SET: POSTSCRIPT,PJL,PCL;MODEL:Kyocera FS-1020D;"),
       "pcl5.def"},
      {"PCL XL only", device("MFG:Hewlett-Packard;CMD:PJL,PCLXL,POSTSCRIPT;MDL:HP LaserJet P3015;"),
       "plain.def"},
      {"host-based laser", device("MFG:Hewlett-Packard;MDL:HP LaserJet 1020;CMD:ACL;"),
       "plain.def"},
      {"photo inkjet with ESC/P 2",
       device("MFG:EPSON;CMD:ESCPL2,BDC,D4,D4PX,ESCPR2;MDL:Stylus Photo 1500;"), "plain.def"},
      {"L-series inkjet", device("MFG:EPSON;CMD:ESCPL2,BDC,D4,D4PX,ESCPR2;MDL:L3150 Series;"),
       "plain.def"},
      {"inkjet with PCL", device("MFG:HP;MDL:Deskjet 5700;CMD:MLC,PCL,PML,DW-PCL,DESKJET,DYN;"),
       "plain.def"},
      {"device that tells nothing", silent, "plain.def"},
      {"sample Epson 24-pin queue", queue("Epson 24-Pin Series", "usb://EPSON/LQ", "", true),
       "escp.def"},
      {"sample Epson 9-pin queue", queue("Epson 9-Pin Series", "parallel:/dev/lp0", "", true),
       "escp9.def"},
      {"sample LaserJet queue",
       queue("HP LaserJet Series PCL 4/5", "socket://10.0.0.9", "MFG:HP;MDL:HP LaserJet;CMD:PCL;",
             true),
       "pcl5.def"},
      {"sample DeskJet queue",
       queue("HP DeskJet Series", "usb://HP/DeskJet", "MFG:HP;MDL:HP DeskJet;CMD:PCL;", true),
       "pdf.def"},
      {"escpr queue",
       queue("Epson XP-600 Series, Epson Inkjet Printer Driver (ESC/P-R) for Linux",
             "usb://EPSON/XP-600", "MFG:EPSON;CMD:ESCPL2,BDC,D4,D4PX,ESCPR2;MDL:XP-600 Series;",
             true),
       "pdf.def"},
      {"PDF printer queue", queue("Generic PDF Printer", "lpd://host/q", "", true), "pdf.def"},
      {"driverless queue", queue("Office 3000", "ipps://office.local/ipp/print", "", true),
       "pdf.def"},
      {"driverless raw queue", queue("", "dnssd://Office._ipp._tcp.local/", "", false), "pdf.def"},
      {"driver made for a driverless printer",
       queue("Kyocera ECOSYS - IPP Everywhere", "usb://Kyocera/ECOSYS",
             "MFG:Kyocera;MDL:ECOSYS;CMD:PCL,PDF;", true),
       "pdf.def"},
      {"dot matrix before driverless? no: driverless first",
       queue("EPSON LQ-690", "ipp://lq.local/ipp", "", true), "pdf.def"},
      {"raw queue", queue("", "usb://EPSON/LQ-590", "", false), "plain.def"},
      {"raw queue of a dot-matrix printer with an ID",
       queue("", "usb://EPSON/LQ-590", "MFG:EPSON;CMD:ESCPL2;MDL:LQ-590;", false), "escp.def"},
      {"a file", PrinterReport{}, "plain.def"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chosen_definition(rules, c.report), c.definition) << c.what;
  }
}

// The steps share one list and shorten it as they go, so their order matters.
TEST(ChoiceTable, FirstFittingLineWins) {
  std::vector<ChoiceRule> rules;
  for (const char* line : {"model one.def - EPSON *", "exclude - EPSON X*",
                           "model two.def - EPSON *", "other three.def"}) {
    ChoiceRule rule;
    ASSERT_TRUE(parse_choice_rule(line, rule)) << line;
    rules.push_back(rule);
  }
  // "EPSON X1" fits the first model line before the exclude line is reached, so the exclusion has
  // no effect.
  EXPECT_EQ(chosen_definition(rules, device("MFG:EPSON;MDL:X1;")), "one.def");
  rules.erase(rules.begin());
  // Now the exclude line comes first and matches "EPSON X1"; the model line for two.def is passed
  // over, and the other line, which exclusions do not touch, decides.
  EXPECT_EQ(chosen_definition(rules, device("MFG:EPSON;MDL:X1;")), "three.def");
  // "EPSON Y1" does not match "EPSON X*", so the model line after the exclusion still counts.
  EXPECT_EQ(chosen_definition(rules, device("MFG:EPSON;MDL:Y1;")), "two.def");
  rules.pop_back();
  // Without the other line nothing fits an HP printer. The empty result is what
  // choose_printer_definition replaces with plain.def.
  EXPECT_EQ(chosen_definition(rules, device("MFG:HP;MDL:Y1;")), "");
}

TEST(UsbPrinter, DeviceIdFromTheKernelsFolder) {
  const fs::path root = make_scratch_directory("vesk-usb-");
  ASSERT_FALSE(root.empty());
  // The scratch folder stands in for /sys, so only the part of the path below it has to be built.
  fs::create_directories(root / "class/usbmisc/lp1/device");
  std::ofstream(root / "class/usbmisc/lp1/device/ieee1284_id")
      << "MFG:EPSON;CMD:ESCPL2,BDC;MDL:LQ-590;CLS:PRINTER;\n";
  fs::create_directories(root / "class/usbmisc/lp2/device");
  std::ofstream(root / "class/usbmisc/lp2/device/ieee1284_id") << "";
  const std::string sys = root.string();
  // The line end written to the file is not part of the ID returned.
  EXPECT_EQ(usb_printer_device_id("/dev/usb/lp1", sys),
            "MFG:EPSON;CMD:ESCPL2,BDC;MDL:LQ-590;CLS:PRINTER;");
  // An empty ID file and, for lp0 below, a file that does not exist give the same empty result.
  EXPECT_EQ(usb_printer_device_id("/dev/usb/lp2", sys), "");
  EXPECT_EQ(usb_printer_device_id("/dev/usb/lp0", sys), "");
  EXPECT_EQ(usb_printer_device_id("/dev/lp1", sys), "");
  EXPECT_EQ(usb_printer_device_id("/dev/usb/lp", sys), "");
  // What follows "lp" must be digits alone, so "1/../lp1" is refused before it becomes part of a
  // file path.
  EXPECT_EQ(usb_printer_device_id("/dev/usb/lp1/../lp1", sys), "");
  // A failed EXPECT does not leave the test, so the folder is removed in that case as well.
  remove_scratch_directory(root);
}

}  // namespace
