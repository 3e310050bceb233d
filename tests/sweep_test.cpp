// lfsim sweep: the designs of a sweep file (grid and sample), each row the summary lfsim
// response gives of that design written out by hand, the same bytes at any thread count, the
// shares joined into the single run's table, and the faults of sweep files and shares.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "e2e_support.hpp"
#include "memory_run.hpp"
#include "sweep/sweep_file.hpp"
#include "sweep/sweep_plan.hpp"
#include "sweep/sweep_rows.hpp"
#include "sweep/sweep_shares.hpp"
#include "sweep/sweep_table.hpp"

namespace lfsim::test {
namespace {

std::string example(const std::string& name) { return read_file(source_dir() / "examples" / name); }

Status plan_of(const std::string& sweep, SweepPlan& plan, const std::string& design = example("vented.toml")) {
    SweepSettings settings;
    LFSIM_TRY(read_sweep(sweep, "sweep_test.toml", settings));
    return make_sweep_plan(settings, "sweep_test.toml", sweep, "vented.toml", design, plan);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The fields of a CSV line, a quoted one unquoted.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
        else if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

// The grid nests in the order of the file, the first [[vary]] outermost; a range in steps
// includes both ends exactly, linear in equal differences, log in equal ratios.
TEST(SweepPlan, GridNestsInFileOrderWithExactEnds) {
    SweepPlan p;
    ASSERT_TRUE(plan_of("design = \"vented.toml\"\n"
                        "[[vary]]\nvalue = \"box.volume\"\nvalues = [20.0, 35.0]\n"
                        "[[vary]]\nvalue = \"port.length\"\nfrom = 100.0\nto = 400.0\nsteps = 3\nspacing = \"log\"\n"
                        "[[vary]]\nvalue = \"port.area\"\nfrom = 10.0\nto = 40.0\nsteps = 4\n",
                        p)
                    .ok());
    ASSERT_EQ(p.count, 2 * 3 * 4);
    struct Case {
        long long k;
        double volume, length, area;
    } cases[] = {{0, 20, 100, 10}, {1, 20, 100, 20}, {3, 20, 100, 40}, {4, 20, 200, 10},
                 {11, 20, 400, 40}, {12, 35, 100, 10}, {23, 35, 400, 40}};
    for (const Case& c : cases) {
        const std::vector<double> v = p.point(c.k);
        EXPECT_EQ(v[0], c.volume) << c.k;
        EXPECT_NEAR(v[1], c.length, 1e-12 * c.length) << c.k;
        EXPECT_NEAR(v[2], c.area, 1e-12 * c.area) << c.k;
    }
    EXPECT_EQ(p.point(11)[1], 400.0);  // the end itself, not a rounding of 100*4^1
    EXPECT_EQ(p.point(3)[2], 40.0);
}

// Halton's radical inverse by hand, and its evenness: any 2^m consecutive points from the
// start put one coordinate in base 2 in each of 2^m equal strata, and 3^m in base 3. The
// seeded shift moves every point by the same amount modulo 1; seed 0 is the plain sequence.
TEST(SweepPlan, SampleIsAShiftedHaltonSequence) {
    struct Case {
        std::uint64_t k;
        unsigned base;
        double expected;
    } cases[] = {{1, 2, 0.5}, {2, 2, 0.25}, {3, 2, 0.75}, {6, 2, 0.375}, {1, 3, 1.0 / 3}, {2, 3, 2.0 / 3},
                 {3, 3, 1.0 / 9}, {5, 3, 2.0 / 3 + 1.0 / 9}, {7, 5, 0.4 + 0.04}};
    for (const Case& c : cases) EXPECT_NEAR(radical_inverse(c.k, c.base), c.expected, 1e-15) << c.k << " " << c.base;
    for (size_t d : {size_t{0}, size_t{1}}) {
        const int strata = d == 0 ? 64 : 81;
        std::vector<int> in(static_cast<size_t>(strata));
        // A point on a stratum's lower edge may round a hair below it.
        for (int j = 0; j < strata; ++j) ++in[static_cast<size_t>(halton_coordinate(j, d, 0) * strata + 1e-9)];
        for (int n : in) EXPECT_EQ(n, 1) << "dimension " << d;
    }
    for (size_t d : {size_t{0}, size_t{2}}) {
        const double shift = std::fmod(halton_coordinate(0, d, 7) - halton_coordinate(0, d, 0) + 1, 1.0);
        EXPECT_GT(shift, 0);
        for (long long j : {1LL, 10LL, 999LL}) {
            const double moved = std::fmod(halton_coordinate(j, d, 7) - halton_coordinate(j, d, 0) + 1, 1.0);
            EXPECT_NEAR(std::fmod(moved - shift + 1.5, 1.0) - 0.5, 0, 1e-12) << j;
        }
    }
    EXPECT_NE(halton_coordinate(3, 0, 1), halton_coordinate(3, 0, 2));
}

// Sampled values vary jointly, innermost, within their ranges; a log range in log space.
TEST(SweepPlan, SampledValuesVaryJointlyInsideTheGrid) {
    SweepPlan p;
    ASSERT_TRUE(plan_of("design = \"vented.toml\"\n[sample]\npoints = 5\nseed = 3\n"
                        "[[vary]]\nvalue = \"box.volume\"\nfrom = 10.0\nto = 90.0\nspacing = \"log\"\n"
                        "[[vary]]\nvalue = \"port.length\"\nvalues = [150.0, 250.0]\n"
                        "[[vary]]\nvalue = \"port.area\"\nfrom = 20.0\nto = 60.0\n",
                        p)
                    .ok());
    ASSERT_EQ(p.count, 10);
    for (long long k = 0; k < p.count; ++k) {
        const std::vector<double> v = p.point(k);
        EXPECT_EQ(v[1], k < 5 ? 150.0 : 250.0);
        EXPECT_NEAR(std::log(v[0] / 10) / std::log(9.0), halton_coordinate(k % 5, 0, 3), 1e-12);
        EXPECT_NEAR((v[2] - 20) / 40, halton_coordinate(k % 5, 1, 3), 1e-12);
    }
}

// Each row is what lfsim response says of that design written out by hand: the example's
// text with the row's values in place of its own, its summary row from voltage_v on.
TEST(SweepCommand, RowIsTheResponseSummaryOfThatDesign) {
    ScratchFolder folder;
    folder.write("vented.toml", example("vented.toml"));
    folder.write("sweep_vented.toml", example("sweep_vented.toml"));
    const RunResult r = folder.run("", {"sweep", "sweep_vented.toml"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> rows = lines_of(folder.read("sweep_vented.csv"));
    ASSERT_EQ(rows.size(), 36u);
    EXPECT_EQ(rows[0].substr(0, 37), "point,box.volume_l,port.length_mm,vol");
    for (size_t k : {size_t{0}, size_t{9}, size_t{34}}) {
        const std::vector<std::string> f = fields_of(rows[k + 1]);
        ASSERT_EQ(f[0], std::to_string(k));
        std::string design = example("vented.toml");
        design = std::regex_replace(design, std::regex("volume = 35\\.0"), "volume = " + f[1]);
        design = std::regex_replace(design, std::regex("length = 220\\.0"), "length = " + f[2]);
        folder.write("by_hand.toml", design);
        const RunResult h = folder.run("", {"response", "by_hand.toml"});
        ASSERT_EQ(h.exit_status, 0) << h.err;
        const std::vector<std::string> summary = lines_of(folder.read("response_summary.csv"));
        ASSERT_EQ(summary.size(), 2u);
        const std::string figures = summary[1].substr(summary[1].find(",by_hand,by_hand,") + 17);
        const std::string row = rows[k + 1];
        const size_t after_values = row.find(',', row.find(',', row.find(',') + 1) + 1) + 1;
        EXPECT_EQ(row.substr(after_values), figures + ",") << k;
    }
}

// The rows of one thread and of many are the same bytes.
TEST(SweepTable, SameBytesAtAnyThreadCount) {
    SweepPlan p;
    ASSERT_TRUE(plan_of("design = \"vented.toml\"\n[sample]\npoints = 150\n"
                        "[[vary]]\nvalue = \"box.volume\"\nfrom = 10.0\nto = 90.0\n"
                        "[[vary]]\nvalue = \"port.area\"\nfrom = 5.0\nto = 2000.0\nspacing = \"log\"\n"
                        "[response]\nper_octave = 12\n",
                        p)
                    .ok());
    std::string texts[3];
    long long failed[3];
    for (int t = 0; t < 3; ++t) {
        TextSink sink;
        sink.open_in_memory("rows");
        failed[t] = write_sweep_rows(p, 0, 1, t == 0 ? 1 : t == 1 ? 2 : 7, sink, nullptr).failed;
        texts[t] = text_of(sink);
    }
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(texts[0], texts[2]);
    EXPECT_EQ(failed[0], failed[2]);
    // Large ports on the small boxes are no designs: the rows of both kinds were interleaved.
    EXPECT_GT(failed[0], 0);
    EXPECT_LT(failed[0], 150);
}

// The values set in the design read once give the rows of the text with the values written
// in and read again, byte for byte: on designs that respond and on ports too short for their
// end correction, on a duct and a radiator.
TEST(SweepRows, ValuesSetInTheDesignGiveTheRowsOfItsTextReadAgain) {
    const struct {
        const char* design;
        const char* sweep;
    } cases[] = {
        {"vented.toml", "design = \"vented.toml\"\n[sample]\npoints = 60\n"
                        "[[vary]]\nvalue = \"box.volume\"\nfrom = 5.0\nto = 90.0\nspacing = \"log\"\n"
                        "[[vary]]\nvalue = \"port.area\"\nfrom = 5.0\nto = 2000.0\nspacing = \"log\"\n"
                        "[[vary]]\nvalue = \"port.length\"\nvalues = [30.0, 220.0]\n"},
        {"passive_radiator.toml", "design = \"passive_radiator.toml\"\n[sample]\npoints = 20\n"
                                  "[[vary]]\nvalue = \"pr.mass\"\nfrom = 10.0\nto = 200.0\n"
                                  "[[vary]]\nvalue = \"pr.area\"\nfrom = 50.0\nto = 500.0\n"},
    };
    for (const auto& c : cases) {
        SweepSettings settings;
        SweepPlan p;
        const std::string sweep = c.sweep;
        ASSERT_TRUE(read_sweep(sweep, "s.toml", settings).ok());
        const Status st = make_sweep_plan(settings, "s.toml", sweep, c.design, example(c.design), p);
        ASSERT_TRUE(st.ok()) << failure_text(st);
        long long failed = 0;
        for (long long k = 0; k < p.count; ++k) {
            std::string set, read_again;
            const SweepRow fast = evaluate_sweep_point(p, k);
            append_sweep_row(set, fast);
            append_sweep_row(read_again, evaluate_sweep_point_from_text(p, k));
            EXPECT_EQ(set, read_again) << c.design << " " << k;
            failed += !fast.summary;
        }
        if (std::string(c.design) == "vented.toml") {
            EXPECT_GT(failed, 0);
            EXPECT_LT(failed, p.count);
        }
    }
}

// A design that cannot be built is a row with the design file's reason and no figures; the
// command says how many and ends well, its table complete.
TEST(SweepCommand, DesignThatCannotBeBuiltIsARowWithItsReason) {
    ScratchFolder folder;
    folder.write("vented.toml", example("vented.toml"));
    folder.write("sweep_ports.toml",
                 "design = \"vented.toml\"\n[[vary]]\nvalue = \"port.area\"\nvalues = [40.0, 4000.0]\n");
    const RunResult r = folder.run("", {"sweep", "sweep_ports.toml"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.err.find("lfsim: warning: sweep_ports.csv: 1 of 2 designs have no summary"), std::string::npos) << r.err;
    const std::vector<std::string> rows = lines_of(folder.read("sweep_ports.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].back(), ',');
    const std::vector<std::string> f = fields_of(rows[2]);
    EXPECT_EQ(f.size(), fields_of(rows[0]).size());
    EXPECT_EQ(f[1], "4000");
    for (size_t i = 2; i + 1 < f.size(); ++i) EXPECT_EQ(f[i], "") << i;
    EXPECT_NE(rows[2].find("is the acoustic length, end corrections included"), std::string::npos) << rows[2];
}

// Shares written apart and merged are the bytes of the single run, for shares of every size
// (more shares than designs leaves some empty), from the files or their folder.
TEST(SweepCommand, MergedSharesAreTheSingleRunsBytes) {
    ScratchFolder folder;
    folder.write("vented.toml", example("vented.toml"));
    folder.write("sweep_vented.toml", example("sweep_vented.toml"));
    folder.write("sweep_three.toml", "design = \"vented.toml\"\n[[vary]]\nvalue = \"box.volume\"\nvalues = [20.0, 30.0, 40.0]\n");
    struct Case {
        const char* sweep;
        const char* name;
        int n;
    } cases[] = {{"sweep_vented.toml", "vented", 1}, {"sweep_vented.toml", "vented", 4}, {"sweep_three.toml", "three", 5}};
    for (const Case& c : cases) {
        ASSERT_EQ(folder.run("", {"sweep", c.sweep}).exit_status, 0);
        const std::string table = sweep_table_name(c.name);
        const std::string single = folder.read(table);
        const std::string shares = std::string(c.name) + std::to_string(c.n);
        std::filesystem::create_directory(folder.path() / shares);
        std::vector<std::string> files;
        for (int i = 0; i < c.n; ++i) {
            const RunResult r = folder.run("", {"sweep", c.sweep, "--task-index", std::to_string(i), "--task-count",
                                                std::to_string(c.n)}, "LFSIM_THREADS=" + std::to_string(1 + i % 3));
            ASSERT_EQ(r.exit_status, 0) << r.err;
            const std::string share = sweep_share_name(c.name, i, c.n);
            std::filesystem::rename(folder.path() / share, folder.path() / shares / share);
            files.push_back(shares + "/" + share);
        }
        std::reverse(files.begin(), files.end());
        std::vector<std::string> by_files{"sweep", "--merge"};
        by_files.insert(by_files.end(), files.begin(), files.end());
        for (const std::vector<std::string>& args : {by_files, std::vector<std::string>{"sweep", "--merge", shares}}) {
            std::filesystem::remove(folder.path() / shares / table);
            const RunResult m = folder.run("", args);
            ASSERT_EQ(m.exit_status, 0) << m.err;
            EXPECT_EQ(folder.read(shares + "/" + table), single) << shares;
        }
    }
}

// The shares of one sweep as text, for the merge's faults.
std::vector<std::string> share_texts(const std::string& sweep, long long n) {
    SweepPlan p;
    EXPECT_TRUE(plan_of(sweep, p).ok());
    std::vector<std::string> texts;
    for (long long i = 0; i < n; ++i) {
        TextSink sink;
        sink.open_in_memory("share");
        sink.write(sweep_share_line(p, i, n));
        sink.write(sweep_header(p));
        write_sweep_rows(p, i, n, 1, sink, nullptr);
        texts.push_back(text_of(sink));
    }
    return texts;
}

// Every fault of a set of shares is refused with what to do, before anything is written.
TEST(SweepShares, MergeRefusesSharesThatDoNotMakeOneSweep) {
    const std::string sweep = "design = \"vented.toml\"\n[[vary]]\nvalue = \"box.volume\"\nvalues = [20.0, 30.0, 40.0, 50.0, 60.0]\n";
    const std::vector<std::string> three = share_texts(sweep, 3), two = share_texts(sweep, 2);
    const std::vector<std::string> other = share_texts(std::regex_replace(sweep, std::regex("60\\.0"), "70.0"), 3);
    std::string cut = three[1];
    cut.resize(cut.rfind('\n', cut.size() - 2) + 1);
    std::string wrong_row = three[0];
    wrong_row.replace(wrong_row.rfind("\n3,") + 1, 1, "4");
    struct Case {
        const char* what;
        std::vector<std::string> texts;
        const char* message;
    } cases[] = {
        {"missing", {three[0], three[2]}, "sweep_test.csv: share 1 of 3 is missing; run it with"},
        {"two missing", {three[0]}, "shares 1, 2 of 3 are missing"},
        {"mismatched N", {three[0], three[1], three[2], two[1]}, "share3: is share 1 of 2, and share0 one of 3"},
        {"another sweep", {three[0], other[1], three[2]}, "share1: is a share of a sweep of other values or another design"},
        {"duplicate", {three[0], three[1], three[1], three[2]}, "share2: is share 1 of 3, as share1 is; give each share once"},
        {"cut short", {three[0], cut, three[2]}, "share1: holds 1 rows of the 2 of its share; it is cut short"},
        {"wrong row", {wrong_row, three[1], three[2]}, "share0: line 4: is not the row of point 3"},
        {"not a share", {three[0], three[1], "point,x\n0,1\n"}, "share2: line 1: is not a share of a sweep"},
    };
    for (const Case& c : cases) {
        std::vector<SweepShare> shares;
        Status st;
        for (size_t i = 0; i < c.texts.size() && st.ok(); ++i) {
            SweepShare s;
            st = read_sweep_share(c.texts[i], "share" + std::to_string(i), s);
            shares.push_back(s);
        }
        std::string table, merged;
        if (st.ok()) st = merge_sweep_shares(shares, table, merged);
        ASSERT_FALSE(st.ok()) << c.what;
        EXPECT_NE(failure_text(st).find(c.message), std::string::npos) << c.what << ": " << failure_text(st);
    }
}

// The command refuses a merge with a share missing and writes nothing.
TEST(SweepCommand, MergeWithAShareMissingWritesNothing) {
    ScratchFolder folder;
    folder.write("vented.toml", example("vented.toml"));
    folder.write("sweep_vented.toml", example("sweep_vented.toml"));
    for (const char* i : {"0", "2"})
        ASSERT_EQ(folder.run("", {"sweep", "sweep_vented.toml", "--task-index", i, "--task-count", "3"}).exit_status, 0);
    const RunResult m = folder.run("", {"sweep", "--merge", "."});
    EXPECT_EQ(m.exit_status, 1);
    EXPECT_EQ(m.err, "lfsim: sweep_vented.csv: share 1 of 3 is missing; run it with lfsim sweep SWEEP.toml --task-index 1 "
                     "--task-count 3 and merge again\n");
    EXPECT_FALSE(folder.exists("sweep_vented.csv"));
}

// A sweep file's faults name the line and the key and say what works; a value the design file
// would refuse is refused before any design is solved.
TEST(SweepFile, FaultsNameTheLineAndWhatWorks) {
    const std::string head = "design = \"vented.toml\"\n[[vary]]\n";
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {head + "value = \"box.volume\"\nvalues = [20.0]\nfrom = 3.0\n",
         "line 2: [[vary]] takes values (the values it takes, in the value's unit) or from"},
        {head + "value = \"box.volume\"\nvalue = [20.0]\n", "line 4, column 9: cannot redefine existing string 'value'"},
        {head + "value = \"box.volume\"\nvaluse = [20.0]\n", "line 4: unknown key 'valuse' in [[vary]]; did you mean 'value'?"},
        {head + "value = \"box.volume\"\nvalues = []\n", "line 4: [[vary]] values must be a list of one or more numbers"},
        {head + "value = \"box.volume\"\nvalues = [20.0, -1.0]\n", "[[vary]] values item 2 must be a number above 0"},
        {head + "value = \"box.volume\"\nfrom = 20.0\nto = 30.0\n", "line 2: [[vary]] value 'box.volume' has a range without steps"},
        {head + "value = \"box.volume\"\nfrom = 20.0\nsteps = 3\n", "line 2: [[vary]] has no to"},
        {head + "value = \"box.volume\"\nvalues = [20.0]\nsteps = 3\n", "line 5: [[vary]] steps divides a range"},
        {head + "value = \"box.volume\"\nfrom = 20.0\nto = 30.0\nsteps = 1\n", "[[vary]] steps must be a whole number from 2"},
        {head + "value = \"box.volume\"\nvalues = [20.0]\n[sample]\npoints = 9\n", "line 5: [sample] samples the values"},
        {head + "value = \"box.volume\"\nvalues = [20.0]\n[[vary]]\nvalue = \"box.volume\"\nvalues = [30.0]\n",
         "line 5: [[vary]] value 'box.volume' already varies in the [[vary]] of line 2"},
        {head + "value = \"box.volum\"\nvalues = [20.0]\n", "line 2: [[vary]] value 'box.volum' names no value of a design file"},
        {head + "value = \"bxo.volume\"\nvalues = [20.0]\n", "the design has no chamber, duct or radiator 'bxo'; did you mean 'box'?"},
        {head + "value = \"port.volume\"\nvalues = [20.0]\n", "'port' is a duct: its values are port.area and port.length"},
        {head + "value = \"box.volume\"\nvalues = [20.0, 2e6]\n",
         "line 2: [[vary]] value 'box.volume' takes a value that vented.toml would refuse: [[chamber]] \"box\" volume "
         "must be a number from 1e-06 to 1e+06 (the air volume, in litre), found 2e+06"},
        {head + "value = \"port.area\"\nfrom = 0.0001\nto = 10.0\n[sample]\npoints = 4\n", "vented.toml would refuse: [[duct]] \"port\" area must be a number from 0.001 to 1e+05 (the cross-section, in cm²), found 1e-04"},
        {head + "value = \"box.volume\"\nvalues = [20.0]\n[response]\nfrom = 50.0\nto = 40.0\n",
         "line 5: [response] from 50 Hz is not below to 40 Hz"},
        {"[[vary]]\nvalue = \"box.volume\"\nvalues = [20.0]\n", "has no design"},
        {"design = \"vented.toml\"\n", "has no [[vary]] table"},
    };
    for (const Case& c : cases) {
        SweepPlan p;
        const Status st = plan_of(c.text, p);
        ASSERT_FALSE(st.ok()) << c.text;
        EXPECT_NE(failure_text(st).find(c.message), std::string::npos) << c.text << "\n" << failure_text(st);
    }
}

// The command line of sweep: its usage errors, each saying what works.
TEST(SweepCommand, UsageErrorsSayWhatWorks) {
    ScratchFolder folder;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"sweep"}, "sweep: needs a sweep file"},
        {{"sweep", "a.toml", "--task-index", "1"}, "--task-index and --task-count go together"},
        {{"sweep", "a.toml", "--task-index", "3", "--task-count", "3"}, "--task-index 3 is not a share of --task-count 3; give 0 to 2"},
        {{"sweep", "a.toml", "--task-count", "0", "--task-index", "0"}, "option '--task-count' needs a whole number from 1"},
        {{"sweep", "--merge"}, "--merge needs the shares"},
        {{"sweep", "a.toml", "--merge", "x.csv"}, "--merge joins the shares and reads no sweep file"},
        {{"sweep", "a.toml", "b.toml"}, "unexpected argument 'b.toml'"},
        {{"sweep", "a.toml", "--shards", "2"}, "unknown option '--shards'"},
    };
    for (const Case& c : cases) {
        const RunResult r = folder.run("", c.args);
        EXPECT_EQ(r.exit_status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    const RunResult missing = folder.run("", {"sweep", "nowhere.toml"});
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_NE(missing.err.find("lfsim: nowhere.toml: "), std::string::npos) << missing.err;
    // The design is found beside the sweep file, wherever the command runs.
    std::filesystem::create_directory(folder.path() / "sub");
    folder.write("sub/s.toml", "design = \"none.toml\"\n[[vary]]\nvalue = \"box.volume\"\nvalues = [20.0]\n");
    const RunResult no_design = folder.run("", {"sweep", "sub/s.toml"});
    EXPECT_EQ(no_design.exit_status, 1);
    EXPECT_EQ(no_design.err, "lfsim: sub/none.toml: cannot open: No such file or directory (named by design on line 1 of "
                             "sub/s.toml, relative to its folder)\n");
    EXPECT_EQ(folder.run("", {"-C", "sub", "sweep", "s.toml"}).err, no_design.err);
    const RunResult no_shares = folder.run("", {"sweep", "--merge", "sub"});
    EXPECT_EQ(no_shares.exit_status, 1);
    EXPECT_NE(no_shares.err.find("lfsim: sub: holds no share of a sweep"), std::string::npos) << no_shares.err;
    EXPECT_TRUE(folder.files().empty());  // nothing written
}

}  // namespace
}  // namespace lfsim::test
