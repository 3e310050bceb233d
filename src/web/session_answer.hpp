// The two answers every function of the page's sessions may give: a failure, as the command
// line reports it, and a text.
#pragma once

#include <string>

#include "io/status.hpp"

namespace lfsim {

// {"ok": false, "error": "lfsim: FILE: what"}
std::string failure_json(const Failure& f);
// {"ok": true, "text": "..."}
std::string text_json(const std::string& text);

}  // namespace lfsim
