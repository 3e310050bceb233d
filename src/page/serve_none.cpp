// The build without the design page (LFSIM_WEB off): lfsim serve says how to get one.
#include "cli/helper_command.hpp"
#include "page/page_template.hpp"
#include "page/serve_command.hpp"

namespace lfsim {

int run_serve_command(const CommandLine&) {
    return report_failure({"serve", no_page_message});
}

}  // namespace lfsim
