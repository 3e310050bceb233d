// The one TOML reader: every kind of file through it, a table of bad inputs each (unknown key
// with the nearest known one, wrong type, out of range, missing required, a name given twice,
// the dotted key too deep for the parser), the file's order of its errors, the key a parse error
// stands on, and the README's key tables against the tables of fields.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "design/design_file.hpp"
#include "e2e_support.hpp"
#include "io/number_format.hpp"
#include "optimise/design_values.hpp"
#include "optimise/optimise_file.hpp"
#include "input/drive_file.hpp"
#include "input/toml_reader.hpp"
#include "sweep/sweep_file.hpp"

namespace lfsim {
namespace {

// Feeds small TOML texts to the readers of design, drive and optimise files and compares the
// complete error text. The bad inputs are rows of a parameter table, most of them cut from two
// valid base texts by one edit, so the line numbers in the expected messages follow from the line
// counts of those texts. FileKind picks the reader for a row. Further tests call the parser
// directly, hold the README's key tables against the layouts the readers expose, and run the
// program in a scratch folder to see exit status and stderr.
enum class FileKind { design, drive, optimise };

// Joins subject and message as "f.toml: ..." and gives the empty string for a text that reads, so
// a row that expects an error fails when the reader accepts its input. The Design, Drive or
// OptimiseSettings filled on the way is dropped; only the status counts.
std::string error_of(FileKind kind, const std::string& text) {
    Status s;
    if (kind == FileKind::design) {
        Design d;
        s = read_design(text, "f.toml", d);
    } else if (kind == FileKind::drive) {
        Drive d;
        s = read_drive(text, "f.toml", d);
    } else {
        OptimiseSettings o;
        s = read_optimise(text, "f.toml", o);
    }
    return s.ok() ? "" : s.failure().subject + ": " + s.failure().what;
}

const std::string design =
    "[driver]\nmass = 25.0\nradius = 8.3\nfs = 32.0\nqms = 5.0\nre = 6.0\nbl = 9.5\nback = \"box\"\n"  // 1-8
    "front = \"outside\"\n[[chamber]]\nname = \"box\"\nvolume = 35.0\n[[duct]]\nname = \"port\"\n"    // 9-14
    "from = \"box\"\nto = \"outside\"\narea = 40.0\nlength = 220.0\n";                               // 15-18
const std::string optimise =
    "[design]\ncase = 1\n[[vary]]\nvalue = \"V1\"\nmin = 2\nmax = 40\n[target]\nkind = \"flat\"\nfrom = 40\n"
    "to = 200\n";

// Changes the first occurrence only, so the pattern must be specific enough to hit the intended
// line.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    // A pattern that is gone from the base text is reported here by name; without this the row
    // would run on the unedited text and fail with a puzzling mismatch. EXPECT is used because
    // ASSERT cannot return from a function with a result.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

// A key of 35 000 dotted parts overflowed the parser's stack (30 000 still gave its error).
std::string dotted(const std::string& head, const std::string& tail) {
    std::string key = "a";
    // Starts at 1 because the key already holds its first part: 1 + 34999 = 35000 parts, the
    // number the expected messages quote.
    for (int i = 1; i < 35000; ++i) key += ".a";
    return head + key + tail;
}

// One row of the table: the text to read and the entire message it must give. The name becomes
// part of the test's name, so GoogleTest needs it unique and made of letters, digits or
// underscores.
struct Bad {
    const char* name;
    FileKind kind;
    std::string text;
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Bad. It
// keeps failure output to the row's name instead of a dump of the object.
void PrintTo(const Bad& b, std::ostream* os) { *os << b.name; }

class TomlReaderError : public testing::TestWithParam<Bad> {};

// Compares for equality, not for a fragment: rewording a message, adding a key to a table's list
// or changing a range or example in a reader means updating the rows that quote it.
TEST_P(TomlReaderError, SaysWhatIsWrongWhereAndWhatWorks) {
    EXPECT_EQ(error_of(GetParam().kind, GetParam().text), GetParam().error);
}

// Stops before the example key because that differs by file kind: rows append "[driver])", "re =
// 6.0)" or "[design])". It is a plain char pointer, hence the std::string around it before a +.
const char* const dotted_error =
    "f.toml: line 1: a key of 35000 dotted parts; a key has at most 64 (lfsim's keys have one or two, for example ";

INSTANTIATE_TEST_SUITE_P(
    Table, TomlReaderError,
    testing::Values(
        // design files
        Bad{"DesignUnknownKey", FileKind::design, replaced(design, "qms", "qsm"),
            "f.toml: line 5: unknown key 'qsm' in [driver]; did you mean 'qms'? ([driver] holds name, mass, radius, "
            "fs, qms, back, front, polarity, displacement, re, bl, qes, le, xmax, pe)"},
        Bad{"DesignKeyOfAnotherTable", FileKind::design, design + "cp_cv = 1.4\n",
            "f.toml: line 19: 'cp_cv' belongs in the [air] table, not in [[duct]] \"port\""},
        Bad{"DesignWrongType", FileKind::design, replaced(design, "length = 220.0", "length = [220]"),
            "f.toml: line 18: [[duct]] \"port\" length must be a number from 0.01 to 1e+05 (the acoustic length, in mm), found "
            "an array; for example length = 150.0"},
        Bad{"DesignOutOfRange", FileKind::design, design + "[air]\nduct_damping = -1\n",
            "f.toml: line 20: [air] duct_damping must be a number from 0 to 1e+09 (the damping of every duct that gives "
            "none, per metre of length per metre of diameter, in N·s/m per m²), found -1; for example duct_damping = "
            "1.0"},
        Bad{"DesignMissingRequired", FileKind::design, replaced(design, "area = 40.0\n", ""),
            "f.toml: line 13: [[duct]] \"port\" has no area (the cross-section, in cm²); add it, for example area = "
            "50.0"},
        Bad{"DesignChoice", FileKind::design, design + "[analysis]\nvelocity_sum = \"opn\"\n",
            "f.toml: line 20: [analysis] velocity_sum must be \"open\" (the masses with a side in the open, as "
            "vector-sum option 1) or \"all\" (every mass, as vector-sum option 0), found \"opn\"; did you mean "
            "\"open\"?"},
        Bad{"DesignChamberAndDuctOfOneName", FileKind::design, replaced(design, "\"port\"", "\"box\""),
            "f.toml: line 13: [[duct]] \"box\" has the name of the chamber at line 10; chambers, ducts and radiators "
            "share one set of names: give each its own"},
        Bad{"DesignRadiatorNamedOutside", FileKind::design,
            design + "[[radiator]]\nname = \"outside\"\nfrom = \"box\"\nto = \"outside\"\narea = 5\nmass = 10\n"
                     "fs = 20\nqms = 5\n",
            "f.toml: line 20: [[radiator]] \"outside\": \"outside\" is the open air; give the radiator another name"},
        Bad{"DesignDottedKey", FileKind::design, dotted("[", "]\n") + design, std::string(dotted_error) + "[driver])"},
        Bad{"DesignDottedKeyOfAValue", FileKind::design, design + dotted("", " = 1\n"),
            replaced(std::string(dotted_error) + "[driver])", "line 1", "line 19")},
        // drive.toml
        Bad{"DriveUnknownKey", FileKind::drive, "re = 6\nbl = 7\nvoltag = 2\n",
            "f.toml: line 3: unknown key 'voltag'; did you mean 'voltage'? (drive.toml holds re, bl, qes, le, rg, "
            "voltage, distance, space, xmax, pe, duct_speed, highpass_hz, highpass_order, linkwitz_f0, "
            "linkwitz_q0, linkwitz_fp, linkwitz_qp)"},
        Bad{"DriveWrongType", FileKind::drive, "re = 6\nbl = \"7\"\n",
            "f.toml: line 2: bl must be a number from 0.01 to 1000 (the force factor, in T·m), found a string; for example bl = "
            "7.5"},
        Bad{"DriveOutOfRange", FileKind::drive, "re = 6\nbl = 7\nrg = -0.5\n",
            "f.toml: line 3: rg must be a number from 0 to 1000 (the amplifier and cable resistance, in ohm), found "
            "-0.5; for example rg = 0.2"},
        Bad{"DriveMissingRequired", FileKind::drive, "re = 6\n",
            "f.toml: needs bl (the force factor, in T·m) or qes (the electrical Q); add one, for example bl = 7.5"},
        Bad{"DriveErrorsInTheFilesOrder", FileKind::drive, "xmax = -1\nbl = -1\nre = 6\n",
            "f.toml: line 1: xmax must be a number from 0.01 to 1000 (the one-way peak excursion limit, in mm), found -1; for "
            "example xmax = 5.0"},
        Bad{"DriveParseErrorNamesTheKey", FileKind::drive, "re = 6\nbl = 7e\n",
            "f.toml: line 2, column 8: bl: expected decimal digit, saw '\\n'; for example bl = 7.5"},
        Bad{"DriveDottedKey", FileKind::drive, dotted("", " = 1\n"), std::string(dotted_error) + "re = 6.0)"},
        // optimise.toml
        Bad{"OptimiseUnknownKey", FileKind::optimise, optimise + "[search]\nseeds = 2\n",
            "f.toml: line 12: unknown key 'seeds' in [search]; did you mean 'seed'? ([search] holds evaluations, "
            "seed, method)"},
        Bad{"OptimiseKeyOfAnotherTable", FileKind::optimise, optimise + "xmax = 3\n",
            "f.toml: line 11: 'xmax' belongs in the [limits] table, not in [target]"},
        Bad{"OptimiseWrongType", FileKind::optimise, replaced(optimise, "kind = \"flat\"", "kind = 1"),
            "f.toml: line 8: [target] kind must be \"flat\" (the flattest SPL between from and to) or \"curve\" (the "
            "levels of an FRD file), found a whole number; for example kind = \"flat\""},
        Bad{"OptimiseBandBeyondItsRange", FileKind::optimise, replaced(optimise, "to = 200", "to = 1e300"),
            "f.toml: line 10: [target] to must be a number from 1 to 20000 (the upper end of the band, in Hz), found "
            "1e+300; for example to = 200.0"},
        Bad{"OptimiseBandBelowItsRange", FileKind::optimise, replaced(optimise, "from = 40", "from = 0.5"),
            "f.toml: line 9: [target] from must be a number from 1 to 20000 (the lower end of the band, in Hz), "
            "found 0.5; for example from = 40.0"},
        Bad{"OptimiseMissingRequired", FileKind::optimise, replaced(optimise, "max = 40\n", ""),
            "f.toml: line 3: [[vary]] has no max (the upper bound, in the value's unit); add it, for example max = "
            "60.0"},
        Bad{"OptimiseMissingDesignOrCase", FileKind::optimise, replaced(optimise, "case = 1\n", ""),
            "f.toml: line 1: [design] needs case (the label of a case of cases.txt) or file (a design file in the "
            "folder); add one, for example case = 1"},
        Bad{"OptimiseNumberBeyond64Bits", FileKind::optimise, replaced(optimise, "case = 1", "case = 99999999999999999999"),
            "f.toml: line 2, column 28: [design] case: '99999999999999999999' is not representable in 64 bits; for "
            "example case = 1"},
        Bad{"OptimiseArrayWrittenAsTable", FileKind::optimise, replaced(optimise, "[[vary]]", "[vary]"),
            "f.toml: line 3: vary must be tables written [[vary]], one for each value that varies"},
        Bad{"OptimiseDottedKey", FileKind::optimise, dotted("[", "]\n") + optimise,
            std::string(dotted_error) + "[design])"}),
    [](const testing::TestParamInfo<Bad>& info) { return std::string(info.param.name); });

// A float, a time or a dotted key of the file's own depth is not a deep key: the guard refuses
// only what the parser cannot take.
TEST(TomlReader, DotsOfNumbersTimesAndStringsAreNoDeepKey) {
    std::string many = "a";
    // Gives a key of exactly max_key_parts parts, the deepest that must still be accepted.
    for (int i = 1; i < max_key_parts; ++i) many += ".a";
    Drive d;
    // The dotted run in the comment has 66 letters, more than the 64 parts the messages allow, so
    // a guard that counted dots inside comments would refuse this file. The points in 6.5 and 7.25
    // must not count either.
    EXPECT_TRUE(read_drive("re = 6.5\nbl = 7.25  # a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x.y.z.a.b.c.d.e.f.g"
                           ".h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x.y.z.a.b.c.d.e.f.g.h.i.j.k.l.m.n\n",
                           "f.toml", d)
                    .ok());
    toml::table t;
    // Both strings hold twice the permitted number of parts, one of them on its own line of a
    // multi-line string where it looks like a key. The last key is exactly at the limit, so
    // counting the point in the time's 00.5 as well would push it over.
    EXPECT_TRUE(parse_toml("x = \"" + many + "." + many + "\"\ny = '''\n" + many + "." + many + "\n'''\n" + many +
                               " = 1979-05-27T07:32:00.5\n",
                           "f.toml", t)
                    .ok());
    // The other side of the limit: one part more than the key accepted above is refused.
    EXPECT_FALSE(parse_toml(many + ".a = 1\n", "f.toml", t).ok());
}

// design_value and edit_design_text find an element by its name in the same order, so that the
// value optimise varies is the one it writes (a file that reads gives each element its own name).
TEST(TomlReader, DesignValueAndItsEditFindTheSameElement) {
    const std::string text = "[[duct]]\nname = \"x\"\nvolume = 3.0\n[[chamber]]\nname = \"x\"\nvolume = 5.0\n";
    // Built by hand because read_design refuses a chamber and a duct of one name, which is the
    // very clash this test needs.
    Design d;
    DesignChamber chamber;
    chamber.name = "x";
    chamber.volume = 5.0;
    chamber.line = 4;
    d.chambers.push_back(chamber);
    DesignDuct duct;
    duct.name = "x";
    d.ducts.push_back(duct);
    std::string error;
    const double* v = design_value(d, "x", "volume", error);
    ASSERT_TRUE(v);
    // Compares addresses, since an equal number would not prove which element was found.
    EXPECT_EQ(v, &d.chambers[0].volume);
    std::string edited;
    ASSERT_TRUE(edit_design_text(text, "f.toml", {{"x", "volume", 7.5}}, edited).ok());
    // Checks the whole text, so the decoy volume and the layout must come through the edit
    // unchanged.
    EXPECT_EQ(edited, "[[duct]]\nname = \"x\"\nvolume = 3.0\n[[chamber]]\nname = \"x\"\nvolume = 7.5\n");
}

// The README's key tables list exactly the fields of each file's tables.
std::string readme_section(const std::string& readme, const std::string& heading) {
    // The newlines on both sides demand a full heading line, so "## Sweeps" is not found inside a
    // deeper or longer heading.
    const size_t at = readme.find("\n" + heading + "\n");
    EXPECT_NE(at, std::string::npos) << heading;
    // The section stops at the next line that starts with #, whatever its level, so a key table
    // must stand before any subheading. For the last section end is npos, and substr then runs to
    // the end of the text.
    const size_t end = readme.find("\n#", at + heading.size() + 2);
    return readme.substr(at, end - at);
}

// "[table] key" for every key of the first key table of a section; the table is the first column
// when there are five (design files), else the bracket that starts the key column.
std::set<std::string> readme_keys(const std::string& section) {
    std::set<std::string> keys;
    std::istringstream in(section);
    std::string line, table;
    bool in_table = false;
    while (std::getline(in, line)) {
        if (line.rfind("| key", 0) == 0 || line.rfind("| table", 0) == 0) in_table = true;
        // Skips prose and other tables until a header row that begins with "| key" or "| table"
        // has been seen.
        if (!in_table) continue;
        // The first line without a leading bar ends the key table, so later tables of the section
        // are not read.
        if (line.rfind("|", 0) != 0) break;
        if (line.rfind("| key", 0) == 0 || line.rfind("| table", 0) == 0 || line.rfind("|---", 0) == 0) continue;
        std::vector<std::string> cells;
        // Starts behind the leading bar and takes what lies between neighbouring bars; anything
        // after the last bar is dropped.
        for (size_t a = 1, b; (b = line.find('|', a)) != std::string::npos; a = b + 1) cells.push_back(line.substr(a, b - a));
        std::string cell = cells[0];
        // Six bars enclose five columns. A literal bar inside a cell would upset this count.
        if (std::count(line.begin(), line.end(), '|') == 6) {
            std::smatch m;
            // A row whose first cell names no table keeps the one from the rows above, because
            // table lives outside the loop.
            if (std::regex_search(cells[0], m, std::regex("`(\\[\\[?[a-z_.]+\\]\\]?)`"))) table = m[1].str();
            cell = cells[1];
        } else {
            std::smatch m;
            // Here the table is set anew for each row: "`[target] kind`" yields "[target]", while
            // a row without a bracket yields a top-level key.
            table = std::regex_search(cell, m, std::regex("`(\\[\\[?[a-z_]+\\]\\]?) ")) ? m[1].str() : "";
            // Removes the bracket part, leaving "`kind`"; the key pattern below accepts neither
            // brackets nor spaces between backticks and would miss it otherwise.
            cell = std::regex_replace(cell, std::regex("\\[\\[?[a-z_]+\\]\\]? "), "");
        }
        static const std::regex key("`([a-z_0-9]+)`");
        // A cell may list several keys in backticks; they all get the row's table as prefix.
        for (std::sregex_iterator it(cell.begin(), cell.end(), key), end; it != end; ++it)
            keys.insert(table + (table.empty() ? "" : " ") + (*it)[1].str());
    }
    return keys;
}

// Spells keys exactly as readme_keys does, so the two sets can be compared: "key" at top level,
// "[table] key" for a single table, "[[table]] key" for an array of tables.
std::set<std::string> layout_keys(const TomlFile& file) {
    std::set<std::string> keys;
    for (const TomlTable& t : file.tables) {
        const std::string head = t.key.empty() ? "" : t.array ? "[[" + std::string(t.key) + "]] " : "[" + std::string(t.key) + "] ";
        for (const TomlField& f : t.fields) keys.insert(head + std::string(f.key));
    }
    return keys;
}

TEST(TomlReader, ReadmeKeyTablesListTheFieldsOfEveryFile) {
    std::ifstream in(std::string(LFSIM_SOURCE_DIR) + "/README.md");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Set equality works both ways: a field the README lacks and a README key no reader knows both
    // fail.
    EXPECT_EQ(readme_keys(readme_section(readme, "### drive.toml")), layout_keys(drive_file_layout()));
    EXPECT_EQ(readme_keys(readme_section(readme, "### lfsim optimise")), layout_keys(optimise_file_layout()));
    EXPECT_EQ(readme_keys(readme_section(readme, "## Design files")), layout_keys(design_file_layout()));
    EXPECT_EQ(readme_keys(readme_section(readme, "## Sweeps")), layout_keys(sweep_file_layout()));
}

// Each number's working range, as its messages state it, stands in the README's row of its key.
void expect_ranges_in(const std::string& section, const TomlFile& file) {
    for (const TomlTable& t : file.tables)
        for (const TomlField& f : t.fields) {
            // Only numeric fields with an upper bound above zero are held to a range in the
            // README.
            if (f.kind != FieldKind::number || f.high <= 0) continue;
            // Gives text such as "0.01 to 1000", the form in which the error messages state a
            // range.
            const std::string range = shortest_text(f.low) + " to " + shortest_text(f.high);
            bool stated = false;
            std::istringstream in(section);
            for (std::string line; std::getline(in, line);)
                if (line.rfind("|", 0) == 0 && line.find("`" + std::string(f.key) + "`") != std::string::npos &&
                    line.find(range) != std::string::npos)
                    stated = true;
            // EXPECT inside the loop lets one run name all the fields whose range is absent.
            EXPECT_TRUE(stated) << t.key << " " << f.key << ": " << range;
        }
}

TEST(TomlReader, ReadmeKeyTablesStateTheRangeOfEveryNumber) {
    std::ifstream in(std::string(LFSIM_SOURCE_DIR) + "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    expect_ranges_in(readme_section(readme, "### drive.toml"), drive_file_layout());
    expect_ranges_in(readme_section(readme, "## Design files"), design_file_layout());
    expect_ranges_in(readme_section(readme, "## Sweeps"), sweep_file_layout());
}

// The program itself, on the 35 000-part key in each of its TOML files: an error, not a crash,
// and an optimise.toml whose band reaches 1e300 Hz is refused at once.
TEST(TomlReader, TheProgramRefusesTheDeepKeyInEveryFile) {
    const std::string deep = dotted("[", "]\n");
    test::ScratchFolder folder;
    for (const char* name : {"driver_parameters.txt", "analysis_option.txt", "cases.txt"})
        folder.write(name, test::read_file(test::source_dir() / "examples" / name));
    folder.write("deep.toml", deep);
    // Both files are bad at once, so the first run below also shows that the design file named on
    // the command line is the one reported.
    folder.write("drive.toml", deep);
    const std::string tail = ": line 1: a key of 35000 dotted parts; a key has at most 64 (lfsim's keys have one or two, "
                             "for example ";
    test::RunResult r = folder.run("", {"response", "deep.toml"});
    // Status 1 together with the exact stderr tells an orderly refusal from a stack overflow,
    // which would end the process without this message.
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "lfsim: deep.toml" + tail + "[driver])\n");
    r = folder.run("", {"response"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "lfsim: drive.toml" + tail + "re = 6.0)\n");
    // A working drive.toml goes back in, so that the error expected next can come from
    // optimise.toml.
    folder.write("drive.toml", test::read_file(test::source_dir() / "examples" / "drive.toml"));
    folder.write("optimise.toml", deep);
    r = folder.run("", {"optimise"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "lfsim: optimise.toml" + tail + "[design])\n");
    // The same edit as the OptimiseBandBeyondItsRange row, here seen through the program with its
    // "lfsim: " prefix and exit status.
    folder.write("optimise.toml", replaced(optimise, "to = 200", "to = 1e300"));
    r = folder.run("", {"optimise"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "lfsim: optimise.toml: line 10: [target] to must be a number from 1 to 20000 (the upper end of "
                     "the band, in Hz), found 1e+300; for example to = 200.0\n");
}

}  // namespace
}  // namespace lfsim
