#include "design/design_edit.hpp"

#include <algorithm>
#include <charconv>
#include <map>

#include "design/design_file.hpp"
#include "input/toml_reader.hpp"
#include "io/char_conv.hpp"
#include "io/number_format.hpp"

namespace lfsim {

namespace {

// A stretch of the text to replace (an insertion when it is empty), with what goes there.
struct Splice {
    size_t begin = 0, end = 0;
    std::string with;
    size_t order = 0;  // of the edit, so that lines added at one place keep the edits' order
};

// Where each line starts, line 1 first.
std::vector<size_t> line_starts(const std::string& text) {
    std::vector<size_t> starts{0};
    for (size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 1)) starts.push_back(p + 1);
    return starts;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// The value of key on the line from `begin` to `end`: "key = value  # comment", the key maybe
// dotted ("large_signal.bl") with key its last part. False when the line is not of that form.
bool value_on_line(const std::string& text, size_t begin, size_t end, const std::string& key, size_t& from,
                   size_t& to) {
    const size_t equals = text.find('=', begin);
    if (equals == std::string::npos || equals >= end) return false;
    size_t key_end = equals;
    while (key_end > begin && blank(text[key_end - 1])) --key_end;
    if (key_end - begin < key.size() || text.compare(key_end - key.size(), key.size(), key) != 0) return false;
    const size_t key_begin = key_end - key.size();
    size_t head = begin;
    while (head < key_begin && blank(text[head])) ++head;
    if (head != key_begin && text[key_begin - 1] != '.') return false;
    from = equals + 1;
    while (from < end && blank(text[from])) ++from;
    if (from < end && text[from] == '"') {
        to = from + 1;
        while (to < end && text[to] != '"') to += text[to] == '\\' ? 2 : 1;
        if (to >= end) return false;
        ++to;
        return true;
    }
    to = from;
    while (to < end && text[to] != '#' && text[to] != '\r' && text[to] != ',' && text[to] != '}') ++to;
    while (to > from && blank(text[to - 1])) --to;
    return to > from;
}

// Whether the value read is the TOML text written.
bool reads_as(const TomlValue& v, const std::string& written) {
    if (!written.empty() && written.front() == '"') return v.text == written.substr(1, written.size() - 2);
    double number = 0;
    auto [ptr, ec] = read_double(written.data(), written.data() + written.size(), number);
    return ec == std::errc() && ptr == written.data() + written.size() && v.number == number;
}

}  // namespace

std::string toml_number_text(double v) {
    std::string text = shortest_text(v);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

Status edit_design_keys(const std::string& text, const std::string& name, const std::vector<DesignKeyEdit>& edits,
                        std::string& edited) {
    TomlRead read;
    LFSIM_TRY(read_toml(text, name, design_file_layout(), read));
    const std::vector<size_t> starts = line_starts(text);
    auto line_end = [&](int line) {
        return static_cast<size_t>(line) < starts.size() ? starts[static_cast<size_t>(line)] - 1 : text.size();
    };
    std::vector<Splice> splices;
    std::map<std::string, std::string> new_tables;  // [key] and its lines, for tables the file lacks
    std::vector<std::string> new_order;
    for (size_t i = 0; i < edits.size(); ++i) {
        const DesignKeyEdit& e = edits[i];
        const std::string line = e.key + " = " + e.value + "\n";
        if (e.table < 0) {
            if (!new_tables.count(e.table_key)) new_order.push_back(e.table_key);
            new_tables[e.table_key] += line;
            continue;
        }
        if (static_cast<size_t>(e.table) >= read.tables.size())
            return Status::fail(name, "has no table " + std::to_string(e.table + 1) + " to write " + e.key + " in");
        const TomlTableRead& t = read.tables[static_cast<size_t>(e.table)];
        if (t.line < 1 || static_cast<size_t>(t.line) > starts.size())
            return Status::fail(name, t.label(e.key) + " cannot be written in place");
        if (const TomlValue* v = t.find(e.key)) {
            const size_t begin = starts[static_cast<size_t>(v->line) - 1];
            size_t from = 0, to = 0;
            if (!value_on_line(text, begin, line_end(v->line), e.key, from, to))
                return Status::fail(name, "line " + std::to_string(v->line) + ": " + t.label(e.key) +
                                              " is not written as key = value on a line of its own, so it "
                                              "cannot be changed in place");
            splices.push_back({from, to, e.value, i});
        } else {
            const size_t after_header = std::min(line_end(t.line) + 1, text.size());
            const bool ends_open = after_header == text.size() && !text.empty() && text.back() != '\n';
            splices.push_back({after_header, after_header, (ends_open ? "\n" : "") + line, i});
        }
    }
    std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
        return a.begin != b.begin ? a.begin > b.begin : a.order > b.order;
    });
    std::string out = text;
    for (const Splice& s : splices) out.replace(s.begin, s.end - s.begin, s.with);
    for (const std::string& key : new_order) {
        if (!out.empty() && out.back() != '\n') out += "\n";
        out += "\n[" + key + "]\n" + new_tables[key];
    }

    TomlRead again;
    if (Status st = read_toml(out, name, design_file_layout(), again); !st.ok())
        return Status::fail(name, "with the new values, " + st.failure().what);
    for (const DesignKeyEdit& e : edits) {
        const TomlTableRead* t = e.table >= 0 ? (static_cast<size_t>(e.table) < again.tables.size()
                                                     ? &again.tables[static_cast<size_t>(e.table)]
                                                     : nullptr)
                                              : again.first(e.table_key);
        const TomlValue* v = t ? t->find(e.key) : nullptr;
        if (!v || !reads_as(*v, e.value))
            return Status::fail(name, e.key + " = " + e.value + " does not read back as written; write it in the file by hand");
    }
    edited = std::move(out);
    return {};
}

}  // namespace lfsim
