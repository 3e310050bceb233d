#include "xml_check.hpp"

#include <cctype>
#include <vector>

namespace lfsim::test {

namespace {

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.'; }

std::string at(size_t p) { return " at byte " + std::to_string(p); }

// Character data and attribute values: '&' starts an entity, '<' never appears.
std::string check_text(const std::string& t, size_t from, size_t to) {
    for (size_t p = from; p < to; ++p) {
        if (t[p] == '<') return "'<' in text" + at(p);
        if (t[p] != '&') continue;
        size_t semi = t.find(';', p);
        if (semi == std::string::npos || semi > to) return "unterminated entity" + at(p);
        std::string e = t.substr(p + 1, semi - p - 1);
        bool numeric = e.size() > 1 && e[0] == '#';
        if (!numeric && e != "amp" && e != "lt" && e != "gt" && e != "quot" && e != "apos")
            return "unknown entity &" + e + ";" + at(p);
        p = semi;
    }
    return "";
}

}  // namespace

std::string xml_problem(const std::string& t) {
    std::vector<std::string> open;
    bool root_seen = false;
    size_t p = 0;
    if (t.compare(0, 5, "<?xml") == 0) {
        p = t.find("?>");
        if (p == std::string::npos) return "unterminated declaration";
        p += 2;
    }
    while (p < t.size()) {
        size_t lt = t.find('<', p);
        size_t text_end = lt == std::string::npos ? t.size() : lt;
        if (open.empty()) {
            for (size_t q = p; q < text_end; ++q)
                if (!std::isspace(static_cast<unsigned char>(t[q]))) return "text outside the root element" + at(q);
        } else if (std::string e = check_text(t, p, text_end); !e.empty()) {
            return e;
        }
        if (lt == std::string::npos) break;
        if (t.compare(lt, 4, "<!--") == 0) {
            size_t end = t.find("-->", lt);
            if (end == std::string::npos) return "unterminated comment" + at(lt);
            p = end + 3;
            continue;
        }
        bool closing = lt + 1 < t.size() && t[lt + 1] == '/';
        size_t q = lt + (closing ? 2 : 1);
        size_t name_start = q;
        while (q < t.size() && name_char(t[q])) ++q;
        std::string name = t.substr(name_start, q - name_start);
        if (name.empty()) return "tag without a name" + at(lt);
        if (closing) {
            while (q < t.size() && std::isspace(static_cast<unsigned char>(t[q]))) ++q;
            if (q >= t.size() || t[q] != '>') return "bad closing tag" + at(lt);
            if (open.empty() || open.back() != name) return "</" + name + "> closes nothing open" + at(lt);
            open.pop_back();
            p = q + 1;
            continue;
        }
        // Attributes: name="value", each name once.
        std::vector<std::string> seen;
        for (;;) {
            size_t before = q;
            while (q < t.size() && std::isspace(static_cast<unsigned char>(t[q]))) ++q;
            if (q >= t.size()) return "unterminated tag <" + name + ">" + at(lt);
            if (t[q] == '>' || t.compare(q, 2, "/>") == 0) break;
            if (q == before) return "attributes run together in <" + name + ">" + at(q);
            size_t a = q;
            while (q < t.size() && name_char(t[q])) ++q;
            std::string attribute = t.substr(a, q - a);
            if (attribute.empty() || q >= t.size() || t[q] != '=') return "bad attribute in <" + name + ">" + at(a);
            for (const auto& s : seen)
                if (s == attribute) return "attribute " + attribute + " twice in <" + name + ">" + at(a);
            seen.push_back(attribute);
            char quote = q + 1 < t.size() ? t[q + 1] : 0;
            if (quote != '"' && quote != '\'') return "unquoted attribute " + attribute + at(a);
            size_t end = t.find(quote, q + 2);
            if (end == std::string::npos) return "unterminated attribute " + attribute + at(a);
            if (std::string e = check_text(t, q + 2, end); !e.empty()) return e;
            q = end + 1;
        }
        bool self_closing = t[q] == '/';
        if (open.empty()) {
            if (root_seen) return "a second root element <" + name + ">" + at(lt);
            root_seen = true;
        }
        if (!self_closing) open.push_back(name);
        p = q + (self_closing ? 2 : 1);
    }
    if (!open.empty()) return "<" + open.back() + "> is never closed";
    if (!root_seen) return "no root element";
    return "";
}

}  // namespace lfsim::test
