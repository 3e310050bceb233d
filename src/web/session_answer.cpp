#include "web/session_answer.hpp"

#include "io/json_text.hpp"

namespace lfsim {

std::string failure_json(const Failure& f) {
    Json j;
    j.open('{');
    j.member("ok", false);
    j.member("error", "lfsim: " + f.subject + ": " + f.what);
    j.close('}');
    return j.text;
}

std::string text_json(const std::string& text) {
    Json j;
    j.open('{');
    j.member("ok", true);
    j.member("text", text);
    j.close('}');
    return j.text;
}

}  // namespace lfsim
