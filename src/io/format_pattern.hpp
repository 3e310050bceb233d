// printf patterns checked against their arguments when the program is compiled.
//
// The program writes three conversions: "%d" takes an int, "%f" and "%lf" a double (both give
// fixed-point with six decimals); "%%" is a percent sign and everything else is literal. A
// pattern is a CheckedPattern<Args...>, built only in a constant expression from a literal; its
// constructor parses the literal and refuses it, so that the call does not compile, when the
// conversions and the argument types differ in number or kind: a "%d" given a double, a "%f"
// given an int, a conversion without an argument or an argument without a conversion.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace lfsim {

namespace format_detail {

// The conversion letter an argument type is written with, 0 for a type no conversion takes.
template <class T>
constexpr char conversion_of() {
    if constexpr (std::is_same_v<T, int>) return 'd';
    else if constexpr (std::is_same_v<T, double>) return 'f';
    else return 0;
}

// Called only when a pattern does not fit: not constexpr, so a pattern checked at compile time
// that reaches it is not a constant expression, and the call that gave it does not compile.
void pattern_does_not_fit_its_arguments();

}  // namespace format_detail

// Whether the conversions of pattern take the argument types Args, one by one, in order.
template <class... Args>
constexpr bool pattern_fits(std::string_view pattern) {
    constexpr char wanted[] = {format_detail::conversion_of<Args>()..., 0};
    size_t arg = 0;
    for (size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] != '%') continue;
        if (++p == pattern.size()) return false;  // a lone '%' at the end
        char conversion = pattern[p];
        if (conversion == '%') continue;
        if (conversion == 'l') {
            if (++p == pattern.size() || pattern[p] != 'f') return false;  // only "%lf"
            conversion = 'f';
        }
        if (conversion != 'd' && conversion != 'f') return false;
        if (arg == sizeof...(Args) || wanted[arg] != conversion) return false;
        ++arg;
    }
    return arg == sizeof...(Args);
}

template <class... Args>
class FormatPattern {
public:
    template <class Text>
        requires std::convertible_to<const Text&, std::string_view>
    consteval FormatPattern(const Text& text) : text_(text) {
        if (!pattern_fits<Args...>(text_)) format_detail::pattern_does_not_fit_its_arguments();
    }
    constexpr std::string_view text() const { return text_; }

private:
    std::string_view text_;
};

// The pattern parameter of a formatting call: its types come from the arguments, not from it.
template <class... Args>
using CheckedPattern = FormatPattern<std::type_identity_t<Args>...>;

// One argument of a checked pattern; the pattern says which member holds it.
union FormatValue {
    int i;
    double d;
    constexpr FormatValue() : i(0) {}
    constexpr FormatValue(int v) : i(v) {}
    constexpr FormatValue(double v) : d(v) {}
};

// Appends the pattern with its conversions replaced by the values, in order: "%d" by
// format_int, "%f" and "%lf" by format_fixed6. The pattern has been checked against the values.
void append_pattern(std::string& out, std::string_view pattern, const FormatValue* values);

// The text of a checked pattern, for a message.
template <class... Args>
std::string formatted(CheckedPattern<Args...> pattern, Args... args) {
    const FormatValue values[] = {FormatValue(args)..., FormatValue()};
    std::string out;
    append_pattern(out, pattern.text(), values);
    return out;
}

}  // namespace lfsim
