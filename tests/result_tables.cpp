#include "result_tables.hpp"

#include <sstream>

namespace lfsim::test {

namespace {

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    return fields;
}

}  // namespace

std::map<int, std::vector<SpectrumRow>> read_case_results(const std::string& text) {
    std::map<int, std::vector<SpectrumRow>> cases;
    std::vector<SpectrumRow>* rows = nullptr;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("case,", 0) == 0) {
            rows = &cases[std::stoi(line.substr(5))];
        } else if (rows && !line.empty() && line[0] != 'f') {
            std::vector<std::string> f = split(line);
            if (f.size() != 6) continue;
            rows->push_back({std::stod(f[0]), std::stod(f[1]), std::stod(f[2]), std::stod(f[3]), std::stod(f[4]),
                             std::stod(f[5])});
        }
    }
    return cases;
}

LevelTable read_level_table(const std::string& text) {
    LevelTable table;
    std::stringstream in(text);
    std::getline(in, table.head);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f = split(line);
        if (f.empty()) continue;
        table.labels.push_back(f[0]);
        std::vector<double> levels;
        for (size_t i = 1; i < f.size(); ++i) levels.push_back(std::stod(f[i]));
        table.levels.push_back(levels);
    }
    return table;
}

}  // namespace lfsim::test
