// The design page's C++ side, without a browser: a design file's values changed in its text
// (comments and order kept, a key or a table added, what cannot be written in place refused),
// the page's exchange files and summary against lfsim response's, a database's drivers against
// the XML reader's, and the page that lfsim page writes.
#include <gtest/gtest.h>

#include <regex>

#include "design/design_edit.hpp"
#include "design/design_file.hpp"
#include "driver/driver_database.hpp"
#include "e2e_support.hpp"
#include "io/number_format.hpp"
#include "page/page_command.hpp"
#include "page/page_template.hpp"
#include "web/design_session.hpp"
#include "web/driver_session.hpp"

namespace lfsim::test {
namespace {

std::string example(const std::string& name) { return read_file(source_dir() / "examples" / name); }

// The field of a JSON object's text, as written there ("\"f3_low_hz\":43.58..."): its text.
std::string json_field(const std::string& json, const std::string& key) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(json, m, std::regex("\"" + key + "\":(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}\\]]*)"))) << key;
    return m.size() > 1 ? m[1].str() : "";
}

TEST(DesignEdit, WritesTheValueInPlaceAndKeepsEverythingElse) {
    const std::string text =
        "# a box\n[driver]\nmass = 20.0\nradius = 8.0\nfs = 40.0\nqms = 5.0\nre = 6.0\nbl = 7.5\nback = \"box\"\n"
        "front = \"outside\"\n\n[[chamber]]\nname = \"box\"\nvolume = 30.0   # litres, net\n";
    std::string edited;
    // Table 1 is the chamber: the tables in the file's order.
    ASSERT_TRUE(edit_design_keys(text, "box.toml", {{1, "", "volume", toml_number_text(27.25)}}, edited).ok());
    EXPECT_EQ(edited, std::regex_replace(text, std::regex("volume = 30\\.0"), "volume = 27.25"));
    // A whole number stays a TOML float, so that the file reads back as it was written.
    ASSERT_TRUE(edit_design_keys(text, "box.toml", {{1, "", "volume", toml_number_text(31)}}, edited).ok());
    Design d;
    ASSERT_TRUE(read_design(edited, "box.toml", d).ok());
    EXPECT_EQ(d.chambers[0].volume, 31.0);
    EXPECT_NE(edited.find("volume = 31.0   # litres, net\n"), std::string::npos) << edited;
}

TEST(DesignEdit, AddsAKeyToItsTableAndATableTheFileLacks) {
    const std::string text = example("sealed.toml");
    TomlRead read;
    ASSERT_TRUE(read_toml(text, "sealed.toml", design_file_layout(), read).ok());
    int chamber = -1;
    for (size_t i = 0; i < read.tables.size(); ++i)
        if (read.tables[i].layout->key == "chamber") chamber = static_cast<int>(i);
    ASSERT_GE(chamber, 0);
    ASSERT_FALSE(read.first("limits"));
    std::string edited;
    const Status st = edit_design_keys(
        text, "sealed.toml", {{chamber, "", "ql", "7.5"}, {-1, "limits", "duct_speed", "12.0"}}, edited);
    ASSERT_TRUE(st.ok()) << st.failure().what;
    Design d;
    ASSERT_TRUE(read_design(edited, "sealed.toml", d).ok());
    EXPECT_EQ(d.chambers.back().ql, 7.5);
    EXPECT_EQ(d.drive.duct_speed, 12.0);
    // The key is the chamber's first line, the table comes last, and the rest is as it was.
    const std::string chamber_head = "[[chamber]]\n";
    const size_t head = edited.rfind(chamber_head);
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(edited.substr(head + chamber_head.size(), 9), "ql = 7.5\n");
    std::string back = edited;
    back.erase(head + chamber_head.size(), 9);
    const std::string table = "\n[limits]\nduct_speed = 12.0\n";
    ASSERT_GE(back.size(), table.size());
    EXPECT_EQ(back.substr(back.size() - table.size()), table);
    EXPECT_EQ(back.substr(0, back.size() - table.size()), text);
}

TEST(DesignEdit, RefusesAValueOutOfItsRangeAndOneItCannotWriteInPlace) {
    const std::string text = example("sealed.toml");
    std::string edited = "unchanged";
    Status st = edit_design_keys(text, "sealed.toml", {{0, "", "mass", "-3.0"}}, edited);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.failure().what.find("mass must be"), std::string::npos) << st.failure().what;
    EXPECT_EQ(edited, "unchanged");
    // A chamber written inline, on its driver's line: no line of its own to change.
    const std::string inline_chamber =
        "chamber = [{name = \"box\", volume = 30.0}]\n[driver]\nmass = 20.0\nradius = 8.0\nfs = 40.0\nqms = 5.0\n"
        "re = 6.0\nbl = 7.5\nback = \"box\"\nfront = \"outside\"\n";
    Design d;
    ASSERT_TRUE(read_design(inline_chamber, "inline.toml", d).ok());
    st = edit_design_keys(inline_chamber, "inline.toml", {{0, "", "volume", "20.0"}}, edited);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.failure().what.find("cannot be changed in place"), std::string::npos) << st.failure().what;
}

// The page's exchange files and summary are lfsim response's, on the same file.
TEST(DesignSession, ExchangeFilesAndSummaryAreLfsimResponses) {
    ScratchFolder folder;
    folder.write("bandpass6.toml", example("bandpass6.toml"));
    const RunResult r = folder.run("", {"response", "bandpass6.toml"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string text = folder.read("bandpass6.toml");
    for (const char* kind : {"frd", "zma"}) {
        const std::string answer = design_exchange_json(text, "bandpass6.toml", 10, 400, 48, kind);
        ASSERT_EQ(json_field(answer, "ok"), "true") << answer;
        std::string frd = std::regex_replace(json_field(answer, "text"), std::regex("\\\\n"), "\n");
        frd = frd.substr(1, frd.size() - 2);
        EXPECT_EQ(frd, folder.read(std::string("bandpass6.") + kind)) << kind;
    }
    const std::string response = design_response_json(text, "bandpass6.toml", 10, 400, 48);
    const std::string summary = folder.read("response_summary.csv");
    // f3_low_hz of the summary row, printed with six significant digits.
    const std::string row = summary.substr(summary.find('\n') + 1);
    std::vector<std::string> cells;
    for (size_t at = 0, comma; at <= row.size(); at = comma + 1) {
        comma = row.find_first_of(",\n", at);
        if (comma == std::string::npos) comma = row.size();
        cells.push_back(row.substr(at, comma - at));
    }
    const double f3 = std::stod(json_field(response, "f3_low_hz"));
    EXPECT_EQ(significant_text(f3, 6), cells[11]);
    ASSERT_GT(cells.size(), 30u);
    EXPECT_EQ(json_field(response, "max_voltage_limit"), "\"" + cells[30] + "\"");  // max_voltage_limit
}

TEST(DesignSession, ADesignThatCannotBeReadIsTheCommandLinesError) {
    const std::string answer = design_response_json("[driver]\nmass = -1.0\n", "bad.toml", 10, 400, 48);
    EXPECT_EQ(json_field(answer, "ok"), "false");
    EXPECT_NE(json_field(answer, "error").find("lfsim: bad.toml: line 2: [driver] mass must be"), std::string::npos)
        << answer;
}

// The page hands over each element's texts; the drivers are those the XML reader reads.
TEST(DriverSession, ReadsTheDriversTheXmlReaderReads) {
    const std::string xml = "<speakers>\n<speaker vendor=\"Acme\" model=\"W8\" fs=\"40\" qms=\"5\" qes=\"0.5\" vas=\"45\" "
                            "sd=\"0.02\" re=\"6\"/>\n<speaker vendor=\"Acme\" model=\"W10\" fs=\"abc\"/>\n</speakers>\n";
    std::vector<DatabaseDriver> read;
    ASSERT_TRUE(read_driver_database(xml, "db.xml", read).ok());
    const std::string entries = "@\t2\nvendor\tAcme\nmodel\tW8\nfs\t40\nqms\t5\nqes\t0.5\nvas\t45\nsd\t0.02\nre\t6\n"
                                "@\t3\nvendor\tAcme\nmodel\tW10\nfs\tabc\n";
    const std::string listed = database_drivers_json(entries, "w1");
    EXPECT_EQ(json_field(listed, "count"), "2");
    EXPECT_EQ(json_field(listed, "model"), "\"W10\"");
    EXPECT_EQ(json_field(listed, "problem"), "\"" + read[1].problem + "\"");
    const std::string w8 = database_driver_json(entries, "db.xml", 1);
    EXPECT_EQ(json_field(w8, "ok"), "true") << w8;
    EXPECT_EQ(std::stod(json_field(w8, "fs")), 40.0);
}

TEST(PageCommand, PutsTheDesignsInTheTemplateAsTextThatCannotEndItsElement) {
    const std::string page = std::string("<p>before</p>") + std::string(preloaded_designs_open) + "[]" +
                             std::string(preloaded_designs_close) + "<p>after</p>";
    std::string html;
    ASSERT_TRUE(page_with_designs(page, {{"a.toml", "# ends </script> here\n"}}, html).ok());
    EXPECT_EQ(html, std::string("<p>before</p>") + std::string(preloaded_designs_open) +
                        "[{\"name\":\"a.toml\",\"text\":\"# ends <\\/script> here\\n\"}]" +
                        std::string(preloaded_designs_close) + "<p>after</p>");
    EXPECT_FALSE(page_with_designs("<html></html>", {}, html).ok());
}

TEST(PageCommand, WritesThePageOrSaysWhichBuildHasOne) {
    ScratchFolder folder;
    folder.write("vented.toml", example("vented.toml"));
    const RunResult r = folder.run("", {"page", "vented.toml", "--output", "v.html"});
    if (design_page_template().empty()) {
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.err.find("configure the build with -DLFSIM_WEB=ON"), std::string::npos) << r.err;
        EXPECT_FALSE(folder.exists("v.html"));
        return;
    }
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(folder.read("v.html").find("\"name\":\"vented.toml\""), std::string::npos);
    // A design that cannot be read writes no page.
    folder.write("bad.toml", "[driver]\nmass = 1.0\n");
    const RunResult bad = folder.run("", {"page", "bad.toml", "--output", "b.html"});
    EXPECT_EQ(bad.exit_status, 1);
    EXPECT_NE(bad.err.find("lfsim: bad.toml: "), std::string::npos) << bad.err;
    EXPECT_FALSE(folder.exists("b.html"));
}

}  // namespace
}  // namespace lfsim::test
