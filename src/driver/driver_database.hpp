// A driver database in XML: one element per driver, carrying its vendor, its model and its
// Thiele-Small values, as attributes (or child elements of the same names). Units: sd in m²,
// vas in litres, dia (the nominal size) in m, xmax in mm, le in mH, mms in g, the rest in SI (fs
// Hz, re and z ohm, bl T·m, cms m/N, rms kg/s, spl dB); a value may carry its unit after the
// number ("5.82 N/A", "2.25 mm/N"), which is checked and converted; a value that is absent,
// empty or 0 is unknown. The element and attribute names and units are those of one table in
// driver_database.cpp.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "driver/thiele_small.hpp"
#include "io/status.hpp"

namespace lfsim {

struct DatabaseDriver {
    std::string vendor;
    std::string model;
    Datasheet sheet;  // in the units of Datasheet (cm², cm, ...)
    // Every known value by its attribute, in the attribute's own unit (sd m², dia m, vc ...).
    std::map<std::string, double> values;
    int entry = 0;    // its place among the drivers of the file, from 1
    int line = 0;     // where its element starts
    // Why the entry cannot be used ("line 7: fs of Acme W8 must be a number, found 'abc'"),
    // empty when it can: a malformed entry keeps no other from being found.
    std::string problem;
};

// Every driver element of the XML text, in the order of the file; name is what messages call
// the file. Only text that is not XML, or holds no driver element at all, is a failure.
Status read_driver_database(const std::string& text, const std::string& name, std::vector<DatabaseDriver>& drivers);

// One driver element as the XML gives it: the text of each of database_text_keys() (its
// attribute, else its child element of that name; empty when it has neither), and the line it
// starts on. The reading of the XML is apart from what its values mean, so that a page that
// parses the XML itself reads the same drivers.
struct DriverEntryText {
    int line = 0;
    std::map<std::string, std::string> texts;
};
// The driver of one element, entry its place in the file from 1; a value that cannot be read
// is its problem.
DatabaseDriver database_driver(const DriverEntryText& text, int entry);
// The vendor's and the model's keys, then those of the values.
std::vector<std::string> database_text_keys();
// The name of a driver's element ("speaker").
const char* database_driver_element();
// What a file without any driver element is told.
std::string no_driver_message();

// The attributes that hold numbers, in the order of the table.
std::vector<std::string> database_keys();
// The text of a value of attribute key ("2.25 mm/N") in the attribute's own unit; why says what
// is wrong ("has the unit 'mm/s', which is none of m/N, mm/N ...").
bool read_database_value(const std::string& key, const std::string& text, double& value, std::string& why);
// The attribute's own unit ("m²", "L"); empty for a plain number.
std::string database_unit(const std::string& key);
// "vendor model", or the model alone.
std::string database_title(const DatabaseDriver& d);
// Names are matched with letter case aside: the text in lower case.
std::string lower_case(std::string s);

// The driver of that model (and vendor, when given; both matched letter case and surrounding spaces aside). A model
// that is not there suggests the nearest names; a model that several vendors make without a
// vendor asks for one; entries that share vendor and model are listed, and entry (from 1, the
// place of the driver in the file, 0 for none) picks one of them. A found entry that is
// malformed fails with its problem.
Status find_driver(const std::vector<DatabaseDriver>& drivers, const std::string& name, const std::string& model,
                   const std::string& vendor, int entry, DatabaseDriver& found);

}  // namespace lfsim
