// The XML of a driver database, read with pugixml: the text of every value of each driver
// element, handed to the reading of driver_database.cpp.
#include <algorithm>

#include <pugixml.hpp>

#include "driver/driver_database.hpp"

namespace lfsim {

namespace {

// The text of a value: the attribute, else the child element of that name.
std::string value_text(const pugi::xml_node& node, const char* key) {
    if (pugi::xml_attribute a = node.attribute(key)) return a.value();
    if (pugi::xml_node child = node.child(key)) return child.text().get();
    return {};
}

// Line numbers of byte offsets, which is what pugixml reports: the newlines are found once, so
// that numbering every entry of a large file costs a search each, not a pass over the file.
class LineIndex {
public:
    explicit LineIndex(const std::string& text) {
        for (size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 1)) newlines_.push_back(p);
    }
    int line_at(ptrdiff_t offset) const {
        if (offset < 0) return 0;
        const auto before = std::lower_bound(newlines_.begin(), newlines_.end(), static_cast<size_t>(offset));
        return 1 + static_cast<int>(before - newlines_.begin());
    }

private:
    std::vector<size_t> newlines_;
};

}  // namespace

Status read_driver_database(const std::string& text, const std::string& name, std::vector<DatabaseDriver>& drivers) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    const LineIndex lines(text);
    if (!parsed)
        return Status::fail(name, "line " + std::to_string(lines.line_at(parsed.offset)) + ": not valid XML (" +
                                      parsed.description() + ")");
    const std::vector<std::string> keys = database_text_keys();
    std::vector<DatabaseDriver> all;
    for (pugi::xpath_node x : doc.select_nodes((std::string("//") + database_driver_element()).c_str())) {
        const pugi::xml_node node = x.node();
        DriverEntryText entry;
        entry.line = lines.line_at(node.offset_debug());
        for (const std::string& key : keys) entry.texts[key] = value_text(node, key.c_str());
        all.push_back(database_driver(entry, static_cast<int>(all.size()) + 1));
    }
    if (all.empty()) return Status::fail(name, no_driver_message());
    drivers = std::move(all);
    return {};
}

}  // namespace lfsim
