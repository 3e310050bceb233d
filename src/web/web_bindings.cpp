// The design page's entry into lfsim's code, compiled to WebAssembly (-DLFSIM_WEB=ON): each
// function of web/design_session.hpp under the name the page's script calls.
#include <emscripten/bind.h>

#include "web/chart_session.hpp"
#include "web/design_session.hpp"
#include "web/driver_session.hpp"

EMSCRIPTEN_BINDINGS(lfsim_design_page) {
    emscripten::function("designFields", &lfsim::design_fields_json);
    emscripten::function("editedDesign", &lfsim::edited_design_json);
    emscripten::function("designResponse", &lfsim::design_response_json);
    emscripten::function("designExchange", &lfsim::design_exchange_json);
    emscripten::function("chartSvg", &lfsim::chart_svg_json);
    emscripten::function("databaseLayout", &lfsim::database_layout_json);
    emscripten::function("databaseDrivers", &lfsim::database_drivers_json);
    emscripten::function("databaseDriver", &lfsim::database_driver_json);
}
