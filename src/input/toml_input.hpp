// What the TOML inputs (drive.toml and the design files) share: the parse with its error in
// the user's terms, the names of the value types, and the keys of the voice coil and the drive,
// which a design file holds in its [driver] and [drive] tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "input/drive_file.hpp"
#include "io/status.hpp"

namespace lfsim {

// Parses text; a failure names the file, the line and the column.
Status parse_toml(const std::string& text, const std::string& name, toml::table& table);

// "a number", "a string", ...: what a value is, as a message names it.
const char* toml_type_name(toml::node_type type);

// "line 7: "
std::string toml_line(const toml::source_region& where);

// The shortest text that reads back as v.
std::string shortest_number(double v);

// Where a key of the drive goes: the voice coil's keys (re, bl, qes, le, xmax, pe) or the
// amplifier's and listener's (rg, voltage, distance, space).
enum class DriveKeyGroup { coil, drive };

// The drive's keys of a group, in the order of the README's table.
std::vector<std::string_view> drive_keys(DriveKeyGroup group);

// Reads the value of one drive key into drive. label is the key as the message names it ("re",
// or "[driver] re" in a design file).
Status read_drive_key(std::string_view key, const toml::node& node, const toml::source_region& where,
                      const std::string& name, const std::string& label, Drive& drive);

// What a drive must hold to respond: re, and bl or qes. label_prefix names the table ("" or
// "[driver] ").
Status check_drive_complete(const Drive& drive, bool have_re, const std::string& name, const std::string& label_prefix);

}  // namespace lfsim
