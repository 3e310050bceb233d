// lfsim page [DESIGN.toml...] [--output FILE]: the design page with those designs in it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"
#include "io/status.hpp"

namespace lfsim {

struct PageDesign {
    std::string name;  // the path as given, which the page names it by
    std::string text;  // the TOML text
};

// The page template with the designs in its designs element; a template without that element
// is a failure.
Status page_with_designs(std::string_view page, const std::vector<PageDesign>& designs, std::string& html);

// Returns the exit status.
int run_page_command(const CommandLine& line);

}  // namespace lfsim
