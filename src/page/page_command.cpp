#include "page/page_command.hpp"

#include "cli/help.hpp"
#include "cli/helper_command.hpp"
#include "design/design_file.hpp"
#include "io/folder_files.hpp"
#include "io/json_text.hpp"
#include "page/page_template.hpp"
#include "run/helper_files.hpp"

namespace lfsim {

namespace {

constexpr const char* default_page = "lfsim-design.html";

bool ends_with(const std::string& s, std::string_view end) {
    return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string file_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

Status page_with_designs(std::string_view page, const std::vector<PageDesign>& designs, std::string& html) {
    const size_t open = page.find(preloaded_designs_open);
    const size_t body = open == std::string_view::npos ? open : open + preloaded_designs_open.size();
    const size_t close = body == std::string_view::npos ? body : page.find(preloaded_designs_close, body);
    if (close == std::string_view::npos)
        return Status::fail("page", "the page template has no element for its designs; rebuild lfsim with -DLFSIM_WEB=ON");
    Json list;
    list.open('[');
    for (const PageDesign& d : designs) {
        list.open('{');
        list.member("name", d.name);
        list.member("text", d.text);
        list.close('}');
    }
    list.close(']');
    html.assign(page.substr(0, body));
    html += list.text;
    html.append(page.substr(close));
    return {};
}

int run_page_command(const CommandLine& line) {
    std::vector<std::string> paths;
    std::string output = default_page;
    const std::vector<std::string>& args = line.helper_args;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") return print_help();
        if (a == "--output" || a == "-o") {
            if (i + 1 == args.size()) return usage_error("option '" + a + "' needs a file name, such as --output design.html");
            output = args[++i];
        } else if (a.rfind("--output=", 0) == 0) {
            output = a.substr(9);
        } else if (!a.empty() && a[0] == '-') {
            return usage_error("page: unknown option '" + a + "'; page takes design files and --output FILE");
        } else if (ends_with(a, ".toml")) {
            paths.push_back(a);
        } else {
            return usage_error("page: '" + a + "' is not a design file (NAME.toml); page takes design files and --output FILE");
        }
    }
    if (output.empty() || ends_with(output, "/"))
        return usage_error("option '--output' needs a file name, such as --output design.html");

    const std::string_view page = design_page_template();
    if (page.empty())
        return report_failure({"page", no_page_message});
    // Every design is read and checked before the page is written, as lfsim response does.
    std::vector<PageDesign> designs;
    bool faults = false;
    for (const std::string& path : paths) {
        PageDesign d{path, {}};
        Design design;
        Status st = read_text_file(*folder_files(), path_in(line.directory, path), path, d.text);
        if (st.ok()) st = read_design(d.text, path, design);
        if (!st.ok()) {
            report_failure(st.failure());
            faults = true;
            continue;
        }
        designs.push_back(std::move(d));
    }
    if (faults) return 1;
    std::string html;
    if (Status st = page_with_designs(page, designs, html); !st.ok()) return report_failure(st.failure());
    const std::string target = path_in(line.directory, output);
    if (Status st = write_files_whole(folder_files(), folder_of(target), {{file_of(target), html}}); !st.ok())
        return report_failure(st.failure());
    return print_out(output + " written: " + std::to_string(designs.size()) + (designs.size() == 1 ? " design" : " designs") +
                     "; open it in a browser (it needs no server and no network)\n")
               ? 0
               : 1;
}

}  // namespace lfsim
