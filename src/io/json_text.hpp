// JSON text written as it goes: objects, arrays, strings and numbers, every number with 17
// significant digits so that a reader gets back the very double, and what is not finite as null.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lfsim {

// s as a JSON string, quotes included; "</" is written "<\/" so that the text can stand inside
// an HTML script element.
std::string json_string(std::string_view s);

class Json {
public:
    std::string text;

    void open(char bracket);   // '{' or '['
    void close(char bracket);  // '}' or ']'
    void key(std::string_view k);
    void value(double v);
    void value(const std::optional<double>& v);
    void value(int v);
    void value(bool v);
    void value(std::string_view s);
    void value(const std::string& s) { value(std::string_view(s)); }
    void value(const char* s) { value(std::string_view(s)); }
    // A member of an object: its key, then its value.
    template <typename V>
    void member(std::string_view k, const V& v) {
        key(k);
        value(v);
    }
    // A member whose value is the array of at(0), ..., at(n - 1).
    template <typename F>
    void array(std::string_view k, size_t n, F at) {
        key(k);
        open('[');
        for (size_t i = 0; i < n; ++i) value(at(i));
        close(']');
    }

private:
    bool fresh_ = true;  // at the start of an object or array, or just after a key
    void comma();
};

}  // namespace lfsim
