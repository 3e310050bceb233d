// Every error of the inputs of lfsim driver, duct and optimise, through the real binary: the
// exit status and the one line on standard error, which names the file (or the option), the
// line and the key, and says what would work.
#include <gtest/gtest.h>

#include <regex>

#include "e2e_support.hpp"

namespace lfsim::test {
namespace {

// Runs the real binary once for each row of a table of faulty command lines and input files, each
// in a scratch folder of its own. Many rows start from one of two sound inputs, the argument list
// here and a TOML text, and alter them in one place, so that the expected message has one cause.
// The single test writes the files of a row, runs the subcommand and compares the exit status, the
// first line of standard error and the number of files in the folder. Expected line numbers follow
// the layout of the TOML text, so text and rows must change together.
const std::vector<std::string> datasheet{"driver", "--fs", "40", "--qms", "5", "--qes", "0.5", "--vas", "45", "--sd", "200", "--re", "6"};

// Takes base by value, so the shared datasheet list stays as it is and each row extends its own
// copy. The additions go to the end: adding --fs 41 to datasheet leaves --fs 40 in front, and the
// option is then given twice, as that row needs.
std::vector<std::string> args_with(std::vector<std::string> base, std::initializer_list<std::string> more) {
    base.insert(base.end(), more);
    return base;
}

const char* const good_toml =
    "[design]\ncase = 1\n[[vary]]\nvalue = \"V1\"\nmin = 2\nmax = 40\n[target]\nkind = \"flat\"\nfrom = 40\nto = 200\n";

// The rows fill this by position in braces, so the order of the members is the format of the
// table: a member inserted in the middle would shift the values of the rows.
struct ErrorCase {
    const char* what;
    // Must not be empty, and the first element must be the subcommand: the test reads args[0] to
    // decide whether the example inputs are copied.
    std::vector<std::string> args;
    // Maps a file name in the scratch folder to its content. An empty map leaves driver and duct
    // to start in an empty folder.
    std::map<std::string, std::string> files;  // beside the example's inputs (optimise) or alone
    // In these rows 2 goes with a command line that is wrong or incomplete in itself, such as an
    // unknown option or an option without its value, and 1 with values or files that cannot be
    // used, such as --qms -5 or a database that is not there. A driver set that lacks values gives
    // 1 too, while duct without --tuning gives 2.
    int status;
    std::string message;  // the first line of standard error
};

// One test runs the whole table, so a new error needs only a new row. The checks in the loop are
// EXPECT, not ASSERT, so a row that fails does not keep the later ones from running.
TEST(HelperErrors, EveryInputErrorOfDriverDuctAndOptimise) {
    const std::string db = "<speakers><speaker vendor=\"Acme\" model=\"W8\" fs=\"40\" qms=\"5\" sd=\"0.02\" re=\"6\"/>"
                           "<speaker vendor=\"Acme\" model=\"W10\" fs=\"abc\"/></speakers>";
    // With one speaker, the nearest models to W9 are the single entry 'Acme W8'. W8 itself has
    // neither qes nor bl, and neither vas nor mms, so picking it ends in the message for lacking
    // values; an attribute added here would change that row.
    const std::string db_ok = "<speakers><speaker vendor=\"Acme\" model=\"W8\" fs=\"40\" qms=\"5\" sd=\"0.02\" re=\"6\"/>"
                              "</speakers>";
    // Makes the file map of a row whose only file is optimise.toml. Rows that need a second file,
    // such as b.toml or t.frd, write out the map themselves.
    auto toml = [](const std::string& text) { return std::map<std::string, std::string>{{"optimise.toml", text}}; };
    // The table is built before the first run, so the example designs that become b.toml are read
    // here. Two messages can be checked by hand. Qts 0.5 with Qms 0.4 gives 1/0.5 - 1/0.4 = 2 -
    // 2.5 = -0.5, which leaves no positive Qes. In the short duct the model length grows with the
    // area and the end correction with its square root, so 2 cm² must grow by (11.68 / 0.4678)²,
    // about 623, for the two to meet: that is the 1247 cm² advised.
    const std::vector<ErrorCase> cases = {
        // driver
        {"unknown option", {"driver", "--fz", "40"}, {}, 2, "lfsim: unknown option '--fz' of driver; did you mean '--fs'?"},
        {"not a number", args_with(datasheet, {"--le", "0,6"}), {}, 2,
         "lfsim: option '--le' needs an inductance in mH as one number, found '0,6'"},
        {"value missing", {"driver", "--fs"}, {}, 2, "lfsim: option '--fs' needs a frequency in Hz"},
        {"given twice", args_with(datasheet, {"--fs", "41"}), {}, 2, "lfsim: option '--fs' is given twice; give it once"},
        {"non-positive", args_with({"driver", "--qms", "-5", "--fs", "40", "--qes", "0.5", "--vas", "45", "--sd", "200",
                                    "--re", "6"}, {}),
         {}, 1, "lfsim: driver: --qms must be a number above 0, found -5"},
        {"qts not below qms", {"driver", "--fs", "40", "--qms", "0.4", "--qts", "0.5", "--vas", "45", "--sd", "200", "--re", "6"},
         {}, 1,
         "lfsim: driver: --qts 0.5 is not below --qms 0.4, so no Qes (and no real Bl) gives it: 1/Qes = 1/Qts - 1/Qms "
         "must be above 0; give --qes or --bl instead"},
        {"values missing", {"driver", "--fs", "40", "--qms", "5", "--mms", "20"}, {}, 1,
         "lfsim: driver: lacks --re OHM (the voice-coil DC resistance), --qes Q or --bl TM (the electrical Q or the force "
         "factor) and --sd CM2 or --diameter CM (the radiating area); give them as options, for example --fs 40 --qms 5 "
         "--qes 0.5 --vas 50 --sd 200 --re 6"},
        {"model without database", args_with(datasheet, {"--model", "W8"}), {}, 2,
         "lfsim: options '--model', '--vendor' and '--entry' pick a driver of a database: give '--database FILE' with "
         "them"},
        {"database without model", {"driver", "--database", "db.xml"}, {{"db.xml", db_ok}}, 2,
         "lfsim: option '--database' needs '--model NAME': the model to take"},
        {"database missing", {"driver", "--database", "none.xml", "--model", "W8"}, {}, 1,
         "lfsim: none.xml: cannot open: No such file or directory"},
        {"database not XML", {"driver", "--database", "db.xml", "--model", "W8"}, {{"db.xml", "<speakers>\n<speaker"}}, 1,
         "lfsim: db.xml: line 2: not valid XML (Error parsing start element tag)"},
        {"database value not a number", {"driver", "--database", "db.xml", "--model", "W10"}, {{"db.xml", db}}, 1,
         "lfsim: db.xml: line 1: fs of Acme W10 must be a number, found 'abc'"},
        {"model not there", {"driver", "--database", "db.xml", "--model", "W9"}, {{"db.xml", db_ok}}, 1,
         "lfsim: db.xml: has no model 'W9'; the nearest are 'Acme W8' (give --model and --vendor as the database writes "
         "them)"},
        {"set lacks values", {"driver", "--database", "db.xml", "--model", "W8"}, {{"db.xml", db_ok}}, 1,
         "lfsim: db.xml: Acme W8: lacks --qes Q or --bl TM (the electrical Q or the force factor) and --vas L or --mms G "
         "(the mass and the suspension's compliance); give them as options, for example --fs 40 --qms 5 --qes 0.5 "
         "--vas 50 --sd 200 --re 6"},
        {"files there", datasheet, {{"drive.toml", "re = 6\n"}}, 1,
         "lfsim: drive.toml: exists; lfsim driver replaces it only with --force: give --force, or name another folder"},
        {"folder missing", args_with(datasheet, {"nowhere"}), {}, 1,
         "lfsim: nowhere: cannot work in this folder: No such file or directory"},
        // duct
        {"duct lacks the tuning", {"duct", "--volume", "20", "--area", "12"}, {}, 2,
         "lfsim: duct needs --tuning HZ: the chamber's volume, the duct's area and the frequency, for example lfsim duct "
         "--volume 20 --area 12 --tuning 40 (or a design file: lfsim duct vented.toml --tuning 40)"},
        {"duct ends", {"duct", "--volume", "20", "--area", "12", "--tuning", "40", "--ends", "open"}, {}, 2,
         "lfsim: option '--ends' takes flanged (both ends in a wall), one-flanged (one end flush with a wall, the other "
         "free) or free, not 'open'"},
        {"duct volume", {"duct", "--volume", "0", "--area", "12", "--tuning", "40"}, {}, 1,
         "lfsim: duct: --volume must be a number above 0, found 0"},
        {"duct too short", {"duct", "--volume", "200", "--area", "2", "--tuning", "80"}, {}, 1,
         "lfsim: duct: the end correction 11.68 mm exceeds the model length 0.4678 mm: no duct of 2 cm² is that short; "
         "take an area above 1247 cm² or a lower tuning"},
        {"duct drive.toml faulty", {"duct", "--volume", "20", "--area", "12", "--tuning", "40"},
         {{"drive.toml", "re = 6\nbll = 7\n"}, {"driver_parameters.txt", "20\n8\n40\n5\n"},
          {"analysis_option.txt", "9\n1.4\n1\n1\n0\n100\n0\n"}},
         1,
         "lfsim: drive.toml: line 2: unknown key 'bll'; did you mean 'bl'? (drive.toml holds re, bl, qes, le, rg, "
         "voltage, distance, space, xmax, pe, duct_speed, highpass_hz, highpass_order, linkwitz_f0, "
         "linkwitz_q0, linkwitz_fp, linkwitz_qp)"},
        // optimise
        {"optimise.toml missing", {"optimise"}, {}, 1,
         "lfsim: optimise.toml: cannot open: No such file or directory; lfsim optimise reads from it the case to optimise, "
         "the values that vary and their bounds, and the target (see the README's From datasheet to design)"},
        {"toml syntax", {"optimise"}, toml("[design\ncase = 1\n"), 1, ""},
        {"unknown table", {"optimise"}, toml(std::string(good_toml) + "[limit]\nxmax = 3\n"), 1,
         "lfsim: optimise.toml: line 11: unknown table 'limit'; did you mean 'limits'? (optimise.toml holds [design], "
         "[[vary]], [target], [limits] and [search])"},
        {"unknown key", {"optimise"}, toml("[design]\ncase = 1\n[[vary]]\nvalue = \"V1\"\nmin = 2\nmaxx = 40\n"), 1,
         "lfsim: optimise.toml: line 6: unknown key 'maxx' in [[vary]]; did you mean 'max'? ([[vary]] holds value, min, "
         "max)"},
        {"no design", {"optimise"}, toml("[[vary]]\nvalue = \"V1\"\nmin = 2\nmax = 40\n[target]\nkind = \"flat\"\n"
                                         "from = 40\nto = 200\n"), 1,
         "lfsim: optimise.toml: has no [design] table; add one naming the case of cases.txt to optimise, for example "
         "[design] case = 1, or a design file, [design] file = \"vented.toml\""},
        {"case and file", {"optimise"}, toml(std::regex_replace(good_toml, std::regex("case = 1"), "case = 1\nfile = \"b.toml\"")),
         1,
         "lfsim: optimise.toml: line 1: [design] takes case (the label of a case of cases.txt) or file (a design file "
         "in the folder), not both; remove one"},
        {"design file missing", {"optimise"}, toml(std::regex_replace(good_toml, std::regex("case = 1"), "file = \"b.toml\"")),
         1, "lfsim: b.toml: cannot open: No such file or directory (named by [design] file on line 2 of optimise.toml)"},
        {"design value unknown", {"optimise"},
         {{"optimise.toml", std::regex_replace(std::regex_replace(good_toml, std::regex("case = 1"), "file = \"b.toml\""),
                                               std::regex("\"V1\""), "\"rear_prot.length\"")},
          {"b.toml", read_file(source_dir() / "examples" / "bandpass6.toml")}},
         1,
         "lfsim: optimise.toml: line 4: [[vary]] value 'rear_prot.length': the design has no chamber, duct or radiator "
         "'rear_prot'; did you mean 'rear_port'? (in b.toml)"},
        {"design key of another element", {"optimise"},
         {{"optimise.toml", std::regex_replace(std::regex_replace(good_toml, std::regex("case = 1"), "file = \"b.toml\""),
                                               std::regex("\"V1\""), "\"rear.length\"")},
          {"b.toml", read_file(source_dir() / "examples" / "bandpass6.toml")}},
         1, "lfsim: optimise.toml: line 4: [[vary]] value 'rear.length': 'rear' is a chamber: its value is rear.volume (in "
            "b.toml)"},
        {"design slot's area", {"optimise"},
         {{"optimise.toml", std::regex_replace(std::regex_replace(good_toml, std::regex("case = 1"), "file = \"b.toml\""),
                                               std::regex("\"V1\""), "\"port.area\"")},
          {"b.toml", std::regex_replace(read_file(source_dir() / "examples" / "vented.toml"), std::regex("area = 40.0"),
                                        "shape = \"slot\"\nwidth = 160.0\nheight = 25.0")}},
         1, "lfsim: optimise.toml: line 4: [[vary]] value 'port.area': 'port' is a slot: its area is width times "
            "height, which optimise and sweep do not vary; vary port.length, or give the duct as round (area) (in b.toml)"},
        {"design physical length", {"optimise"},
         {{"optimise.toml", std::regex_replace(std::regex_replace(good_toml, std::regex("case = 1"), "file = \"b.toml\""),
                                               std::regex("\"V1\""), "\"port.length\"")},
          {"b.toml", std::regex_replace(read_file(source_dir() / "examples" / "vented.toml"), std::regex("length = 220.0"),
                                        "physical_length = 170.0")}},
         1, "lfsim: optimise.toml: line 4: [[vary]] value 'port.length': 'port' gives physical_length, which optimise "
            "and sweep do not vary; give it as length (the acoustic length, lfsim duct gives it) to vary port.length (in "
            "b.toml)"},
        {"record value for a design", {"optimise"},
         {{"optimise.toml", std::regex_replace(good_toml, std::regex("case = 1"), "file = \"b.toml\"")},
          {"b.toml", read_file(source_dir() / "examples" / "bandpass6.toml")}},
         1,
         "lfsim: optimise.toml: line 4: [[vary]] value 'V1' names no value of a design file: NAME.volume (a chamber, L), "
         "NAME.area or NAME.length (a duct, cm² and mm), NAME.area or NAME.mass (a radiator, cm² and g)"},
        {"case not a number", {"optimise"}, toml("[design]\ncase = \"one\"\n"), 1,
         "lfsim: optimise.toml: line 2: [design] case must be a whole number from -2147483647 to 2147483647 (the label "
         "of a case of cases.txt), found a string; for example case = 1"},
        {"case not there", {"optimise"}, toml(std::regex_replace(good_toml, std::regex("case = 1"), "case = 4")), 1,
         "lfsim: optimise.toml: line 2: [design] case 4 is not a case of cases.txt (its labels are 1); give one of its "
         "labels"},
        {"value not a record value", {"optimise"}, toml(std::regex_replace(good_toml, std::regex("\"V1\""), "\"X1\"")), 1,
         "lfsim: optimise.toml: line 4: [[vary]] value 'X1' names no value: of a case, V0..Vn (volumes, L), A1..A2n (duct "
         "areas, cm²) or L1..L2n (duct lengths, mm); of a design file, NAME.volume, NAME.area, NAME.length or NAME.mass"},
        {"value beyond the record", {"optimise"}, toml(std::regex_replace(good_toml, std::regex("\"V1\""), "\"L3\"")), 1,
         "lfsim: optimise.toml: line 4: [[vary]] value 'L3' is not a value of case 1 (n = 1: V0..V1, A1..A2, L1..L2)"},
        {"min above max", {"optimise"}, toml(std::regex_replace(good_toml, std::regex("min = 2"), "min = 50")), 1,
         "lfsim: optimise.toml: line 3: [[vary]] V1: min 50 must be below max 40"},
        {"bound not positive", {"optimise"}, toml(std::regex_replace(good_toml, std::regex("min = 2"), "min = 0")), 1,
         "lfsim: optimise.toml: line 5: [[vary]] min must be a number above 0 (the lower bound, in the value's unit), "
         "found 0; for example min = 5.0"},
        {"value twice", {"optimise"}, toml(std::string(good_toml) + "[[vary]]\nvalue = \"V1\"\nmin = 3\nmax = 9\n"), 1,
         "lfsim: optimise.toml: line 12: [[vary]] value 'V1' is given twice (first on line 4); give each value once"},
        {"no vary", {"optimise"}, toml("[design]\ncase = 1\n[target]\nkind = \"flat\"\nfrom = 40\nto = 200\n"), 1,
         "lfsim: optimise.toml: has no [[vary]] table; add one for each value that varies, for example [[vary]] value "
         "= \"V1\", min = 5.0, max = 60.0"},
        {"kind misspelt", {"optimise"}, toml(std::regex_replace(good_toml, std::regex("\"flat\""), "\"flatt\"")), 1,
         "lfsim: optimise.toml: line 8: [target] kind must be \"flat\" (the flattest SPL between from and to) or "
         "\"curve\" (the levels of an FRD file), found \"flatt\"; did you mean \"flat\"?"},
        {"flat without band", {"optimise"}, toml(std::regex_replace(good_toml, std::regex("to = 200\n"), "")), 1,
         "lfsim: optimise.toml: line 7: [target] kind \"flat\" needs from and to, the band to make flat, for example "
         "from = 40.0 and to = 200.0"},
        {"band falls", {"optimise"}, toml(std::regex_replace(good_toml, std::regex("to = 200"), "to = 30")), 1,
         "lfsim: optimise.toml: line 7: [target] from 40 Hz must be below to 30 Hz"},
        {"curve without file", {"optimise"}, toml(std::regex_replace(good_toml, std::regex("\"flat\""), "\"curve\"")), 1,
         "lfsim: optimise.toml: line 7: [target] kind \"curve\" needs file, the FRD file of the levels to follow, for "
         "example file = \"target.frd\""},
        {"curve file missing", {"optimise"},
         toml("[design]\ncase = 1\n[[vary]]\nvalue = \"V1\"\nmin = 2\nmax = 40\n[target]\nkind = \"curve\"\nfile = "
              "\"t.frd\"\n"),
         1, "lfsim: t.frd: cannot open: No such file or directory (named by [target] file on line 7 of optimise.toml)"},
        {"curve not rising", {"optimise"},
         {{"optimise.toml", "[design]\ncase = 1\n[[vary]]\nvalue = \"V1\"\nmin = 2\nmax = 40\n[target]\nkind = "
                            "\"curve\"\nfile = \"t.frd\"\n"},
          {"t.frd", "* a curve\n20 80 0\n40 85 0\n30 86 0\n"}},
         1, "lfsim: t.frd: line 4: frequency 30 Hz does not rise above the 40 Hz of the line before"},
        {"curve level missing", {"optimise"},
         {{"optimise.toml", "[design]\ncase = 1\n[[vary]]\nvalue = \"V1\"\nmin = 2\nmax = 40\n[target]\nkind = "
                            "\"curve\"\nfile = \"t.frd\"\n"},
          {"t.frd", "20 80\n40\n"}},
         1, "lfsim: t.frd: line 2: the level must be a number in dB, found '' (a line is: frequency, level in dB, phase)"},
        {"band beyond the curve", {"optimise"},
         {{"optimise.toml", "[design]\ncase = 1\n[[vary]]\nvalue = \"V1\"\nmin = 2\nmax = 40\n[target]\nkind = "
                            "\"curve\"\nfile = \"t.frd\"\nfrom = 10\n"},
          {"t.frd", "20 80\n400 80\n"}},
         1, "lfsim: optimise.toml: line 7: [target] from 10 to 400 Hz reaches beyond t.frd, which spans 20 to 400 Hz; "
            "keep the band within it"},
        {"curve beyond the band's range", {"optimise"},
         {{"optimise.toml", "[design]\ncase = 1\n[[vary]]\nvalue = \"V1\"\nmin = 2\nmax = 40\n[target]\nkind = "
                            "\"curve\"\nfile = \"t.frd\"\n"},
          {"t.frd", "0.5 80\n400 80\n"}},
         1, "lfsim: optimise.toml: line 7: [target] the band 0.5 to 400 Hz of t.frd reaches beyond 1 to 20000 Hz; give "
            "from and to within it"},
        {"limit not positive", {"optimise"}, toml(std::string(good_toml) + "[limits]\nduct_speed = -1\n"), 1,
         "lfsim: optimise.toml: line 12: [limits] duct_speed must be a number above 0 (the peak air speed in any duct, "
         "in m/s), found -1; for example duct_speed = 17.0"},
        {"budget too small", {"optimise"}, toml(std::string(good_toml) + "[search]\nevaluations = 5\n"), 1,
         "lfsim: optimise.toml: line 12: [search] evaluations must be a whole number from 20 to 10000000 (the most "
         "solves the search makes), found 5; for example evaluations = 20000"},
        {"optimise option", {"optimise", "--fast"}, {}, 2, "lfsim: unknown option '--fast' of optimise; see lfsim --help"},
    };
    for (const ErrorCase& c : cases) {
        // Adds the row's name to the failures below, so the checks need no label of their own.
        SCOPED_TRACE(c.what);
        // Made inside the loop, so that a file left by one row cannot change the next, for example
        // a drive.toml that lfsim driver would refuse to replace.
        ScratchFolder folder;
        // optimise works on a full set of inputs, so it gets the examples, and some messages
        // depend on their content: cases.txt has the one label 1, and that case has n = 1, which
        // puts L3 beyond L1..L2. In the driver rows the example drive.toml would set off the check
        // for files already there.
        if (c.args[0] == "optimise")
            for (const char* name : {"driver_parameters.txt", "analysis_option.txt", "cases.txt", "drive.toml"})
                folder.write(name, read_file(source_dir() / "examples" / name));
        for (const auto& [name, text] : c.files) folder.write(name, text);
        // Listed after the last write and before the run, so that a difference at the end comes
        // from lfsim alone.
        const std::vector<std::string> before = folder.files();
        // The first argument is the text for standard input; these rows pass none, as options and
        // files hold the whole input.
        RunResult r = folder.run("", c.args);
        EXPECT_EQ(r.exit_status, c.status);
        // Without a line break find gives npos and substr keeps the whole text, so an empty or
        // unfinished output is still compared.
        const std::string first = r.err.substr(0, r.err.find('\n'));
        if (c.message.empty()) EXPECT_EQ(first.rfind("lfsim: optimise.toml: line 1, column ", 0), 0u) << first;
        else EXPECT_EQ(first, c.message);
        // The fault must be noticed before an output is created. The count of files is compared,
        // so a new file shows; driver in particular must not leave part of its set behind.
        EXPECT_EQ(folder.files().size(), before.size()) << "an input error writes nothing";
    }
}

}  // namespace
}  // namespace lfsim::test
