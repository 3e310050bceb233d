#include "helpers/optimise_file.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

#include "helpers/design_values.hpp"
#include "input/toml_input.hpp"
#include "io/nearest_name.hpp"
#include "io/number_format.hpp"

namespace lfsim {

namespace {

std::string listed(const std::vector<std::string_view>& keys) {
    std::string s;
    for (std::string_view k : keys) s += (s.empty() ? "" : ", ") + std::string(k);
    return s;
}

// Reads one table's keys: each one must be known, and is handed to read with its node.
template <class Read>
Status each_key(const toml::table& table, const std::string& name, const std::string& title,
                const std::vector<std::string_view>& known, Read read) {
    for (auto&& [key, node] : table) {
        const std::string word(key.str());
        bool ok = false;
        for (std::string_view k : known) ok = ok || k == word;
        if (!ok)
            return Status::fail(name, toml_line(key.source()) + "unknown key '" + word + "' in " + title +
                                          "; did you mean '" + std::string(nearest_name(word, known)) + "'? (" +
                                          title + " holds " + listed(known) + ")");
        LFSIM_TRY(read(word, node, key.source()));
    }
    return {};
}

Status number(const toml::node& node, const toml::source_region& where, const std::string& name,
              const std::string& label, const char* meaning, const char* example, double& v) {
    if (const auto* i = node.as_integer()) v = static_cast<double>(i->get());
    else if (const auto* f = node.as_floating_point()) v = f->get();
    else
        return Status::fail(name, toml_line(where) + label + " must be a number above 0 (" + meaning + "), found " +
                                      toml_type_name(node.type()) + "; for example " + example);
    if (!(std::isfinite(v) && v > 0))
        return Status::fail(name, toml_line(where) + label + " must be a number above 0 (" + meaning + "), found " +
                                      shortest_text(v) + "; for example " + example);
    return {};
}

Status whole(const toml::node& node, const toml::source_region& where, const std::string& name,
             const std::string& label, long long lo, long long hi, const char* example, int& v) {
    const auto* i = node.as_integer();
    if (!i || i->get() < lo || i->get() > hi)
        return Status::fail(name, toml_line(where) + label + " must be a whole number from " + std::to_string(lo) +
                                      " to " + std::to_string(hi) + ", found " +
                                      (i ? std::to_string(i->get()) : std::string(toml_type_name(node.type()))) + "; for example " +
                                      example);
    v = static_cast<int>(i->get());
    return {};
}

Status text(const toml::node& node, const toml::source_region& where, const std::string& name,
            const std::string& label, const char* example, std::string& v) {
    const auto* s = node.as_string();
    if (!s || s->get().empty())
        return Status::fail(name, toml_line(where) + label + " must be a string, found " +
                                      (s ? std::string("an empty one") : std::string(toml_type_name(node.type()))) +
                                      "; for example " + example);
    v = s->get();
    return {};
}

const toml::table* as_table(const toml::node& node, const toml::source_region& where, const std::string& name,
                            const std::string& title, Status& st) {
    if (const auto* t = node.as_table()) return t;
    st = Status::fail(name, toml_line(where) + title + " must be a table, found " + toml_type_name(node.type()));
    return nullptr;
}

}  // namespace

bool parse_record_value(const std::string& value, char& kind, int& index) {
    if (value.size() < 2 || (value[0] != 'V' && value[0] != 'A' && value[0] != 'L')) return false;
    int i = 0;
    auto [ptr, ec] = std::from_chars(value.data() + 1, value.data() + value.size(), i);
    if (ec != std::errc() || ptr != value.data() + value.size() || i < 0) return false;
    kind = value[0];
    index = i;
    return true;
}

Status read_optimise(const std::string& source, const std::string& name, OptimiseSettings& out) {
    toml::table root;
    LFSIM_TRY(parse_toml(source, name, root));
    OptimiseSettings settings;
    bool have_design = false, have_target = false;
    const std::vector<std::string_view> tables{"design", "vary", "target", "limits", "search"};
    Status st = each_key(root, name, "the file's top level", tables, [&](const std::string& key, const toml::node& node,
                                                                         const toml::source_region& where) -> Status {
        Status bad;
        if (key == "vary") {
            const auto* list = node.as_array();
            if (!list || !list->is_array_of_tables())
                return Status::fail(name, toml_line(where) + "vary must be [[vary]] tables, one per value, found " +
                                              toml_type_name(node.type()));
            for (const toml::node& item : *list) {
                const toml::table& t = *item.as_table();
                VariedValue v;
                bool have_value = false, have_min = false, have_max = false;
                LFSIM_TRY(each_key(t, name, "[[vary]]", {"value", "min", "max"},
                                   [&](const std::string& k, const toml::node& n, const toml::source_region& w) -> Status {
                                       if (k == "value") {
                                           have_value = true;
                                           v.line = static_cast<int>(w.begin.line);
                                           LFSIM_TRY(text(n, w, name, "[[vary]] value", "value = \"V1\"", v.value));
                                           char kind = 0;
                                           int index = 0;
                                           std::string element, key;
                                           if (!parse_record_value(v.value, kind, index) &&
                                               !parse_design_value(v.value, element, key))
                                               return Status::fail(name, toml_line(w) + "[[vary]] value '" + v.value +
                                                                             "' names no value: of a case, V0..Vn "
                                                                             "(volumes, L), A1..A2n (duct areas, cm²) or "
                                                                             "L1..L2n (duct lengths, mm); of a design "
                                                                             "file, NAME.volume, NAME.area, NAME.length "
                                                                             "or NAME.mass");
                                           return {};
                                       }
                                       double& bound = k == "min" ? v.min : v.max;
                                       (k == "min" ? have_min : have_max) = true;
                                       return number(n, w, name, "[[vary]] " + k, "a bound in the value's unit",
                                                     k == "min" ? "min = 5.0" : "max = 60.0", bound);
                                   }));
                const int at = static_cast<int>(t.source().begin.line);
                if (!have_value || !have_min || !have_max)
                    return Status::fail(name, "line " + std::to_string(at) + ": [[vary]] needs " +
                                                  (!have_value ? "value (which value varies, for example value = \"V1\")"
                                                   : !have_min ? "min (its lower bound, for example min = 5.0)"
                                                               : "max (its upper bound, for example max = 60.0)"));
                if (!(v.min < v.max))
                    return Status::fail(name, "line " + std::to_string(at) + ": [[vary]] " + v.value + ": min " +
                                                  shortest_text(v.min) + " must be below max " + shortest_text(v.max));
                for (const VariedValue& other : settings.vary)
                    if (other.value == v.value)
                        return Status::fail(name, "line " + std::to_string(v.line) + ": [[vary]] value '" + v.value +
                                                      "' is given twice (first on line " + std::to_string(other.line) +
                                                      "); give each value once");
                settings.vary.push_back(v);
            }
            return {};
        }
        const toml::table* t = as_table(node, where, name, "[" + key + "]", bad);
        if (!t) return bad;
        if (key == "design") {
            have_design = true;
            settings.design_line = static_cast<int>(where.begin.line);
            bool have_case = false;
            LFSIM_TRY(each_key(*t, name, "[design]", {"case", "file"},
                               [&](const std::string& k, const toml::node& n, const toml::source_region& w) -> Status {
                                   if (k == "file")
                                       return text(n, w, name, "[design] file", "file = \"vented.toml\" (a design file "
                                                                                "in the folder)", settings.design_file);
                                   have_case = true;
                                   return whole(n, w, name, "[design] case", -2147483647LL, 2147483647LL,
                                                "case = 1 (the label of a case of cases.txt)", settings.case_label);
                               }));
            if (have_case == !settings.design_file.empty())
                return Status::fail(name, toml_line(where) + "[design] needs " +
                                              (have_case ? "case or file, not both" : "case or file") +
                                              ": the label of a case of cases.txt (case = 1) or a design file "
                                              "(file = \"vented.toml\")");
            return {};
        }
        if (key == "target") {
            have_target = true;
            OptimiseTarget& tg = settings.target;
            tg.line = static_cast<int>(where.begin.line);
            bool have_kind = false;
            LFSIM_TRY(each_key(*t, name, "[target]", {"kind", "from", "to", "file", "per_octave"},
                               [&](const std::string& k, const toml::node& n, const toml::source_region& w) -> Status {
                                   if (k == "kind") {
                                       std::string kind;
                                       LFSIM_TRY(text(n, w, name, "[target] kind", "kind = \"flat\"", kind));
                                       have_kind = true;
                                       if (kind == "flat") tg.kind = TargetKind::flat;
                                       else if (kind == "curve") tg.kind = TargetKind::curve;
                                       else
                                           return Status::fail(name, toml_line(w) + "[target] kind must be \"flat\" (the "
                                                                                  "flattest SPL between from and to) or "
                                                                                  "\"curve\" (the levels of an FRD file), "
                                                                                  "found \"" + kind + "\"; did you mean \"" +
                                                                         std::string(nearest_name(kind, {"flat", "curve"})) +
                                                                         "\"?");
                                       return {};
                                   }
                                   if (k == "file") return text(n, w, name, "[target] file", "file = \"target.frd\"", tg.file);
                                   if (k == "per_octave")
                                       return whole(n, w, name, "[target] per_octave", 1, 1000, "per_octave = 12",
                                                    tg.per_octave);
                                   double hz = 0;
                                   LFSIM_TRY(number(n, w, name, "[target] " + k, "a frequency in Hz",
                                                    k == "from" ? "from = 40.0" : "to = 200.0", hz));
                                   (k == "from" ? tg.from : tg.to) = hz;
                                   return {};
                               }));
            if (!have_kind)
                return Status::fail(name, toml_line(where) + "[target] needs kind: \"flat\" or \"curve\", for example "
                                                           "kind = \"flat\"");
            if (tg.kind == TargetKind::flat && (!tg.from || !tg.to))
                return Status::fail(name, toml_line(where) + "[target] kind \"flat\" needs from and to, the band to make "
                                                           "flat, for example from = 40.0 and to = 200.0");
            if (tg.kind == TargetKind::curve && tg.file.empty())
                return Status::fail(name, toml_line(where) + "[target] kind \"curve\" needs file, the FRD file of the "
                                                           "levels to follow, for example file = \"target.frd\"");
            if (tg.kind == TargetKind::flat && !tg.file.empty())
                return Status::fail(name, toml_line(where) + "[target] file belongs to kind \"curve\"; a flat target "
                                                           "needs only from and to");
            if (tg.from && tg.to && !(*tg.from < *tg.to))
                return Status::fail(name, toml_line(where) + "[target] from " + shortest_text(*tg.from) +
                                              " Hz must be below to " + shortest_text(*tg.to) + " Hz");
            return {};
        }
        if (key == "limits") {
            return each_key(*t, name, "[limits]", {"xmax", "duct_speed"},
                            [&](const std::string& k, const toml::node& n, const toml::source_region& w) -> Status {
                                double v = 0;
                                if (k == "xmax") {
                                    LFSIM_TRY(number(n, w, name, "[limits] xmax", "the one-way peak excursion limit, mm",
                                                     "xmax = 5.0", v));
                                    settings.xmax = v;
                                    return {};
                                }
                                LFSIM_TRY(number(n, w, name, "[limits] duct_speed", "the peak air speed in a duct, m/s",
                                                 "duct_speed = 17.0", v));
                                settings.duct_speed = v;
                                return {};
                            });
        }
        return each_key(*t, name, "[search]", {"evaluations", "seed"},
                        [&](const std::string& k, const toml::node& n, const toml::source_region& w) -> Status {
                            if (k == "evaluations")
                                return whole(n, w, name, "[search] evaluations", 20, 10000000, "evaluations = 4000",
                                             settings.evaluations);
                            return whole(n, w, name, "[search] seed", 0, 2147483647LL, "seed = 1", settings.seed);
                        });
    });
    LFSIM_TRY(st);
    if (!have_design)
        return Status::fail(name, "[design] is missing: name the case of cases.txt to optimise, for example [design] "
                                  "case = 1, or a design file, [design] file = \"vented.toml\"");
    if (settings.vary.empty())
        return Status::fail(name, "no [[vary]]: name at least one value that varies, for example [[vary]] value = "
                                  "\"V1\", min = 5.0, max = 60.0");
    if (!have_target)
        return Status::fail(name, "[target] is missing: for example [target] kind = \"flat\", from = 40.0, to = 200.0");
    out = settings;
    return {};
}

}  // namespace lfsim
