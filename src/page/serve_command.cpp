// The server of lfsim serve, with cpp-httplib (Debian's libcpp-httplib-dev): built with the
// design page only (LFSIM_WEB on).
#include "page/serve_command.hpp"

#include <cstdio>
#include <optional>

#include <httplib.h>

#include "cli/help.hpp"
#include "cli/helper_command.hpp"
#include "cli/helper_options.hpp"
#include "page/page_template.hpp"
#include "run/helper_files.hpp"

namespace lfsim {

namespace {

const std::vector<HelperOption> serve_options{{"--port", "a TCP port from 0 (any free one) to 65535"}};

// Only this machine reaches the page.
constexpr const char* loopback = "127.0.0.1";

}  // namespace

int run_serve_command(const CommandLine& line) {
    HelperArgs args;
    std::string error;
    if (!parse_helper_args("serve", line.helper_args, serve_options, args, error)) return usage_error(error);
    if (args.help) return print_help();
    std::optional<double> port = 8080;
    if (args.has("--port") && !helper_number(args, serve_options, "--port", port, error)) return usage_error(error);
    if (*port < 0 || *port > 65535 || *port != static_cast<int>(*port))
        return usage_error("option '--port' takes a whole number from 0 (any free port) to 65535, not '" +
                           args.values["--port"] + "'");
    const std::string folder = helper_folder(line, args);
    if (!check_folder(folder)) return 1;
    const std::string_view page = design_page_template();

    httplib::Server server;
    server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
        std::vector<std::string> skipped;
        const std::vector<PageDesign> designs = folder_designs(folder, skipped);
        for (const std::string& w : skipped) report_warning(w);
        std::string html;
        if (Status st = page_with_designs(page, designs, html); !st.ok()) {
            res.status = 500;
            res.set_content(st.failure().what, "text/plain");
            return;
        }
        res.set_content(html, "text/html; charset=utf-8");
    });
    int bound = static_cast<int>(*port);
    if (bound == 0) bound = server.bind_to_any_port(loopback);
    else if (!server.bind_to_port(loopback, bound)) bound = -1;
    if (bound < 0)
        return report_failure({"serve", "cannot listen on " + std::string(loopback) + " port " +
                                            args.values["--port"] + "; give another with --port N, or --port 0 for any free one"});
    std::printf("serving the design page with the design files of %s at http://%s:%d/ (interrupt to stop)\n",
                folder.c_str(), loopback, bound);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : report_failure({"serve", "the server stopped"});
}

}  // namespace lfsim
