// A design file's text with some of its values changed in place: comments, order and every
// other value as they were, so that a file edited by hand and then by a program stays the
// file its author wrote.
#pragma once

#include <string>
#include <vector>

#include "io/status.hpp"

namespace lfsim {

// One value to write: key of the table-th table the reader reads (TomlRead::tables, in the
// file's order), or, with table -1, of the table [table_key] that the file does not have yet
// (a table given once, such as [drive]). value is TOML text: "25.5", "\"full\"".
struct DesignKeyEdit {
    int table = -1;
    std::string table_key;
    std::string key;
    std::string value;
};

// A number as TOML text in its shortest exact form; a whole number keeps TOML's float form
// ("25.0"), so that the file reads back to the same double as a float.
std::string toml_number_text(double v);

// The text with each edit in place of the value there, or its key added as the table's first
// line when the table lacks it (a table the file lacks is added at the end). The edited text
// is read again and every edited value must read back as written: an edit that the layout of
// the file does not allow in place (a value inline in another table's line) is a failure.
Status edit_design_keys(const std::string& text, const std::string& name, const std::vector<DesignKeyEdit>& edits,
                        std::string& edited);

}  // namespace lfsim
