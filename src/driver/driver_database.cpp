#include "driver/driver_database.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>

#include "io/char_conv.hpp"
#include "io/nearest_name.hpp"

namespace lfsim {

namespace {

// The layout: the name of the element of one driver, and where each value sits in it with the
// factor from the database's unit to the unit of Datasheet. Adjust here if a database names
// them differently.
constexpr const char* driver_element = "speaker";
constexpr const char* vendor_key = "vendor";
constexpr const char* model_key = "model";

// A unit a value may carry after its number, and its factor to the attribute's own unit.
struct Unit {
    const char* text;
    double to_own;
};

constexpr Unit hertz[] = {{"Hz", 1}};
constexpr Unit litres[] = {{"L", 1}, {"l", 1}, {"litre", 1}, {"liter", 1}, {"dm³", 1}, {"m³", 1e3}};
constexpr Unit square_metres[] = {{"m²", 1}, {"m2", 1}, {"m^2", 1}, {"cm²", 1e-4}, {"cm2", 1e-4}, {"cm^2", 1e-4}};
constexpr Unit ohms[] = {{"ohm", 1}, {"Ohm", 1}, {"ohms", 1}, {"Ω", 1}};
constexpr Unit metres[] = {{"m", 1}, {"cm", 1e-2}, {"mm", 1e-3}};
constexpr Unit watts[] = {{"W", 1}};
constexpr Unit millimetres[] = {{"mm", 1}, {"m", 1e3}};
constexpr Unit decibels[] = {{"dB", 1}};
constexpr Unit millihenries[] = {{"mH", 1}, {"H", 1e3}, {"uH", 1e-3}, {"µH", 1e-3}};
constexpr Unit force_factors[] = {{"T·m", 1}, {"N/A", 1}, {"Tm", 1}, {"T*m", 1}, {"T.m", 1}};
constexpr Unit grams[] = {{"g", 1}, {"kg", 1e3}};
// A compliance without a unit is in m/N, the SI unit the database keeps for what it does not name.
constexpr Unit compliances[] = {{"m/N", 1}, {"mm/N", 1e-3}, {"um/N", 1e-6}, {"µm/N", 1e-6}};
constexpr Unit resistances[] = {{"kg/s", 1}, {"N·s/m", 1}, {"Ns/m", 1}, {"N*s/m", 1}};

struct Field {
    const char* key;
    std::optional<double> Datasheet::*value;  // null: kept only among the entry's values
    double to_sheet;                          // the attribute's unit to Datasheet's
    std::span<const Unit> units;              // none: a plain number
};

// dia is the driver's nominal size (a "10 inch" driver), not the diameter of its radiating
// area, so it never stands in for sd.
const Field fields[] = {
    {"fs", &Datasheet::fs, 1, hertz},
    {"qms", &Datasheet::qms, 1, {}},
    {"qes", &Datasheet::qes, 1, {}},
    {"qts", &Datasheet::qts, 1, {}},
    {"re", &Datasheet::re, 1, ohms},
    {"bl", &Datasheet::bl, 1, force_factors},    // T*m
    {"vas", &Datasheet::vas, 1, litres},
    {"sd", &Datasheet::sd, 1e4, square_metres},  // m^2 -> cm^2
    {"mms", &Datasheet::mms, 1, grams},
    {"cms", &Datasheet::cms, 1e3, compliances},  // m/N -> mm/N
    {"rms", &Datasheet::rms, 1, resistances},    // kg/s
    {"le", &Datasheet::le, 1, millihenries},
    {"xmax", &Datasheet::xmax, 1, millimetres},
    {"pe", &Datasheet::pe, 1, watts},
    {"z", &Datasheet::z, 1, ohms},
    {"spl", &Datasheet::spl, 1, decibels},
    {"dia", nullptr, 1, metres},
    {"vc", nullptr, 1, {}},
};

std::string trimmed(std::string s) {
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
    s.erase(std::find_if_not(s.rbegin(), s.rend(), blank).base(), s.end());
    return s;
}

std::string driver_title(const DatabaseDriver& d) { return d.vendor.empty() ? d.model : d.vendor + " " + d.model; }

const Field* field_named(std::string_view key) {
    for (const Field& f : fields)
        if (key == f.key) return &f;
    return nullptr;
}

std::string unit_list(std::span<const Unit> units) {
    std::string list;
    for (size_t i = 0; i < units.size(); ++i)
        list += (i == 0 ? "" : i + 1 == units.size() ? " or " : ", ") + std::string(units[i].text);
    return list;
}

// A number with, maybe, a unit after it ("5.82 N/A", "2.25mm/N"): the value in the attribute's
// own unit, or why it is not one.
bool read_value(const Field& f, const std::string& v, double& number, std::string& why) {
    auto [ptr, ec] = read_double(v.data(), v.data() + v.size(), number);
    if (ec != std::errc() || ptr == v.data() || !std::isfinite(number)) {
        why = "must be a number, found '" + v + "'";
        return false;
    }
    const std::string unit = trimmed(std::string(ptr, v.data() + v.size()));
    if (unit.empty()) return true;
    for (const Unit& u : f.units)
        if (unit == u.text) {
            number *= u.to_own;
            return true;
        }
    why = f.units.empty() ? "is a plain number and takes no unit, found '" + v + "'"
                          : "has the unit '" + unit + "', which is " + (f.units.size() == 1 ? "not " : "none of ") +
                                unit_list(f.units) + "; found '" + v + "'";
    return false;
}

}  // namespace

DatabaseDriver database_driver(const DriverEntryText& e, int entry) {
    auto text_of = [&](const char* key) {
        const auto at = e.texts.find(key);
        return at == e.texts.end() ? std::string() : trimmed(at->second);
    };
    DatabaseDriver d;
    d.vendor = text_of(vendor_key);
    d.model = text_of(model_key);
    d.entry = entry;
    d.line = e.line;
    const std::string at = "line " + std::to_string(d.line) + ": ";
    if (d.model.empty())
        d.problem = at + "a <" + driver_element + "> without a " + model_key + "; every driver needs its model name";
    for (const Field& f : fields) {
        if (!d.problem.empty()) break;
        const std::string v = text_of(f.key);
        if (v.empty()) continue;
        double number = 0;
        std::string why;
        if (!read_value(f, v, number, why)) {
            d.problem = at + f.key + " of " + driver_title(d) + " " + why;
            break;
        }
        // 0 stands for a value the database does not know.
        if (number == 0) continue;
        d.values[f.key] = number;
        if (f.value) d.sheet.*f.value = number * f.to_sheet;
    }
    return d;
}

std::vector<std::string> database_text_keys() {
    std::vector<std::string> keys{vendor_key, model_key};
    for (const Field& f : fields) keys.push_back(f.key);
    return keys;
}

const char* database_driver_element() { return driver_element; }

std::string no_driver_message() {
    return std::string("holds no driver: each one is a <") + driver_element + " " + vendor_key + "=\"...\" " + model_key +
           "=\"...\" fs=\"...\" .../> element";
}

Status find_driver(const std::vector<DatabaseDriver>& drivers, const std::string& name, const std::string& model,
                   const std::string& vendor, int entry, DatabaseDriver& found) {
    // A name typed with spaces around it, or kept so by the database, is the same name.
    const std::string wanted_model = lower_case(trimmed(model)), wanted_vendor = lower_case(trimmed(vendor));
    std::vector<const DatabaseDriver*> matches;
    for (const DatabaseDriver& d : drivers)
        if (!d.model.empty() && lower_case(d.model) == wanted_model &&
            (wanted_vendor.empty() || lower_case(d.vendor) == wanted_vendor) && (entry == 0 || d.entry == entry))
            matches.push_back(&d);
    if (matches.size() == 1) {
        if (!matches.front()->problem.empty()) return Status::fail(name, matches.front()->problem);
        found = *matches.front();
        return {};
    }
    if (matches.size() > 1) {
        bool one_vendor = true;
        for (const DatabaseDriver* d : matches) one_vendor = one_vendor && lower_case(d->vendor) == lower_case(matches[0]->vendor);
        if (!one_vendor) {
            std::string vendors;
            for (const DatabaseDriver* d : matches) vendors += (vendors.empty() ? "'" : ", '") + d->vendor + "'";
            return Status::fail(name, "holds " + std::to_string(matches.size()) + " drivers named '" + model +
                                          "' (vendors " + vendors + "); name one with --vendor");
        }
        // The same vendor and model more than once: the place in the file tells them apart.
        std::string listed, options;
        for (size_t i = 0; i < matches.size(); ++i) {
            const char* between = i == 0 ? "" : i + 1 == matches.size() ? " and " : ", ";
            listed += between + std::to_string(matches[i]->entry) + " (line " + std::to_string(matches[i]->line) + ")";
            options += (i == 0 ? "" : i + 1 == matches.size() ? " or " : ", ") + std::string("--entry ") +
                       std::to_string(matches[i]->entry);
        }
        return Status::fail(name, "holds " + std::to_string(matches.size()) + " drivers '" +
                                      driver_title(*matches[0]) + "', the entries " + listed + " of the file; pick one with " +
                                      options);
    }
    if (entry != 0) {
        for (const DatabaseDriver& d : drivers)
            if (d.entry == entry)
                return Status::fail(name, "entry " + std::to_string(entry) + " (line " + std::to_string(d.line) +
                                              ") is " + (d.model.empty() ? "a driver without a model" : "'" + driver_title(d) + "'") +
                                              ", not model '" + model + "'" +
                                              (vendor.empty() ? "" : " of vendor '" + vendor + "'") +
                                              "; give the --entry of that model, or leave --entry out");
        return Status::fail(name, "holds " + std::to_string(drivers.size()) + " drivers, so there is no entry " +
                                      std::to_string(entry) + "; give --entry 1 to " + std::to_string(drivers.size()));
    }
    // Not there: the nearest three names, as "vendor model".
    std::vector<std::pair<int, const DatabaseDriver*>> near;
    for (const DatabaseDriver& d : drivers) {
        if (d.model.empty() || (!wanted_vendor.empty() && lower_case(d.vendor) != wanted_vendor)) continue;
        near.push_back({edit_distance(lower_case(d.model), wanted_model), &d});
    }
    // A driver without a model may be the one looked for.
    std::string unnamed;
    for (const DatabaseDriver& d : drivers)
        if (d.model.empty()) {
            unnamed = "; " + d.problem;
            break;
        }
    if (near.empty() && wanted_vendor.empty())
        return Status::fail(name, "holds no driver with a model name" + unnamed);
    if (near.empty()) {
        std::vector<std::string_view> vendors;
        std::vector<std::string> kept;
        kept.reserve(drivers.size());
        for (const DatabaseDriver& d : drivers) kept.push_back(d.vendor);
        for (const std::string& v : kept) vendors.push_back(v);
        return Status::fail(name, "has no driver of vendor '" + vendor + "'; did you mean '" +
                                      std::string(nearest_name(vendor, vendors)) + "'?");
    }
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string names;
    for (size_t i = 0; i < near.size() && i < 3; ++i)
        names += (i == 0 ? "'" : ", '") + driver_title(*near[i].second) + "'";
    return Status::fail(name, "has no model '" + model + "'" + (vendor.empty() ? "" : " of vendor '" + vendor + "'") +
                                  "; the nearest are " + names + " (give --model and --vendor as the database "
                                  "writes them)" + unnamed);
}

std::vector<std::string> database_keys() {
    std::vector<std::string> keys;
    for (const Field& f : fields) keys.push_back(f.key);
    return keys;
}

bool read_database_value(const std::string& key, const std::string& text, double& value, std::string& why) {
    const Field* f = field_named(key);
    if (!f) {
        why = "is not a value of the database";
        return false;
    }
    return read_value(*f, trimmed(text), value, why);
}

std::string database_unit(const std::string& key) {
    const Field* f = field_named(key);
    return f && !f->units.empty() ? f->units.front().text : "";
}

std::string database_title(const DatabaseDriver& d) { return driver_title(d); }

std::string lower_case(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace lfsim
