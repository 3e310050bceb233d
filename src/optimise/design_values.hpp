// The values of a design file that lfsim optimise varies, by name: "rear.volume" (a chamber's
// volume, litres), "port.area" and "port.length" (a duct's, cm² and mm), "pr.area" and "pr.mass"
// (a passive radiator's, cm² and g); and the design file's text with new values in their place.
#pragma once

#include <string>
#include <vector>

#include "design/design_file.hpp"
#include "io/status.hpp"

namespace lfsim {

// "rear.volume" -> name "rear", key "volume"; false unless it has that form and the key is one
// of volume, area, length, mass.
bool parse_design_value(const std::string& value, std::string& name, std::string& key);

// The value named in the design; null when the design has no such element, or it no such key
// (what would be accepted is then in error).
double* design_value(Design& design, const std::string& name, const std::string& key, std::string& error);

// Why `value` names no value of the design (empty when it names one): "value 'x' names no value
// of a design file: NAME.volume ..." or "value 'rearr.volume': the design has no chamber, duct
// or radiator 'rearr'; did you mean 'rear'? (in FILE)", FILE the design's file as messages name it.
std::string design_value_fault(const Design& design, const std::string& value, const std::string& file);

// The unit of a key: "L", "cm²", "mm", "g".
const char* design_value_unit(const std::string& key);

struct DesignEdit {
    std::string name;  // of the chamber, duct or radiator
    std::string key;
    double value = 0;
};

// The TOML text of a design file with each edited value written in place of the one there
// (comments, order and every other value as they were); name is what messages call it.
Status edit_design_text(const std::string& text, const std::string& name, const std::vector<DesignEdit>& edits,
                        std::string& edited);

}  // namespace lfsim
