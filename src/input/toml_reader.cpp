#include "input/toml_reader.hpp"

#include <algorithm>
#include <cmath>

#include "io/nearest_name.hpp"
#include "io/number_format.hpp"

namespace lfsim {

namespace {

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }
// A std::string takes this one, not std::quoted, which argument-dependent lookup also finds.
std::string quoted(const std::string& s) { return quoted(std::string_view(s)); }

std::string head_of(const TomlTable& t) {
    return t.array ? "[[" + std::string(t.key) + "]]" : "[" + std::string(t.key) + "]";
}

bool bare_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The longest chain of dotted parts in the text and its line. A chain is a run of bare words or
// quoted strings joined by '.': in valid TOML only a key has more than two (a float or a time
// has two), so the count needs no grammar beyond strings and comments, and it is linear.
struct Chain {
    int parts = 0;
    int line = 0;
};

Chain longest_chain(const std::string& s) {
    Chain longest;
    int line = 1, parts = 0;
    bool after_dot = false;
    auto part = [&] {
        parts = after_dot ? parts + 1 : 1;
        after_dot = false;
        if (parts > longest.parts) longest = {parts, line};
    };
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '\n') {
            ++line, ++i, parts = 0, after_dot = false;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (c == '.') {
            after_dot = parts > 0;
            ++i;
        } else if (c == '"' || c == '\'') {
            if (s.compare(i, 3, std::string(3, c)) == 0) {
                // A multi-line string is never a key: skip it whole, counting its lines.
                const size_t end = s.find(std::string(3, c), i + 3);
                const size_t stop = end == std::string::npos ? s.size() : end + 3;
                line += static_cast<int>(std::count(s.begin() + static_cast<long>(i),
                                                    s.begin() + static_cast<long>(stop), '\n'));
                i = stop, parts = 0, after_dot = false;
                continue;
            }
            for (++i; i < s.size() && s[i] != c && s[i] != '\n'; ++i)
                if (c == '"' && s[i] == '\\') ++i;
            if (i < s.size() && s[i] == c) ++i;
            part();
        } else if (bare_key_char(c) || c == '+' || c == ':') {
            while (i < s.size() && (bare_key_char(s[i]) || s[i] == '+' || s[i] == ':')) ++i;
            part();
        } else {
            ++i, parts = 0, after_dot = false;
        }
    }
    return longest;
}

// A line that works in the file, for the messages that stop before any table is known.
std::string working_line(const TomlFile& layout) {
    for (const TomlTable& t : layout.tables)
        if (t.key.empty() && !t.fields.empty()) return std::string(t.fields.front().example);
    return layout.tables.empty() ? std::string() : head_of(layout.tables.front());
}

const TomlTable* table_of(const TomlFile& layout, std::string_view key) {
    for (const TomlTable& t : layout.tables)
        if (t.key == key) return &t;
    return nullptr;
}

const TomlField* field_of(const TomlTable& table, std::string_view key) {
    for (const TomlField& f : table.fields)
        if (f.key == key) return &f;
    return nullptr;
}

std::string trimmed(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(" \t\r") - b + 1));
}

// The field that line (from 1) of the text sets, when it is a plain "key = value" in a known
// table: the last header above it names the table. A parse error there then names the key.
const TomlField* field_on_line(const std::string& text, size_t line, const TomlFile& layout, std::string& label) {
    std::string table;
    size_t at = 0;
    for (size_t l = 1; at <= text.size(); ++l) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string row = trimmed(std::string_view(text).substr(at, end - at));
        if (l == line) {
            const size_t eq = row.find('=');
            if (eq == std::string::npos) return nullptr;
            const std::string key = trimmed(row.substr(0, eq));
            const TomlTable* t = table_of(layout, table);
            const TomlField* f = t ? field_of(*t, key) : nullptr;
            if (f) label = t->key.empty() ? key : head_of(*t) + " " + key;
            return f;
        }
        if (!row.empty() && row[0] == '[') {
            table = trimmed(row.substr(0, row.find(']')));
            table.erase(0, table.find_first_not_of("[ \t"));
        }
        at = end + 1;
    }
    return nullptr;
}

Status parse_checked(const std::string& text, const std::string& name, const TomlFile* layout, toml::table& table) {
    const Chain chain = longest_chain(text);
    if (chain.parts > max_key_parts) {
        std::string what = "line " + std::to_string(chain.line) + ": a key of " + std::to_string(chain.parts) +
                           " dotted parts; a key has at most " + std::to_string(max_key_parts);
        if (layout) what += " (lfsim's keys have one or two, for example " + working_line(*layout) + ")";
        return Status::fail(name, what);
    }
    try {
        table = toml::parse(text, name);
    } catch (const toml::parse_error& e) {
        const toml::source_position& at = e.source().begin;
        // The library says which of its rules it was in ("Error while parsing key-value pair: "):
        // the line, the column and the key say more to the user.
        std::string what(e.description());
        if (what.rfind("Error while parsing ", 0) == 0 && what.find(": ") != std::string::npos)
            what.erase(0, what.find(": ") + 2);
        std::string label;
        const TomlField* f = layout ? field_on_line(text, at.line, *layout, label) : nullptr;
        // A key given twice is the library's own clear message; a value it cannot read gets
        // the key's name and a value that works.
        if (f && what.rfind("cannot redefine", 0) != 0)
            what = label + ": " + what + "; for example " + std::string(f->example);
        return Status::fail(name, "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " +
                                      what);
    }
    return {};
}

std::string rule_of(const TomlField& f) {
    switch (f.kind) {
    case FieldKind::numbers: {
        TomlField one = f;
        one.kind = FieldKind::number;
        return "a list of one or more numbers, each " + rule_of(one);
    }
    case FieldKind::number:
        switch (f.bound) {
        case Bound::above_zero: return "a number above 0";
        case Bound::not_negative: return "a number of 0 or more";
        case Bound::nonzero:
            // A sign that matters, and a size that must stay in scale.
            if (f.high > 0) return "a number other than 0, of size " + shortest_text(f.low) + " to " + shortest_text(f.high);
            return "a number other than 0";
        case Bound::within: return "a number from " + shortest_text(f.low) + " to " + shortest_text(f.high);
        case Bound::zero_or_within: return "0 or a number from " + shortest_text(f.low) + " to " + shortest_text(f.high);
        }
        break;
    case FieldKind::whole:
        return "a whole number from " + std::to_string(static_cast<long long>(f.low)) + " to " +
               std::to_string(static_cast<long long>(f.high));
    case FieldKind::text: return f.rule.empty() ? "a string that is not empty" : std::string(f.rule);
    case FieldKind::name: return "a name of letters, digits, '_', '-' or '.'";
    case FieldKind::choice: {
        std::string r;
        for (size_t i = 0; i < f.choices.size(); ++i)
            r += std::string(i == 0 ? "" : i + 1 == f.choices.size() ? " or " : ", ") + quoted(f.choices[i].word) +
                 " (" + std::string(f.choices[i].meaning) + ")";
        return r;
    }
    }
    return {};
}

bool valid_name(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
    return true;
}

}  // namespace

bool number_fits(const TomlField& f, double x) {
    bool fits = std::isfinite(x);
    if (f.bound == Bound::above_zero) fits = fits && x > 0;
    if (f.bound == Bound::not_negative) fits = fits && x >= 0;
    if (f.bound == Bound::nonzero) fits = fits && x != 0 && (f.high <= 0 || (std::fabs(x) >= f.low && std::fabs(x) <= f.high));
    if (f.bound == Bound::within) fits = fits && x >= f.low && x <= f.high;
    if (f.bound == Bound::zero_or_within) fits = fits && (x == 0 || (x >= f.low && x <= f.high));
    return fits;
}

namespace {

// The value of one field, checked for its type and range; a message when it is wrong.
bool take_value(const TomlField& f, const toml::node& node, const std::string& label, TomlValue& v,
                std::string& error) {
    v.field = &f;
    const auto* s = node.as_string();
    const bool is_number = node.is_integer() || node.is_floating_point();
    double x = 0;
    if (const auto* i = node.as_integer()) x = static_cast<double>(i->get());
    if (const auto* d = node.as_floating_point()) x = d->get();
    const std::string type = toml_type_name(node.type());
    switch (f.kind) {
    case FieldKind::numbers: {
        const toml::array* items = node.as_array();
        if (!items || items->empty()) return error = must_be(f, label, items ? "an empty array" : type), false;
        TomlField one = f;
        one.kind = FieldKind::number;
        for (size_t i = 0; i < items->size(); ++i) {
            TomlValue item;
            std::string why;
            if (!take_value(one, *items->get(i), label + " item " + std::to_string(i + 1), item, why))
                return error = why, false;
            v.numbers.push_back(item.number);
        }
        v.field = &f;
        return true;
    }
    case FieldKind::number: {
        if (!is_number) return error = must_be(f, label, type), false;
        if (!number_fits(f, x)) return error = must_be(f, label, shortest_text(x)), false;
        v.number = x;
        return true;
    }
    case FieldKind::whole: {
        const auto* i = node.as_integer();
        if (!i) return error = must_be(f, label, type), false;
        if (!(x >= f.low && x <= f.high)) return error = must_be(f, label, std::to_string(i->get())), false;
        v.number = x;
        return true;
    }
    case FieldKind::text:
    case FieldKind::name:
        if (!s) return error = must_be(f, label, type), false;
        if (s->get().empty() || (f.kind == FieldKind::name && !valid_name(s->get())))
            return error = must_be(f, label, quoted(s->get())), false;
        v.text = s->get();
        return true;
    case FieldKind::choice: {
        std::vector<std::string_view> words;
        for (const Choice& c : f.choices) words.push_back(c.word);
        if (!s) return error = must_be(f, label, type), false;
        if (std::find(words.begin(), words.end(), s->get()) == words.end())
            return error = label + " must be " + rule_of(f) + ", found " + quoted(s->get()) + "; did you mean " +
                           quoted(nearest_name(s->get(), words)) + "?",
                   false;
        v.text = s->get();
        return true;
    }
    }
    return true;
}

std::string listed(const std::vector<std::string>& items) {
    std::string s;
    for (size_t i = 0; i < items.size(); ++i) s += (i == 0 ? "" : ", ") + items[i];
    return s;
}

std::string listed_and(const std::vector<std::string>& items) {
    std::string s;
    for (size_t i = 0; i < items.size(); ++i)
        s += std::string(i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return s;
}

// The entries of a table in the order of the file (the library keeps them sorted by key).
std::vector<std::pair<const toml::key*, const toml::node*>> in_file_order(const toml::table& table) {
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (auto&& [key, node] : table) entries.push_back({&key, &node});
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const toml::source_position &x = a.first->source().begin, &y = b.first->source().begin;
        return x.line != y.line ? x.line < y.line : x.column < y.column;
    });
    return entries;
}

int line_of(const toml::key& key) { return static_cast<int>(key.source().begin.line); }

struct Reader {
    const TomlFile& layout;
    TomlRead& read;
    std::vector<TomlTableRead> inner_reads = {};  // of the table being read

    // The tables other than `here` that hold key: where a key given in the wrong place belongs.
    std::vector<const TomlTable*> homes_of(std::string_view key, const TomlTable* here) const {
        std::vector<const TomlTable*> homes;
        for (const TomlTable& t : layout.tables)
            if (&t != here && field_of(t, key)) homes.push_back(&t);
        return homes;
    }

    std::string top_level_names() const {
        std::vector<std::string> names;
        for (const TomlTable& t : layout.tables) {
            if (!t.key.empty()) continue;
            for (const TomlField& f : t.fields) names.push_back(std::string(f.key));
        }
        return listed(names);
    }

    Status unknown_key(std::string_view word, const toml::node& node, int line, const TomlTable* here,
                       const std::string& title) const {
        const std::vector<const TomlTable*> homes = homes_of(word, here);
        if (homes.size() == 1 && !homes.front()->key.empty())
            return read.fail(line, "'" + std::string(word) + "' belongs in the " + head_of(*homes.front()) + " table" +
                                       (title.empty() ? "" : ", not in " + title));
        if (!here) {
            // At the top level: a table, or a key of the top level.
            std::vector<std::string_view> tables;
            std::vector<std::string> heads;
            for (const TomlTable& t : layout.tables)
                if (!t.key.empty() && t.inside.empty()) tables.push_back(t.key), heads.push_back(head_of(t));
            if (tables.empty() && node.is_table())
                return read.fail(line, "[" + std::string(word) + "] is a table, but " + std::string(layout.what) +
                                           " holds plain keys at its top level (" + top_level_names() + ")");
            if (!tables.empty() && (node.is_table() || node.is_array_of_tables() || !table_of(layout, "")))
                return read.fail(line, "unknown table '" + std::string(word) + "'; did you mean '" +
                                           std::string(nearest_name(word, tables)) + "'? (" + std::string(layout.what) +
                                           " holds " + listed_and(heads) + ")");
        }
        const TomlTable& table = here ? *here : *table_of(layout, "");
        std::vector<std::string_view> keys;
        std::vector<std::string> names;
        for (const TomlField& f : table.fields) keys.push_back(f.key), names.push_back(std::string(f.key));
        const std::string where = title.empty() ? std::string(layout.what) : head_of(table);
        return read.fail(line, "unknown key '" + std::string(word) + "'" + (title.empty() ? "" : " in " + title) +
                                   "; did you mean '" + std::string(nearest_name(word, keys)) + "'? (" + where +
                                   " holds " + listed(names) + ")");
    }

    std::string title_of(const TomlTable& t, const toml::table& table, size_t index) const {
        if (!t.array && !t.or_array) return head_of(t);
        const std::string head = "[[" + std::string(t.key) + "]]";
        if (!field_of(t, "name")) return head;
        if (const auto* name = table.get_as<std::string>("name")) return head + " " + quoted(name->get());
        return head + " " + std::to_string(index + 1);
    }

    Status read_value(const TomlField& f, const toml::node& node, int line, TomlTableRead& into) {
        TomlValue v;
        v.line = line;
        std::string error;
        if (!take_value(f, node, into.label(f.key), v, error)) return read.fail(line, error);
        into.values.push_back(std::move(v));
        return {};
    }

    Status read_table(const TomlTable& t, const toml::table& table, const std::string& title, int header_line,
                      TomlTableRead& into) {
        into.layout = &t;
        into.title = title;
        into.line = header_line;
        for (auto [key, node] : in_file_order(table)) {
            const TomlField* f = field_of(t, key->str());
            if (!f && node->is_table()) {
                const std::string inner_key = std::string(t.key) + "." + std::string(key->str());
                if (const TomlTable* inner = table_of(layout, inner_key); inner && inner->inside == t.key) {
                    const std::string head = "[" + inner_key + "]";
                    TomlTableRead r;
                    const std::string inner_title = title.rfind("[[", 0) == 0 ? head + " of " + title : head;
                    LFSIM_TRY(read_table(*inner, *node->as_table(), inner_title,
                                         static_cast<int>(node->source().begin.line), r));
                    inner_reads.push_back(std::move(r));
                    continue;
                }
                if (Status s = unknown_inner(t, key->str(), line_of(*key)); !s.ok()) return s;
            }
            if (!f) return unknown_key(key->str(), *node, line_of(*key), &t, title);
            LFSIM_TRY(read_value(*f, *node, line_of(*key), into));
        }
        return check_required(into);
    }

    // A table inside t that t does not hold, when t holds tables of its own.
    Status unknown_inner(const TomlTable& t, std::string_view word, int line) const {
        std::vector<std::string> words, heads;
        for (const TomlTable& inner : layout.tables)
            if (inner.inside == t.key) {
                words.push_back(std::string(inner.key.substr(t.key.size() + 1)));
                heads.push_back(head_of(inner));
            }
        if (words.empty()) return {};
        const std::vector<std::string_view> names(words.begin(), words.end());
        return read.fail(line, "unknown table [" + std::string(t.key) + "." + std::string(word) + "]; did you mean [" +
                                   std::string(t.key) + "." + std::string(nearest_name(word, names)) + "]? (" +
                                   head_of(t) + " holds the tables " + listed_and(heads) + ")");
    }

    // The tables read inside the table just pushed, after it, each knowing its owner.
    void push_with_inner(TomlTableRead&& into) {
        read.tables.push_back(std::move(into));
        const int owner = static_cast<int>(read.tables.size()) - 1;
        for (TomlTableRead& r : inner_reads) {
            r.owner = owner;
            read.tables.push_back(std::move(r));
        }
        inner_reads.clear();
    }

    Status check_required(const TomlTableRead& into) const {
        for (const TomlField& f : into.layout->fields)
            if (f.required && !into.has(f.key)) return read.fail(into.line, has_no(f, into.title));
        return {};
    }

    Status read_all(const toml::table& root) {
        const TomlTable* top = table_of(layout, "");
        TomlTableRead top_read;
        top_read.layout = top;
        for (auto [key, node] : in_file_order(root)) {
            const std::string_view word = key->str();
            const int line = line_of(*key);
            const TomlTable* t = word.empty() ? nullptr : table_of(layout, word);
            if (t && !t->inside.empty()) t = nullptr;  // only inside its own table
            if (!t) {
                const TomlField* f = top ? field_of(*top, word) : nullptr;
                if (!f) return unknown_key(word, *node, line, nullptr, "");
                LFSIM_TRY(read_value(*f, *node, line, top_read));
                continue;
            }
            if (t->array || (t->or_array && node->is_array_of_tables())) {
                const toml::array* items = node->as_array();
                if (!items || !items->is_array_of_tables())
                    return read.fail(line, std::string(word) + " must be tables written " + head_of(*t) +
                                               ", one for each " + std::string(t->item));
                for (size_t i = 0; i < items->size(); ++i) {
                    const toml::table& table = *items->get(i)->as_table();
                    TomlTableRead into;
                    LFSIM_TRY(read_table(*t, table, title_of(*t, table, i), static_cast<int>(table.source().begin.line),
                                         into));
                    push_with_inner(std::move(into));
                }
            } else {
                const toml::table* table = node->as_table();
                if (!table)
                    return read.fail(line, std::string(word) + " must be a table written " + head_of(*t) + ", found " +
                                               toml_type_name(node->type()));
                TomlTableRead into;
                LFSIM_TRY(read_table(*t, *table, head_of(*t), static_cast<int>(table->source().begin.line), into));
                push_with_inner(std::move(into));
            }
        }
        if (top) {
            LFSIM_TRY(check_required(top_read));
            read.tables.insert(read.tables.begin(), std::move(top_read));
            for (TomlTableRead& r : read.tables)
                if (r.owner >= 0) ++r.owner;
        }
        for (const TomlTable& t : layout.tables)
            if (t.required && !t.key.empty() && !read.first(t.key))
                return read.fail(0, "has no " + head_of(t) + " table; " + std::string(t.add));
        return {};
    }
};

}  // namespace

const TomlValue* TomlTableRead::find(std::string_view key) const {
    for (const TomlValue& v : values)
        if (v.field->key == key) return &v;
    return nullptr;
}

std::string TomlTableRead::label(std::string_view key) const {
    return title.empty() ? std::string(key) : title + " " + std::string(key);
}

std::vector<const TomlTableRead*> TomlRead::all(std::string_view key) const {
    std::vector<const TomlTableRead*> found;
    for (const TomlTableRead& t : tables)
        if (t.layout->key == key) found.push_back(&t);
    return found;
}

const TomlTableRead* TomlRead::first(std::string_view key) const {
    for (const TomlTableRead& t : tables)
        if (t.layout->key == key) return &t;
    return nullptr;
}

const TomlTableRead* TomlRead::inside(const TomlTableRead& owner, std::string_view key) const {
    for (const TomlTableRead& t : tables)
        if (t.owner >= 0 && &tables[static_cast<size_t>(t.owner)] == &owner && t.layout->key == key) return &t;
    return nullptr;
}

Status TomlRead::fail(int line, const std::string& what) const {
    return Status::fail(file, line > 0 ? "line " + std::to_string(line) + ": " + what : what);
}

Status parse_toml(const std::string& text, const std::string& name, toml::table& table) {
    return parse_checked(text, name, nullptr, table);
}

Status read_toml(const std::string& text, const std::string& name, const TomlFile& layout, TomlRead& read) {
    toml::table root;
    LFSIM_TRY(parse_checked(text, name, &layout, root));
    TomlRead r;
    r.file = name;
    Reader reader{layout, r};
    LFSIM_TRY(reader.read_all(root));
    read = std::move(r);
    return {};
}

std::string meaning_with_unit(const TomlField& f) {
    return std::string(f.meaning) + (f.unit.empty() ? std::string() : ", in " + std::string(f.unit));
}

std::string must_be(const TomlField& f, const std::string& label, const std::string& found) {
    const std::string what = label + " must be " + rule_of(f);
    if (f.kind == FieldKind::choice) return what + ", found " + found + "; for example " + std::string(f.example);
    return what + " (" + meaning_with_unit(f) + "), found " + found + "; for example " + std::string(f.example);
}

std::string has_no(const TomlField& f, const std::string& title) {
    return (title.empty() ? "" : title + " ") + "has no " + std::string(f.key) + " (" + meaning_with_unit(f) +
           "); add it, for example " + std::string(f.example);
}

std::string one_of(const TomlField& a, const TomlField& b, const std::string& title, bool both_given) {
    const std::string pair = std::string(a.key) + " (" + meaning_with_unit(a) + ") or " + std::string(b.key) + " (" +
                             meaning_with_unit(b) + ")";
    const std::string head = title.empty() ? "" : title + " ";
    if (both_given) return head + "takes " + pair + ", not both; remove one";
    return head + "needs " + pair + "; add one, for example " + std::string(a.example);
}

const char* toml_type_name(toml::node_type t) {
    switch (t) {
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "a whole number";
    case toml::node_type::floating_point: return "a number";
    case toml::node_type::boolean: return "true or false";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date and time";
    case toml::node_type::array: return "an array";
    case toml::node_type::table: return "a table";
    default: return "nothing";
    }
}

}  // namespace lfsim
