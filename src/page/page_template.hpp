// The design page as the build made it: one HTML file with its script, its plotting library and
// lfsim's code compiled to WebAssembly inside. A build configured with -DLFSIM_WEB=ON embeds it
// in the program (the file CMake writes from web/); any other build has none.
#pragma once

#include <string_view>

namespace lfsim {

// The page's HTML; empty when this build has no page.
std::string_view design_page_template();

// What lfsim page and lfsim serve say in a build without the page.
inline constexpr const char* no_page_message =
    "this lfsim was built without the design page; configure the build with -DLFSIM_WEB=ON (it needs emscripten, "
    "Node and npm: scripts/dependencies.sh web) and build again";

// The element of the page that holds the designs it opens with, a JSON array: the template
// holds it empty, "[]".
inline constexpr std::string_view preloaded_designs_open = "<script type=\"application/json\" id=\"lfsim-designs\">";
inline constexpr std::string_view preloaded_designs_close = "</script>";

}  // namespace lfsim
