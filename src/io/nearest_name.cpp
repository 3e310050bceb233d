#include "io/nearest_name.hpp"

#include <algorithm>
#include <string>

namespace lfsim {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

int edit_distance(std::string_view a, std::string_view b) {
    // One row of the dynamic programme at a time: row[j] is the distance of a's prefix so far
    // to b's first j letters.
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string_view nearest_name(std::string_view word, const std::vector<std::string_view>& names) {
    std::string_view best;
    int best_folded = 0, best_exact = 0;
    const std::string folded = lower(word);
    for (std::string_view name : names) {
        int d = edit_distance(folded, lower(name));
        int e = edit_distance(word, name);
        if (best.empty() || d < best_folded || (d == best_folded && e < best_exact)) {
            best = name;
            best_folded = d;
            best_exact = e;
        }
    }
    return best;
}

}  // namespace lfsim
