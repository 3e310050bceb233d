#include "optimise/design_values.hpp"

#include <algorithm>

#include "input/toml_reader.hpp"
#include "io/nearest_name.hpp"
#include "io/number_format.hpp"

namespace lfsim {

namespace {

const char* const keys[] = {"volume", "area", "length", "mass"};

// The byte offset of a 1-based line and column (a column counts characters, not bytes).
size_t offset_of(const std::string& text, size_t line, size_t column) {
    size_t at = 0;
    for (size_t l = 1; l < line && at < text.size(); ++l) {
        size_t nl = text.find('\n', at);
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    for (size_t c = 1; c < column && at < text.size(); ++c) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
}

}  // namespace

bool parse_design_value(const std::string& value, std::string& name, std::string& key) {
    const size_t dot = value.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    key = value.substr(dot + 1);
    name = value.substr(0, dot);
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

std::string design_value_fault(const Design& design, const std::string& value, const std::string& file) {
    std::string name, key, error;
    if (!parse_design_value(value, name, key))
        return "value '" + value + "' names no value of a design file: NAME.volume (a chamber, L), NAME.area or "
               "NAME.length (a duct, cm² and mm), NAME.area or NAME.mass (a radiator, cm² and g)";
    Design copy = design;
    if (!design_value(copy, name, key, error)) return "value '" + value + "': " + error + " (in " + file + ")";
    return {};
}

const char* design_value_unit(const std::string& key) {
    return key == "volume" ? "L" : key == "area" ? "cm²" : key == "length" ? "mm" : "g";
}

double* design_value(Design& design, const std::string& name, const std::string& key, std::string& error) {
    std::vector<std::string_view> names;
    for (DesignChamber& c : design.chambers) {
        names.push_back(c.name);
        if (c.name != name) continue;
        if (key == "volume") return &c.volume;
        error = "'" + name + "' is a chamber: its value is " + name + ".volume";
        return nullptr;
    }
    for (DesignDuct& d : design.ducts) {
        names.push_back(d.name);
        if (d.name != name) continue;
        // A slot's area is its width times its height, and a duct built to physical_length has
        // no length key to write back: neither can be varied as it is.
        if (key == "area" && d.shape == DuctShape::slot) {
            error = "'" + name + "' is a slot: its area is width times height, which optimise and sweep do not vary; "
                    "vary " + name + ".length, or give the duct as round (area)";
            return nullptr;
        }
        if (key == "length" && d.physical_length) {
            error = "'" + name + "' gives physical_length, which optimise and sweep do not vary; give it as length (the "
                    "acoustic length, lfsim duct gives it) to vary " + name + ".length";
            return nullptr;
        }
        if (key == "area") return &d.area;
        if (key == "length") return &d.length;
        error = "'" + name + "' is a duct: its values are " + name + ".area and " + name + ".length";
        return nullptr;
    }
    for (DesignRadiator& r : design.radiators) {
        names.push_back(r.name);
        if (r.name != name) continue;
        if (key == "area") return &r.area;
        if (key == "mass") return &r.mass;
        error = "'" + name + "' is a radiator: its values are " + name + ".area and " + name + ".mass";
        return nullptr;
    }
    error = "the design has no chamber, duct or radiator '" + name + "'";
    if (!names.empty()) error += "; did you mean '" + std::string(nearest_name(name, names)) + "'?";
    return nullptr;
}

Status edit_design_text(const std::string& text, const std::string& name, const std::vector<DesignEdit>& edits,
                        std::string& edited) {
    toml::table root;
    if (Status st = parse_toml(text, name, root); !st.ok())
        return Status::fail(name, "cannot be read again: " + st.failure().what);
    struct Span {
        size_t begin, end;
        std::string value;
    };
    std::vector<Span> spans;
    for (const DesignEdit& e : edits) {
        // The element design_value finds: the first of that name among the chambers, then the
        // ducts, then the radiators (a design file gives each its own name).
        const toml::table* element = nullptr;
        for (const char* array : {"chamber", "duct", "radiator"}) {
            const toml::array* list = root[array].as_array();
            for (size_t i = 0; list && !element && i < list->size(); ++i) {
                const toml::table* t = list->get(i)->as_table();
                const auto* n = t ? t->get_as<std::string>("name") : nullptr;
                if (n && n->get() == e.name) element = t;
            }
            if (element) break;
        }
        const toml::node* found = element ? element->get(e.key) : nullptr;
        if (!found)
            return Status::fail(name, "has no value " + e.name + "." + e.key + " to write the optimised value in");
        const toml::source_region& r = found->source();
        spans.push_back({offset_of(text, r.begin.line, r.begin.column), offset_of(text, r.end.line, r.end.column),
                         shortest_text(e.value)});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin > b.begin; });
    std::string out = text;
    for (const Span& s : spans) {
        // A whole number keeps TOML's float form, so that the file reads back as it was read.
        std::string v = s.value;
        if (v.find_first_of(".eE") == std::string::npos) v += ".0";
        out.replace(s.begin, s.end - s.begin, v);
    }
    edited = std::move(out);
    return {};
}

}  // namespace lfsim
