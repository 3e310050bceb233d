/*
 * Answers the design page's requests about the text of a design file, with JSON text as the
 * result. design_fields_json lists the values that can be edited, and edited_design_json puts
 * changed ones into the text. The response and exchange functions both go through respond, which
 * reads the design, forms its model and driver, computes the points and fills a DesignResponse for
 * them to write out. Nothing is kept here between calls, so a request brings the whole text with
 * it, and a failed Status is turned into a failure_json answer.
 */
#include "web/design_session.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "design/design_edit.hpp"
#include "design/design_file.hpp"
#include "design/design_inputs.hpp"
#include "design/network_model.hpp"
#include "input/toml_reader.hpp"
#include "io/char_conv.hpp"
#include "io/json_text.hpp"
#include "io/text_sink.hpp"
#include "model/response_model.hpp"
#include "response/frequency_response.hpp"
#include "response/response_files.hpp"
#include "response/response_summary.hpp"
#include "web/session_answer.hpp"

namespace lfsim {

namespace {

// The names are part of the answer the page reads, so renaming one changes the page's input. Kinds
// without a case of their own go out as "text".
const char* kind_name(FieldKind k) {
    switch (k) {
        case FieldKind::number: return "number";
        case FieldKind::whole: return "whole";
        case FieldKind::choice: return "choice";
        default: return "text";
    }
}

const char* bound_name(Bound b) {
    switch (b) {
        case Bound::above_zero: return "above_zero";
        case Bound::not_negative: return "not_negative";
        case Bound::nonzero: return "nonzero";
        case Bound::within: return "within";
        default: return "zero_or_within";
    }
}

// A key the page may add to a table that lacks it: one whose absence has a meaning of its own
// (a default or "none"), and which adds no second way of giving a value the table gives
// already (qes beside bl, physical_length beside length) or a shape's sizes.
bool may_add(const TomlTableRead& t, const TomlField& f) {
    // rfind with position 0 tests whether the fallback starts with "one of". Such a fallback
    // describes a choice between keys and is no value to start from.
    if (f.required || f.fallback.empty() || f.fallback.rfind("one of", 0) == 0 || f.fallback == "required") return false;
    if (f.kind != FieldKind::number && f.kind != FieldKind::choice && f.kind != FieldKind::whole) return false;
    // The list holds for every table: a key with one of these names is refused wherever it stands,
    // whatever its fallback says.
    for (std::string_view k : {"qes", "bl", "physical_length", "length", "width", "height", "shape", "count",
                               "loss_k", "displacement", "bracing", "fill_density", "fill_heat", "force",
                               "resolution_bit", "velocity_sum", "wiring", "cp_cv", "pressure", "density"})
        if (f.key == k) return false;
    // loss_hz is offered just where the table already gives ql or qa.
    if (f.key == "loss_hz" && !t.has("ql") && !t.has("qa")) return false;
    return true;
}

// True when the whole text is one number: "50" passes, "50 mm" does not, because reading stops
// before the end.
bool number_in(std::string_view s, double& v) {
    auto [ptr, ec] = read_double(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && ptr == s.data() + s.size();
}

// The number of a key's example line ("area = 50.0"); 0 when it has none.
double example_value(const TomlField& f) {
    double v = 0;
    // For "area = 50.0" the text after "= " is "50.0", which gives 50. An example without "= ", or
    // with something other than a number behind it, gives 0.
    const size_t eq = f.example.find("= ");
    return eq != std::string_view::npos && number_in(f.example.substr(eq + 2), v) ? v : 0;
}

// The number an absent key starts from: its default, else the number of its example.
double starting_value(const TomlField& f) {
    double v = 0;
    return number_in(f.fallback, v) ? v : example_value(f);
}

// Writes one field as an object. v is the value the file gives, or null for a key that may be
// added, in which case "present" is false and the default or example fills the value. A choice
// carries "text" and "choices" where the other kinds carry "value".
void field_json(Json& j, int table, std::string_view table_key, std::string_view title, const TomlField& f,
                const TomlValue* v) {
    j.open('{');
    j.member("table", table);
    j.member("table_key", table_key);
    j.member("title", title);
    j.member("key", f.key);
    j.member("kind", kind_name(f.kind));
    j.member("present", v != nullptr);
    if (f.kind == FieldKind::choice) {
        // A default in quotes loses its first and last character, so "full" with its quotes, 6
        // characters, gives the 4 inside. Without a quoted default the first choice is taken, so a
        // choice field needs at least one.
        j.member("text", v ? v->text : std::string(f.fallback.size() > 1 && f.fallback.front() == '"'
                                                       ? f.fallback.substr(1, f.fallback.size() - 2)
                                                       : f.choices.front().word));
        j.key("choices");
        j.open('[');
        for (const Choice& c : f.choices) j.value(c.word);
        j.close(']');
    } else {
        j.member("value", v ? v->number : starting_value(f));
    }
    j.member("example", example_value(f));
    j.member("unit", f.unit);
    j.member("meaning", f.meaning);
    j.member("fallback", f.fallback);
    j.member("bound", bound_name(f.bound));
    j.member("low", f.low);
    j.member("high", f.high);
    j.close('}');
}

// The design as lfsim response reads it, with its model, its driver's parameters and response.
struct DesignResponse {
    Design design;
    PhysicalModel model;
    DriverParameters driver;
    std::vector<ResponsePoint> points;
    // Holds the names, design lines and summary; the exchange writers take it along with the
    // points.
    ResponseCase c;
    std::vector<std::string> warnings;
};

// Fills r from the top down and stops at the first failure, which leaves r partly filled. Callers
// must not read it unless the status is ok.
Status respond(const std::string& text, const std::string& name, double from, double to, int per_octave,
               DesignResponse& r) {
    LFSIM_TRY(read_design(text, name, r.design));
    // A file can read well and still allow no response; the design then carries the failure to
    // return.
    if (r.design.no_voice_coil) return *r.design.no_voice_coil;
    // Written as a negated condition so that a NaN in from or to is refused as well, since
    // comparisons with NaN are false. A range of one frequency, from equal to to, is allowed.
    if (!(from > 0 && to >= from && per_octave >= 1 && per_octave <= 10000))
        return Status::fail("frequency", "the range must run from a frequency above 0 Hz up, with 1 to 10000 points per octave");
    r.model = network_model(r.design).physical;
    const Drive& drive = r.design.drive;
    // The driver's parameters depend on the model's air as well as on the drive, so the model has
    // to be formed first.
    r.driver = driver_parameters(r.model.driver, r.model.air, drive);
    r.points = finite_response(r.model, r.driver, drive, response_frequencies(from, to, per_octave));
    ResponseCase& c = r.c;
    c.position = 1;
    c.label = design_label(name);
    c.name = c.label;
    c.file = name;
    c.subject = name;
    c.source = "design file " + name;
    c.design = design_lines(r.design);
    // Checked before summarize, so that no summary is made of points that cannot be used.
    if (const std::string why = unusable_response(r.points); !why.empty()) return Status::fail(name, why);
    c.summary = summarize(r.points, r.model, r.driver, drive);
    // Comes after the summary has been stored, because the case is what limit_warnings is given.
    r.warnings = limit_warnings(c, drive);
    return {};
}

void summary_json(Json& j, const CaseSummary& s) {
    j.key("summary");
    j.open('{');
    j.member("passband_spl_db", s.passband.spl_db);
    j.member("f3_low_hz", s.f3.low_hz);
    j.member("f3_high_hz", s.f3.high_hz);
    j.member("f6_low_hz", s.f6.low_hz);
    j.member("f10_low_hz", s.f10.low_hz);
    j.member("peak_spl_db", s.peak_spl_db);
    j.member("peak_hz", s.peak_hz);
    j.member("tuning_hz", s.tuning_hz);
    j.member("tuning_ohm", s.tuning_ohm);
    j.member("max_excursion_mm", s.max_excursion_mm);
    j.member("max_duct_velocity", s.max_duct_velocity);
    j.member("max_voltage", s.max_voltage);
    // The frequency goes out as an empty optional when there is no max_voltage, so it does not
    // appear without the voltage it belongs to.
    j.member("max_voltage_hz", s.max_voltage ? std::optional<double>(s.max_voltage_hz) : std::nullopt);
    j.member("max_voltage_limit", s.max_voltage_limit);
    j.close('}');
}

}  // namespace

std::string design_fields_json(const std::string& text, const std::string& name) {
    TomlRead read;
    Design design;
    Status st = read_toml(text, name, design_file_layout(), read);
    // The second read is there for its checks: design is not used afterwards, but a file that
    // read_design refuses answers with its failure instead of a list of fields.
    if (st.ok()) st = read_design(text, name, design);
    if (!st.ok()) return failure_json(st.failure());
    Json j;
    j.open('{');
    j.member("ok", true);
    j.key("fields");
    j.open('[');
    // The index i goes out as the field's "table" and is the number by which an edit names the
    // table again, so the order of read.tables must be kept.
    for (size_t i = 0; i < read.tables.size(); ++i) {
        const TomlTableRead& t = read.tables[i];
        // Values of other kinds, such as plain text, are left out of the list.
        for (const TomlValue& v : t.values)
            if (v.field->kind == FieldKind::number || v.field->kind == FieldKind::whole ||
                v.field->kind == FieldKind::choice)
                field_json(j, static_cast<int>(i), t.layout->key, t.title, *v.field, &v);
        // Tables that lie inside another show the values they have but are offered no further
        // keys.
        if (!t.layout->inside.empty()) continue;
        for (const TomlField& f : t.layout->fields)
            if (!t.has(f.key) && may_add(t, f)) field_json(j, static_cast<int>(i), t.layout->key, t.title, f, nullptr);
    }
    // The tables given once that the file lacks, with what they may add.
    for (const TomlTable& table : design_file_layout().tables) {
        // Skips tables that can occur more than once, those inside others, those the file already
        // has, and analysis.
        if (table.array || table.or_array || !table.inside.empty() || read.first(table.key) ||
            table.key == "analysis")
            continue;
        const std::string title = "[" + std::string(table.key) + "]";
        // An empty table stands in for the absent one, so may_add judges the keys as if none were
        // given.
        TomlTableRead none;
        for (const TomlField& f : table.fields)
            if (may_add(none, f)) field_json(j, -1, table.key, title, f, nullptr);
    }
    j.close(']');
    j.close('}');
    return j.text;
}

// Parses all the edits before applying them in one call, so a malformed line fails the request
// before the design text is touched.
std::string edited_design_json(const std::string& text, const std::string& name, const std::string& edits) {
    std::vector<DesignKeyEdit> list;
    size_t at = 0;
    while (at < edits.size()) {
        size_t end = edits.find('\n', at);
        if (end == std::string::npos) end = edits.size();
        const std::string line = edits.substr(at, end - at);
        at = end + 1;
        // Lets the list end in a newline or contain blank lines.
        if (line.empty()) continue;
        std::vector<std::string> parts;
        for (size_t p = 0;;) {
            const size_t tab = line.find('\t', p);
            parts.push_back(line.substr(p, tab == std::string::npos ? std::string::npos : tab - p));
            if (tab == std::string::npos) break;
            p = tab + 1;
        }
        // Exactly four parts: a tab inside VALUE would make a fifth and is refused, while an empty
        // VALUE still counts as a part.
        if (parts.size() != 4) return failure_json({"edits", "each line is TABLE, TABLE_KEY, KEY and VALUE, tab separated"});
        DesignKeyEdit e;
        // -1 is kept as it is; it stands for a table the file lacks, which table_key then names.
        e.table = std::atoi(parts[0].c_str());
        e.table_key = parts[1];
        e.key = parts[2];
        // A number is written in its shortest exact form, as lfsim's writers write numbers.
        double number = 0;
        const std::string& v = parts[3];
        auto [ptr, ec] = read_double(v.data(), v.data() + v.size(), number);
        // Text that is a number to its last character is rewritten, so 50.00 goes on as the number
        // 50. A value that starts with a quote, a bare word or an empty value is passed on as
        // typed.
        e.value = !v.empty() && v.front() != '"' && ec == std::errc() && ptr == v.data() + v.size()
                      ? toml_number_text(number)
                      : v;
        list.push_back(std::move(e));
    }
    std::string edited;
    Status st = edit_design_keys(text, name, list, edited);
    if (!st.ok()) return failure_json(st.failure());
    return text_json(edited);
}

std::string design_response_json(const std::string& text, const std::string& name, double from, double to,
                                 int per_octave) {
    DesignResponse r;
    if (Status st = respond(text, name, from, to, per_octave, r); !st.ok()) return failure_json(st.failure());
    const std::vector<ResponsePoint>& p = r.points;
    const Drive& drive = r.design.drive;
    Json j;
    j.open('{');
    j.member("ok", true);
    // The arrays over p share one index: entry i of each belongs to frequency_hz[i], so they have
    // to keep the same length.
    j.array("frequency_hz", p.size(), [&](size_t i) { return p[i].frequency; });
    j.array("spl_db", p.size(), [&](size_t i) { return p[i].spl_db; });
    j.array("phase_deg", p.size(), [&](size_t i) { return p[i].phase_deg; });
    j.array("group_delay_ms", p.size(), [&](size_t i) { return p[i].group_delay_ms; });
    j.array("impedance_ohm", p.size(), [&](size_t i) { return p[i].impedance_ohm; });
    j.array("impedance_phase_deg", p.size(), [&](size_t i) { return p[i].impedance_phase_deg; });
    j.array("excursion_mm", p.size(), [&](size_t i) { return p[i].excursion_mm; });
    // The key is missing from the answer when the design sets no limits, so a reader has to test
    // for it.
    if (has_limits(r.model, drive)) j.array("max_spl_db", p.size(), [&](size_t i) { return p[i].max_spl_db; });
    // Metres in the design, millimetres in the answer: 0.005 becomes 5. Without an xmax an empty
    // optional is passed.
    j.member("xmax_mm", drive.xmax ? std::optional<double>(*drive.xmax * 1000) : std::nullopt);
    j.member("duct_speed_m_s", drive.duct_speed);
    j.key("ducts");
    j.open('[');
    // Index d serves both the model's ducts and each point's duct_velocity, so the points need one
    // velocity per duct in the model's order. The radiators below pair up with radiator_excursion
    // in the same way.
    for (size_t d = 0; d < r.model.ducts.size(); ++d) {
        j.open('{');
        j.member("name", r.model.ducts[d].name);
        j.array("velocity_m_s", p.size(), [&](size_t i) { return p[i].duct_velocity[d]; });
        j.close('}');
    }
    j.close(']');
    j.key("radiators");
    j.open('[');
    for (size_t d = 0; d < r.model.radiators.size(); ++d) {
        j.open('{');
        j.member("name", r.model.radiators[d].name);
        j.member("xmax_mm", r.model.radiators[d].xmax ? std::optional<double>(*r.model.radiators[d].xmax * 1000)
                                                      : std::nullopt);
        j.array("excursion_mm", p.size(), [&](size_t i) { return p[i].radiator_excursion[d]; });
        j.close('}');
    }
    j.close(']');
    summary_json(j, r.c.summary);
    j.array("warnings", r.warnings.size(), [&](size_t i) { return r.warnings[i]; });
    j.close('}');
    return j.text;
}

// Makes the same response as design_response_json but hands it to the file writers, with the sink
// collecting the text in memory. Any kind other than "zma" gives the frd file.
std::string design_exchange_json(const std::string& text, const std::string& name, double from, double to,
                                 int per_octave, const std::string& kind) {
    DesignResponse r;
    if (Status st = respond(text, name, from, to, per_octave, r); !st.ok()) return failure_json(st.failure());
    TextSink sink;
    sink.open_in_memory(kind == "zma" ? zma_name(r.c.name) : frd_name(r.c.name));
    if (kind == "zma") write_zma(sink, r.points, r.c, r.driver, r.design.drive);
    else write_frd(sink, r.points, r.c, r.driver, r.design.drive);
    // The sink is closed and its status checked before the text is taken, so a failed write
    // answers with an error and not with part of a file.
    if (Status st = sink.close(); !st.ok()) return failure_json(st.failure());
    return text_json(sink.take_memory());
}

}  // namespace lfsim
