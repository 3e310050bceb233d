#include "plot/run_tables.hpp"

#include <cmath>
#include <deque>

namespace lfsim::plot {

namespace {

// "case3", or the file name of a design ("vented.toml") that steady labels its rows with.
bool is_case_label(std::string_view field) {
    const std::string_view design = ".toml";
    if (field.size() > design.size() && field.substr(field.size() - design.size()) == design) return true;
    if (field.size() < 5 || field.substr(0, 4) != "case") return false;
    double label = 0;
    return parse_number(field.substr(4), label) && label == std::floor(label);
}

std::string quoted(std::string_view field) {
    constexpr size_t shown = 40;
    return "'" + std::string(field.substr(0, shown)) + (field.size() > shown ? "...'" : "'");
}

Status read_numbers(const CsvStream& in, size_t from, std::vector<double>& values) {
    const auto& fields = in.fields();
    values.resize(fields.size() - from);
    for (size_t i = from; i < fields.size(); ++i)
        if (!parse_number(fields[i], values[i - from]))
            return in.failure("field " + std::to_string(i + 1) + ": " + quoted(fields[i]) + " is not a number");
    return {};
}

}  // namespace

Status read_case_table(CsvStream& in, std::vector<Curve>& cases) {
    cases.clear();
    if (!in.next()) return in.status();
    if (in.fields().empty() || in.fields()[0] != "FREQUENCY")
        return in.failure("the head row does not start with FREQUENCY");
    std::vector<double> frequencies;
    LFSIM_TRY(read_numbers(in, 1, frequencies));

    std::vector<double> levels;
    while (in.next()) {
        const auto& fields = in.fields();
        size_t labels = 0;
        while (labels < fields.size() && is_case_label(fields[labels])) ++labels;
        if (labels == 0) {
            if (fields.size() == 1 && fields[0].empty()) continue;  // a blank line
            return in.failure("expected a case label, found " + quoted(fields[0]));
        }
        if (labels == fields.size()) continue;  // cases that were not run as a sequence
        LFSIM_TRY(read_numbers(in, labels, levels));
        if (levels.size() > frequencies.size())
            return in.failure(std::to_string(levels.size()) + " levels for " + std::to_string(frequencies.size()) +
                              " frequencies");
        // A row cut short by a failed analysis still holds the levels up to that frequency.
        Curve c;
        c.label = std::string(fields[labels - 1]);
        c.x.assign(frequencies.begin(), frequencies.begin() + static_cast<long>(levels.size()));
        c.y = levels;
        cases.push_back(std::move(c));
    }
    return in.status();
}

Status read_spectrum(CsvStream& in, Spectrum& spectrum) {
    spectrum = {};
    if (!in.next()) return in.status();
    if (in.fields().size() < 3 || in.fields()[0] != "frequency[Hz]" || in.fields()[1] != "SPL" ||
        in.fields()[2] != "phase")
        return in.failure("the head line is not frequency[Hz],SPL,phase,...");
    std::vector<double> row;
    while (in.next()) {
        LFSIM_TRY(read_numbers(in, 0, row));
        if (row.size() != 6) return in.failure("expected 6 values, found " + std::to_string(row.size()));
        spectrum.level.x.push_back(row[0]);
        spectrum.level.y.push_back(row[1]);
        spectrum.phase.x.push_back(row[0]);
        spectrum.phase.y.push_back(row[2]);
    }
    return in.status();
}

Status read_history_window(CsvStream& in, double window, HistoryWindow& history) {
    history = {};
    if (!in.next()) return in.status();
    const auto& head = in.fields();
    if (head.size() < 2 || head[0] != "time[s]" || head[1] != "force[N]")
        return in.failure("the head line does not start with time[s],force[N]");
    for (size_t i = 2; i < head.size(); ++i) {
        std::string_view name = head[i];
        if (name.size() < 4 || name[1] != '[' || name.back() != ']' || (name[0] != 'x' && name[0] != 'v')) break;
        Curve c;
        c.label = std::string(name);
        history.masses.push_back(std::move(c));
    }
    const size_t columns = 2 + history.masses.size();
    if (history.masses.empty()) return in.failure("the head line names no mass column");

    // The rows of the window so far; older ones drop out as later ones arrive.
    std::deque<std::vector<double>> kept;
    std::vector<double> row;
    double previous_time = -INFINITY;
    while (in.next()) {
        LFSIM_TRY(read_numbers(in, 0, row));
        if (row.size() != columns)
            return in.failure("expected " + std::to_string(columns) + " values (time, force and " +
                              std::to_string(history.masses.size()) + " masses), found " + std::to_string(row.size()));
        if (!(row[0] >= previous_time)) return in.failure("the time goes back");
        previous_time = row[0];
        ++history.rows_read;
        while (!kept.empty() && kept.front()[0] < row[0] - window) kept.pop_front();
        kept.push_back(row);
    }
    LFSIM_TRY(in.status());
    if (kept.empty()) return {};
    history.first_time = kept.front()[0];
    history.last_time = kept.back()[0];
    for (size_t m = 0; m < history.masses.size(); ++m) {
        Curve& c = history.masses[m];
        c.x.reserve(kept.size());
        c.y.reserve(kept.size());
        for (const auto& r : kept) {
            c.x.push_back(r[0]);
            c.y.push_back(r[2 + m]);
        }
    }
    return {};
}

std::string mass_role(int i, int count) {
    if (i == 0) return "driver";
    if (count % 2 == 0 || i >= count) return "mass " + std::to_string(i);
    int n = (count - 1) / 2;
    if (i <= n) return "duct, main to sub " + std::to_string(i);
    return "duct, sub " + std::to_string(i - n) + " to outside";
}

}  // namespace lfsim::plot
