#include "driver/datasheet_options.hpp"

namespace lfsim {

bool datasheet_from_options(const HelperArgs& args, const std::vector<HelperOption>& known, Datasheet& sheet,
                            std::string& error) {
    for (const DatasheetValue& s : datasheet_values) {
        std::optional<double> v;
        if (!helper_number(args, known, std::string("--") + s.name, v, error)) return false;
        if (v) sheet.*s.value = v;
    }
    return true;
}

}  // namespace lfsim
