#include "input/drive_file.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "input/toml_input.hpp"
#include "io/nearest_name.hpp"

namespace lfsim {

namespace {

enum class Range { above_zero, not_negative };

// One key of the file: where its value goes, what it means and a value that works.
struct Key {
    const char* name;
    const char* meaning;
    const char* unit;     // as the file gives it
    double to_si;         // file unit to SI
    Range range;
    const char* example;  // "re = 6.0"
    DriveKeyGroup group;
};

const Key number_keys[] = {
    {"re", "the voice-coil DC resistance", "ohm", 1, Range::above_zero, "re = 6.0", DriveKeyGroup::coil},
    {"bl", "the force factor", "T·m", 1, Range::above_zero, "bl = 7.5", DriveKeyGroup::coil},
    {"qes", "the electrical Q", "", 1, Range::above_zero, "qes = 0.5", DriveKeyGroup::coil},
    {"le", "the voice-coil inductance", "mH", 1e-3, Range::not_negative, "le = 0.5", DriveKeyGroup::coil},
    {"rg", "the amplifier and cable resistance", "ohm", 1, Range::not_negative, "rg = 0.2", DriveKeyGroup::drive},
    {"voltage", "the rms voltage at the amplifier", "V", 1, Range::above_zero, "voltage = 2.83", DriveKeyGroup::drive},
    {"distance", "the listening distance", "m", 1, Range::above_zero, "distance = 1.0", DriveKeyGroup::drive},
    {"xmax", "the one-way peak excursion limit", "mm", 1e-3, Range::above_zero, "xmax = 5.0", DriveKeyGroup::coil},
    {"pe", "the thermal power rating into Re", "W", 1, Range::above_zero, "pe = 50.0", DriveKeyGroup::coil},
};
constexpr std::string_view space_key = "space";

std::vector<std::string_view> known_keys() {
    std::vector<std::string_view> keys;
    for (const Key& k : number_keys) keys.push_back(k.name);
    keys.insert(keys.begin() + 7, space_key);  // in the order of the README's table
    return keys;
}

std::string key_list() {
    std::string list;
    for (std::string_view k : known_keys()) list += (list.empty() ? "" : ", ") + std::string(k);
    return list;
}

std::string with_unit(const Key& k) {
    return std::string(k.meaning) + (*k.unit ? std::string(", in ") + k.unit : std::string());
}

Status read_number(const Key& k, const toml::node& node, const toml::source_region& where, const std::string& name,
                   const std::string& label, double& value) {
    const std::string rule = k.range == Range::above_zero ? "a number above 0" : "a number of 0 or more";
    double v = 0;
    if (const auto* i = node.as_integer()) v = static_cast<double>(i->get());
    else if (const auto* f = node.as_floating_point()) v = f->get();
    else
        return Status::fail(name, toml_line(where) + label + " must be " + rule + " (" + with_unit(k) + "), found " +
                                      toml_type_name(node.type()) + "; for example " + k.example);
    bool fits = std::isfinite(v) && (k.range == Range::above_zero ? v > 0 : v >= 0);
    if (!fits)
        return Status::fail(name, toml_line(where) + label + " must be " + rule + " (" + with_unit(k) + "), found " +
                                      shortest_number(v) + "; for example " + k.example);
    value = v * k.to_si;
    return {};
}

Status read_space(const toml::node& node, const toml::source_region& where, const std::string& name,
                  const std::string& label, Space& space) {
    const auto* s = node.as_string();
    std::string found = s ? "\"" + s->get() + "\"" : std::string(toml_type_name(node.type()));
    if (s && s->get() == "half") {
        space = Space::half;
        return {};
    }
    if (s && s->get() == "full") {
        space = Space::full;
        return {};
    }
    std::string what = toml_line(where) + label + " must be \"half\" (a driver in a large baffle or wall) or \"full\" "
                                                  "(free field), found " + found;
    if (s) what += "; did you mean \"" + std::string(nearest_name(s->get(), {"half", "full"})) + "\"?";
    return Status::fail(name, what);
}

}  // namespace

Status parse_toml(const std::string& text, const std::string& name, toml::table& table) {
    try {
        table = toml::parse(text, name);
    } catch (const toml::parse_error& e) {
        const toml::source_position& at = e.source().begin;
        // The library says which of its rules it was in ("Error while parsing key-value pair: "):
        // the line and column say more to the user.
        std::string what(e.description());
        if (what.rfind("Error while parsing ", 0) == 0 && what.find(": ") != std::string::npos)
            what.erase(0, what.find(": ") + 2);
        return Status::fail(name, "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) +
                                      ": " + what);
    }
    return {};
}

const char* toml_type_name(toml::node_type t) {
    switch (t) {
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "a whole number";
    case toml::node_type::floating_point: return "a number";
    case toml::node_type::boolean: return "true or false";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date and time";
    case toml::node_type::array: return "an array";
    case toml::node_type::table: return "a table";
    default: return "nothing";
    }
}

std::string toml_line(const toml::source_region& where) { return "line " + std::to_string(where.begin.line) + ": "; }

std::string shortest_number(double v) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::vector<std::string_view> drive_keys(DriveKeyGroup group) {
    std::vector<std::string_view> keys;
    for (std::string_view k : known_keys()) {
        bool coil = k != space_key;
        for (const Key& n : number_keys)
            if (k == n.name) coil = n.group == DriveKeyGroup::coil;
        if (coil == (group == DriveKeyGroup::coil)) keys.push_back(k);
    }
    return keys;
}

Status read_drive_key(std::string_view word, const toml::node& node, const toml::source_region& where,
                      const std::string& name, const std::string& label, Drive& d) {
    if (word == space_key) return read_space(node, where, name, label, d.space);
    const Key* k = nullptr;
    for (const Key& candidate : number_keys)
        if (word == candidate.name) k = &candidate;
    if (!k) return Status::fail(name, toml_line(where) + "'" + std::string(word) + "' is not a key of the drive");
    double value = 0;
    LFSIM_TRY(read_number(*k, node, where, name, label, value));
    std::string_view n = k->name;
    if (n == "re") d.re = value;
    else if (n == "bl") d.bl = value;
    else if (n == "qes") d.qes = value;
    else if (n == "le") d.le = value;
    else if (n == "rg") d.rg = value;
    else if (n == "voltage") d.voltage = value;
    else if (n == "distance") d.distance = value;
    else if (n == "xmax") d.xmax = value;
    else if (n == "pe") d.pe = value;
    return {};
}

Status check_drive_complete(const Drive& d, bool have_re, const std::string& name, const std::string& prefix) {
    if (!have_re)
        return Status::fail(name, prefix + "re (the voice-coil DC resistance, in ohm) is missing; add it, for example "
                                           "re = 6.0");
    if (!d.bl && !d.qes)
        return Status::fail(name, prefix + "needs bl (the force factor, in T·m) or qes (the electrical Q); add one, "
                                           "for example bl = 7.5");
    return {};
}

const char* space_name(Space space) { return space == Space::half ? "half" : "full"; }

Status read_drive(const std::string& text, const std::string& name, Drive& drive) {
    toml::table table;
    LFSIM_TRY(parse_toml(text, name, table));

    Drive d;
    bool have_re = false;
    const std::vector<std::string_view> keys = known_keys();
    for (auto&& [key, node] : table) {
        const std::string_view word = key.str();
        const toml::source_region& where = key.source();
        bool known = false;
        for (std::string_view k : keys) known = known || k == word;
        if (!known) {
            if (node.is_table())
                return Status::fail(name, toml_line(where) + "[" + std::string(word) + "] is a table, but " + name +
                                              " holds plain keys at its top level (" + key_list() + ")");
            return Status::fail(name, toml_line(where) + "unknown key '" + std::string(word) + "'; did you mean '" +
                                          std::string(nearest_name(word, keys)) + "'? (the keys are " + key_list() +
                                          ")");
        }
        LFSIM_TRY(read_drive_key(word, node, where, name, std::string(word), d));
        have_re = have_re || word == "re";
    }
    LFSIM_TRY(check_drive_complete(d, have_re, name, ""));
    drive = d;
    return {};
}

}  // namespace lfsim
