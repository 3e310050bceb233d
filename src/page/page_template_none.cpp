// The build without the design page (LFSIM_WEB off): lfsim page says how to get one.
#include "page/page_template.hpp"

namespace lfsim {

std::string_view design_page_template() { return {}; }

}  // namespace lfsim
