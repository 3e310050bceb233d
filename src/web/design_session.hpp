// What the design page asks of lfsim, each a function of text to text, so that the page's
// numbers are the command line's: a design file's values, the file with some of them changed,
// its response and summary, its exchange files, and the drivers of a database. Answers are
// JSON objects, {"ok": true, ...} or {"ok": false, "error": "lfsim: FILE: line N: ..."}; every
// number is written with 17 significant digits, so that the page reads back the very doubles.
#pragma once

#include <string>

namespace lfsim {

// The values of the design that the page offers, table by table: every number and choice the
// file gives, then those it may add ([drive] voltage, distance, space, ...), each with its table
// (its place among the tables read, -1 for a table the file lacks, then named by table_key), key,
// value, unit, meaning and range.
std::string design_fields_json(const std::string& text, const std::string& name);

// The text with edits in place; edits is one line per value, "TABLE\tTABLE_KEY\tKEY\tVALUE",
// VALUE as TOML text. {"ok": true, "text": "..."}.
std::string edited_design_json(const std::string& text, const std::string& name, const std::string& edits);

// The response of the design, as lfsim response computes it over from*2^(k/per_octave) up to
// `to`: every curve of its table and its summary.
std::string design_response_json(const std::string& text, const std::string& name, double from, double to,
                                 int per_octave);

// The exchange file of the design ("frd": SPL and phase, "zma": impedance and phase) as lfsim
// response writes it: {"ok": true, "text": "..."}.
std::string design_exchange_json(const std::string& text, const std::string& name, double from, double to,
                                 int per_octave, const std::string& kind);

}  // namespace lfsim
