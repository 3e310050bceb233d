#include "io/json_text.hpp"

#include <cmath>
#include <cstdio>

namespace lfsim {

std::string json_string(std::string_view s) {
    std::string text = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') text += '\\', text += c;
        else if (c == '\n') text += "\\n";
        else if (c == '\t') text += "\\t";
        else if (c == '\r') text += "\\r";
        else if (c == '/' && i > 0 && s[i - 1] == '<') text += "\\/";
        else if (u < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", u);
            text += code;
        } else text += c;
    }
    return text + "\"";
}

void Json::comma() {
    if (!fresh_) text += ',';
    fresh_ = false;
}

void Json::open(char bracket) {
    comma();
    text += bracket;
    fresh_ = true;
}

void Json::close(char bracket) {
    text += bracket;
    fresh_ = false;
}

void Json::key(std::string_view k) {
    comma();
    text += json_string(k);
    text += ':';
    fresh_ = true;
}

void Json::value(double v) {
    comma();
    if (!std::isfinite(v)) {
        text += "null";
        return;
    }
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.17g", v);
    text += digits;
}

void Json::value(const std::optional<double>& v) {
    if (v) value(*v);
    else comma(), text += "null";
}

void Json::value(int v) { comma(), text += std::to_string(v); }
void Json::value(bool v) { comma(), text += v ? "true" : "false"; }
void Json::value(std::string_view s) { comma(), text += json_string(s); }

}  // namespace lfsim
