// The design page's entry into lfsim's code, compiled to WebAssembly (-DLFSIM_WEB=ON): each
// function of web/design_session.hpp under the name the page's script calls.
#include <emscripten/bind.h>

#include "web/design_session.hpp"

EMSCRIPTEN_BINDINGS(lfsim_design_page) {
    emscripten::function("designFields", &lfsim::design_fields_json);
    emscripten::function("editedDesign", &lfsim::edited_design_json);
    emscripten::function("designResponse", &lfsim::design_response_json);
    emscripten::function("designExchange", &lfsim::design_exchange_json);
}
