// The drivers of a database file the page opened: the page parses the XML itself (the browser
// has a parser) and hands over each driver element's texts; what they mean, and the [driver]
// values a driver gives a design, is lfsim's reading, as lfsim drivers and lfsim driver make it.
#pragma once

#include <string>

namespace lfsim {

// What the page needs to parse a database: {"keys": [the names of a driver's values, vendor
// and model first], "element": "speaker", "empty": the message for a file without drivers}.
std::string database_layout_json();

// entries: for each driver element, a line "@\tLINE", then a line "KEY\tTEXT" for each value it
// gives (tabs, newlines and backslashes in TEXT written \t, \n and \\). The drivers whose vendor
// or model holds search (letter case aside; empty: every one), as
// {"ok": true, "count": N, "drivers": [{"entry", "vendor", "model", "values": {...}, "problem"}]}.
std::string database_drivers_json(const std::string& entries, const std::string& search);

// The driver of entry (from 1) as the keys of a design's [driver], derived as lfsim driver
// --design derives them: {"ok": true, "title", "values": {"mass": ..., "radius": ..., ...},
// "warnings": [...]}; file is what messages call the database.
std::string database_driver_json(const std::string& entries, const std::string& file, int entry);

}  // namespace lfsim
