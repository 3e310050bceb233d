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
    // Optimal string alignment: insertions, deletions, substitutions and swaps of two
    // neighbouring letters each count 1, so "stedy" is 1 from "steady" and "plto" 1 from "plot".
    // Three rows of the dynamic programme: the swap looks two letters back.
    std::vector<int> before(b.size() + 1), above(b.size() + 1), row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) above[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            row[j] = std::min({above[j] + 1, row[j - 1] + 1, above[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        std::swap(before, above);
        std::swap(above, row);
    }
    return above[b.size()];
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

std::string_view nearest_slip(std::string_view word, const std::vector<std::string_view>& names) {
    std::string_view best;
    int best_distance = 0;
    for (std::string_view name : names) {
        const int d = edit_distance(word, name);
        // A slip of a letter or two, not a different word: at most a third of the name's letters.
        if (d > std::max(1, static_cast<int>(name.size() / 3))) continue;
        if (best.empty() || d < best_distance) best = name, best_distance = d;
    }
    return best;
}

}  // namespace lfsim
