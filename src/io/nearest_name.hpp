// The known name nearest to a misspelt one, for messages that suggest what was meant.
#pragma once

#include <string_view>
#include <vector>

namespace lfsim {

// The name with the fewest single-letter insertions, deletions and substitutions from word,
// letter case aside; of equally near names the one whose case also matches best, then the
// first. Empty when names is empty.
std::string_view nearest_name(std::string_view word, const std::vector<std::string_view>& names);

// The name nearest to word when word is a slip of a letter or two from it (at most a third of
// the name's letters, at least one); of equally near names the first. Empty when none is near.
std::string_view nearest_slip(std::string_view word, const std::vector<std::string_view>& names);

// The edit distance itself (optimal string alignment: a swap of two neighbouring letters counts
// one), exact in letter case.
int edit_distance(std::string_view a, std::string_view b);

}  // namespace lfsim
