#include "sweep/sweep_file.hpp"

#include "cli/command_line.hpp"
#include "io/number_format.hpp"

namespace lfsim {

namespace {

constexpr TomlField top_fields[] = {
    {.key = "design", .kind = FieldKind::text, .meaning = "the design file, relative to the sweep file's folder",
     .example = "design = \"vented.toml\"", .required = true},
    {.key = "name", .kind = FieldKind::name, .meaning = "the NAME of the table sweep_NAME.csv",
     .example = "name = \"vented\"", .fallback = "the sweep file's name"},
};
constexpr Choice spacings[] = {{"linear", "equal steps"}, {"log", "equal ratios"}};
constexpr TomlField vary_fields[] = {
    {.key = "value", .kind = FieldKind::text, .meaning = "the design value that varies",
     .example = "value = \"rear.volume\"", .required = true},
    {.key = "values", .kind = FieldKind::numbers, .meaning = "the values it takes, in the value's unit",
     .example = "values = [20.0, 30.0, 40.0]", .fallback = "a range"},
    {.key = "from", .meaning = "the first value of its range, in the value's unit", .example = "from = 20.0",
     .fallback = "a list"},
    {.key = "to", .meaning = "the last value of its range, in the value's unit", .example = "to = 60.0",
     .fallback = "a list"},
    {.key = "steps", .kind = FieldKind::whole, .meaning = "the values of the range, both ends included",
     .example = "steps = 9", .fallback = "sampled", .low = 2, .high = 100000000},
    {.key = "spacing", .kind = FieldKind::choice, .meaning = "how the range is divided",
     .example = "spacing = \"log\"", .fallback = "linear", .choices = spacings},
};
constexpr TomlField sample_fields[] = {
    {.key = "points", .kind = FieldKind::whole, .meaning = "the designs of the sample", .example = "points = 256",
     .required = true, .low = 1, .high = 100000000},
    {.key = "seed", .kind = FieldKind::whole, .meaning = "the seed of the sample's shift (0: none)",
     .example = "seed = 1", .fallback = "1", .low = 0, .high = 2147483647},
};
constexpr TomlField response_fields[] = {
    {.key = "from", .meaning = "the lowest frequency", .unit = "Hz", .example = "from = 10.0", .fallback = "10",
     .bound = Bound::within, .low = 0.01, .high = 1e6},
    {.key = "to", .meaning = "the highest frequency", .unit = "Hz", .example = "to = 400.0", .fallback = "400",
     .bound = Bound::within, .low = 0.01, .high = 1e6},
    {.key = "per_octave", .kind = FieldKind::whole, .meaning = "frequencies per octave", .example = "per_octave = 48",
     .fallback = "48", .low = 1, .high = max_per_octave},
};
constexpr TomlTable tables[] = {
    {.key = "", .fields = top_fields},
    {.key = "vary", .array = true, .item = "value that varies", .fields = vary_fields, .required = true,
     .add = "add one for each value that varies, for example [[vary]] value = \"rear.volume\", values = [20.0, 30.0]"},
    {.key = "sample", .fields = sample_fields},
    {.key = "response", .fields = response_fields},
};
constexpr TomlFile file{.what = "a sweep file", .tables = tables};

const TomlField& vary_field(std::string_view key) {
    for (const TomlField& f : vary_fields)
        if (f.key == key) return f;
    return vary_fields[0];
}

Status read_vary(const TomlRead& read, const TomlTableRead& t, SweepValueSpec& v) {
    v.value = t.text("value");
    v.line = t.line;
    const bool list = t.has("values"), range = t.has("from") || t.has("to");
    if (list == range) return read.fail(t.line, one_of(vary_field("values"), vary_field("from"), t.title, list));
    if (list) {
        for (const char* key : {"steps", "spacing"})
            if (t.has(key))
                return read.fail(t.line_of(key), t.label(key) + " divides a range, and this value has a list; remove " +
                                                     key + ", or give from and to in place of values");
        v.values = t.find("values")->numbers;
        return {};
    }
    for (const char* key : {"from", "to"})
        if (!t.has(key)) return read.fail(t.line, has_no(vary_field(key), t.title));
    v.from = t.number("from");
    v.to = t.number("to");
    if (t.has("steps")) v.steps = static_cast<int>(t.number("steps"));
    if (t.has("spacing") && t.text("spacing") == "log") v.spacing = SweepSpacing::log;
    return {};
}

}  // namespace

const TomlFile& sweep_file_layout() { return file; }

std::string sweep_name_of(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".toml") == 0) name.resize(name.size() - 5);
    if (name.size() > 6 && name.rfind("sweep_", 0) == 0) name.erase(0, 6);
    return name;
}

Status read_sweep(const std::string& text, const std::string& name, SweepSettings& settings) {
    TomlRead read;
    LFSIM_TRY(read_toml(text, name, file, read));
    SweepSettings s;
    const TomlTableRead& top = *read.first("");
    s.design = top.text("design");
    s.design_line = top.line_of("design");
    if (top.has("name")) s.name = top.text("name");
    for (const TomlTableRead* t : read.all("vary")) {
        SweepValueSpec v;
        LFSIM_TRY(read_vary(read, *t, v));
        for (const SweepValueSpec& before : s.vary)
            if (before.value == v.value)
                return read.fail(t->line, t->title + " value '" + v.value + "' already varies in the [[vary]] of line " +
                                              std::to_string(before.line) + "; give each value one [[vary]]");
        s.vary.push_back(std::move(v));
    }
    bool any_sampled = false;
    for (const SweepValueSpec& v : s.vary) any_sampled = any_sampled || v.sampled();
    const TomlTableRead* sample = read.first("sample");
    if (sample) {
        s.sample_points = static_cast<int>(sample->number("points"));
        if (sample->has("seed")) s.seed = static_cast<int>(sample->number("seed"));
        s.sample_line = sample->line;
    }
    if (any_sampled && !sample)
        for (const SweepValueSpec& v : s.vary)
            if (v.sampled())
                return read.fail(v.line, "[[vary]] value '" + v.value + "' has a range without steps, which is sampled, "
                                         "and the file has no [sample] table; add one, for example [sample] points = 256, "
                                         "or give the range its steps, for example steps = 9");
    if (sample && !any_sampled)
        return read.fail(sample->line, "[sample] samples the values whose [[vary]] has from and to without steps, and "
                                       "every value here has a list or steps; remove [sample], or remove the steps of "
                                       "the values to sample");
    if (const TomlTableRead* r = read.first("response")) {
        if (r->has("from")) s.from_hz = r->number("from");
        if (r->has("to")) s.to_hz = r->number("to");
        if (r->has("per_octave")) s.per_octave = static_cast<int>(r->number("per_octave"));
        if (!(s.from_hz < s.to_hz))
            return read.fail(r->line, "[response] from " + shortest_text(s.from_hz) + " Hz is not below to " +
                                          shortest_text(s.to_hz) + " Hz; give from below to, for example from = 10.0 "
                                          "and to = 400.0");
    }
    settings = std::move(s);
    return {};
}

}  // namespace lfsim
