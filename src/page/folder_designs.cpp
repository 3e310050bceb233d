#include <algorithm>
#include <filesystem>
#include <system_error>

#include "design/design_file.hpp"
#include "io/folder_files.hpp"
#include "page/serve_command.hpp"
#include "run/helper_files.hpp"

namespace lfsim {

std::vector<PageDesign> folder_designs(const std::string& folder, std::vector<std::string>& skipped) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".toml") == 0 && entry.is_regular_file(ec))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<PageDesign> designs;
    for (const std::string& name : names) {
        PageDesign d{name, {}};
        Design design;
        Status st = read_text_file(*folder_files(), path_in(folder, name), name, d.text);
        if (st.ok()) st = read_design(d.text, name, design);
        if (!st.ok()) {
            skipped.push_back(st.failure().subject + ": " + st.failure().what + "; the page leaves it out");
            continue;
        }
        designs.push_back(std::move(d));
    }
    return designs;
}

}  // namespace lfsim
