// The one reader of lfsim's TOML files (design files, drive.toml, optimise.toml and those to
// come). Each file is described by a table of its fields, table by table: the key, what it
// holds, its unit, its range, whether it is required, its default and a line that works. The
// reader checks a file against that description with the same messages for every file: unknown
// tables and keys (with the nearest known one, or the table a key belongs in), wrong types,
// values out of range, missing required keys and tables, and keys dotted too deeply for the
// parser, which it refuses before the parser sees them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "io/status.hpp"

namespace lfsim {

enum class FieldKind {
    number,  // an integer or a float, finite, within its bound
    whole,   // an integer from low to high
    text,    // a string that is not empty
    name,    // a string of letters, digits, '_', '-' and '.'
    choice,  // one of the words of choices
    numbers, // an array of one or more numbers, each as a number must be
};

// What a number must be.
// zero_or_within: 0 (a thing that is absent, as a suspension of fs 0), or within low..high.
enum class Bound { above_zero, not_negative, nonzero, within, zero_or_within };

// One word a choice accepts, with what it means.
struct Choice {
    std::string_view word = {};
    std::string_view meaning = {};
};

// One key of a table.
struct TomlField {
    std::string_view key = {};
    FieldKind kind = FieldKind::number;
    std::string_view meaning = {};  // one line: "the cross-section"
    std::string_view unit = {};     // as the file gives it; empty when it has none
    std::string_view example = {};  // a line that works: "area = 50.0"
    bool required = false;
    std::string_view fallback = {};  // what an absent key means, as the README's tables say it ("0", "none")
    Bound bound = Bound::above_zero;  // of a number
    double low = 0, high = 0;          // of a number within its bound (the size of a nonzero one), and of a whole number
    std::span<const Choice> choices = {};
    std::string_view rule = {};  // of a text, when more than a string: "a chamber's name or \"outside\""
};

// One table of a file: [key], or [[key]] given once for each item; the empty key is the file's
// top level.
struct TomlTable {
    std::string_view key = {};
    bool array = false;
    // [key] once, or [[key]] once for each item (read as an array when the file writes it so).
    bool or_array = false;
    std::string_view item = {};  // what one [[key]] is: "duct", "value that varies"
    std::span<const TomlField> fields = {};
    bool required = false;
    std::string_view add = {};  // how to add it when it is missing: "add one with mass, radius, ..."
    // The key of the table it sits inside ("driver" for [driver.large_signal], whose key is
    // then "driver.large_signal"): one for each item of that table at most; empty at the top.
    std::string_view inside = {};
};

// A file: what messages call its kind ("a design file", "drive.toml") and its tables, the top
// level's fields (the table of key "") among them when it has any.
struct TomlFile {
    std::string_view what = {};
    std::span<const TomlTable> tables = {};
};

// One value as read: a number (a whole number too), a text (a name and a choice too) or the
// numbers of an array.
struct TomlValue {
    const TomlField* field = nullptr;
    double number = 0;
    std::string text;
    std::vector<double> numbers;
    int line = 0;
};

// One table as read, its values in the file's order.
struct TomlTableRead {
    const TomlTable* layout = nullptr;
    std::string title;  // "[driver]", "[[duct]] \"port\"", "[[vary]]"; empty at the top level
    int line = 0;       // of its header; 0 at the top level
    std::vector<TomlValue> values;
    int owner = -1;     // of a table inside another, that one's index in TomlRead::tables

    const TomlValue* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }
    // The value of a key that was read (a required one, or one that has() found).
    double number(std::string_view key) const { return find(key)->number; }
    const std::string& text(std::string_view key) const { return find(key)->text; }
    int line_of(std::string_view key) const { return find(key)->line; }
    // "[driver] mass", or "re" at the top level.
    std::string label(std::string_view key) const;
};

// A file as read: its tables in the file's order.
struct TomlRead {
    std::string file;  // as messages name it
    std::vector<TomlTableRead> tables;

    std::vector<const TomlTableRead*> all(std::string_view key) const;
    const TomlTableRead* first(std::string_view key) const;
    // The table of key that sits inside `owner` (one of tables), if the file gives it.
    const TomlTableRead* inside(const TomlTableRead& owner, std::string_view key) const;
    // A failure of the file at a line ("line 7: what"; without a line when it is 0).
    Status fail(int line, const std::string& what) const;
};

// Reads text (messages call it name) as the file layout describes it: every table and key known,
// every value of its type and within its range, every required key and table there. Keys of
// more than max_key_parts dotted parts are refused before the parser sees them.
Status read_toml(const std::string& text, const std::string& name, const TomlFile& layout, TomlRead& read);

// The parse alone, with the same guard and the same messages, for a file the reader has read
// (to find where a value stands in its text).
Status parse_toml(const std::string& text, const std::string& name, toml::table& table);

// The most dotted parts a key may have: lfsim's keys have one or two, and the parser recurses
// once for each part (a key of some 35 000 parts overflows its stack).
inline constexpr int max_key_parts = 64;

// Whether x is a number the field accepts (a number field's bound), as the reader checks it.
bool number_fits(const TomlField& field, double x);

// The messages every file shares, for the checks that a file makes of its own:
// "LABEL must be RULE (MEANING, in UNIT), found FOUND; for example EXAMPLE"
std::string must_be(const TomlField& field, const std::string& label, const std::string& found);
// "TITLE has no KEY (MEANING, in UNIT); add it, for example EXAMPLE"
std::string has_no(const TomlField& field, const std::string& title);
// "TITLE needs A (MEANING) or B (MEANING); add one, for example EXAMPLE", or with both given
// "TITLE takes A (MEANING) or B (MEANING), not both; remove one".
std::string one_of(const TomlField& a, const TomlField& b, const std::string& title, bool both_given);
// "the cross-section, in cm²"
std::string meaning_with_unit(const TomlField& field);

// "a number", "a string", ...: what a value is, as a message names it.
const char* toml_type_name(toml::node_type type);

}  // namespace lfsim
