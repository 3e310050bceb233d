/*
 * Serves a driver database to the page as JSON. The entries arrive as lines of key and text, which
 * read_entries rebuilds into drivers on each request. database_drivers_json lists those that match
 * a search, and database_driver_json takes one by its number and derives the values a design needs
 * from its datasheet. The number counts all the entries, so both calls need the same entries in
 * the same order.
 */
#include "web/driver_session.hpp"

#include <cstdlib>
#include <vector>

#include "design/design_writer.hpp"
#include "driver/driver_database.hpp"
#include "driver/driver_design.hpp"
#include "driver/driver_filter.hpp"
#include "driver/maker_set.hpp"
#include "driver/thiele_small.hpp"
#include "io/json_text.hpp"
#include "web/session_answer.hpp"

namespace lfsim {

namespace {

// Undoes the escapes that keep a value on one line: backslash t and backslash n become tab and
// newline, and any other escaped character stands for itself, so a doubled backslash gives one. A
// single backslash at the very end is kept.
std::string unescaped(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    }
    return out;
}

// A line with the key "@" opens an entry with the number behind it, and the lines that follow fill
// that entry. Lines without a tab, or before the first "@", are skipped; a key given twice keeps
// its last text.
std::vector<DatabaseDriver> read_entries(const std::string& entries) {
    std::vector<DatabaseDriver> drivers;
    std::vector<DriverEntryText> texts;
    size_t at = 0;
    while (at < entries.size()) {
        size_t end = entries.find('\n', at);
        if (end == std::string::npos) end = entries.size();
        const std::string line = entries.substr(at, end - at);
        at = end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        // Splits at the first tab, so later ones stay in the text.
        const std::string key = line.substr(0, tab), text = line.substr(tab + 1);
        if (key == "@") texts.push_back({std::atoi(text.c_str()), {}});
        else if (!texts.empty()) texts.back().texts[key] = unescaped(text);
    }
    // Entries are numbered from 1 in the order they arrive.
    for (size_t i = 0; i < texts.size(); ++i) drivers.push_back(database_driver(texts[i], static_cast<int>(i) + 1));
    return drivers;
}

}  // namespace

std::string database_layout_json() {
    const std::vector<std::string> keys = database_text_keys();
    Json j;
    j.open('{');
    j.array("keys", keys.size(), [&](size_t i) { return keys[i]; });
    j.member("element", database_driver_element());
    j.member("empty", no_driver_message());
    j.close('}');
    return j.text;
}

std::string database_drivers_json(const std::string& entries, const std::string& search) {
    const std::vector<DatabaseDriver> drivers = read_entries(entries);
    Json j;
    j.open('{');
    j.member("ok", true);
    // Counted before the search: 3 matches among 40 entries still give 40.
    j.member("count", static_cast<int>(drivers.size()));
    j.key("drivers");
    j.open('[');
    for (const DatabaseDriver& d : drivers) {
        if (!matches_search(d, search)) continue;
        j.open('{');
        j.member("entry", d.entry);
        j.member("line", d.line);
        j.member("vendor", d.vendor);
        j.member("model", d.model);
        j.key("values");
        j.open('{');
        for (const auto& [key, value] : d.values) j.member(key, value);
        j.close('}');
        // Entries with a problem are listed too; database_driver_json is where they are refused.
        j.member("problem", d.problem);
        j.close('}');
    }
    j.close(']');
    j.close('}');
    return j.text;
}

std::string database_driver_json(const std::string& entries, const std::string& file, int entry) {
    const std::vector<DatabaseDriver> drivers = read_entries(entries);
    // The test for less than 1 comes first, as a negative number cast to size_t would become huge.
    // With 2 entries, 1 and 2 are accepted.
    if (entry < 1 || static_cast<size_t>(entry) > drivers.size())
        return failure_json({file, "has no entry " + std::to_string(entry)});
    const DatabaseDriver& found = drivers[static_cast<size_t>(entry) - 1];
    if (!found.problem.empty()) return failure_json({file, found.problem});
    // As lfsim driver --database: the maker's fs, Qts and Vas stand, the rest follows from them.
    Datasheet sheet;
    std::string note;
    keep_maker_set(found.sheet, sheet, note);
    const std::string title = database_title(found);
    std::vector<std::string> warnings;
    // An empty note means there is nothing to report. The note is added before derive_thiele_small
    // gets the same list, so it stands first.
    if (!note.empty()) warnings.push_back(file + ": line " + std::to_string(found.line) + ": " + title + ": " + note);
    ThieleSmall ts;
    if (Status st = derive_thiele_small(sheet, file + ": " + title, ts, warnings); !st.ok())
        return failure_json(st.failure());
    const DriverDesign d = driver_design_of(ts, title + " of " + file);
    Json j;
    j.open('{');
    j.member("ok", true);
    j.member("title", title);
    j.key("values");
    j.open('{');
    j.member("mass", d.mass);
    j.member("radius", d.radius);
    j.member("fs", d.fs);
    j.member("qms", d.qms);
    j.member("re", d.re);
    j.member("bl", d.bl);
    j.member("le", d.le);
    // xmax and pe are left out altogether when the driver has none, so the page has to allow for
    // missing keys.
    if (d.xmax) j.member("xmax", *d.xmax);
    if (d.pe) j.member("pe", *d.pe);
    j.close('}');
    j.array("warnings", warnings.size(), [&](size_t i) { return warnings[i]; });
    j.close('}');
    return j.text;
}

}  // namespace lfsim
