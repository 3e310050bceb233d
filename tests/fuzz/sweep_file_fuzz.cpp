// A sweep file: any text either gives a plan on a fixed vented design, or an error naming the
// sweep file (or the design, for what it would refuse). A plan's designs number from 1 to the
// most a sweep holds, their values lie within each [[vary]]'s list or range, and the first and
// last rows have every column of the header, with figures or a reason.
#include <algorithm>
#include <cmath>

#include "fuzz_support.hpp"
#include "sweep/sweep_file.hpp"
#include "sweep/sweep_plan.hpp"
#include "sweep/sweep_rows.hpp"

using namespace lfsim;

namespace {

constexpr const char* vented_design =
    "[driver]\nmass = 25.0\nradius = 8.3\nfs = 32.0\nqms = 5.0\nre = 6.0\nbl = 9.5\nxmax = 6.0\nback = \"box\"\n"
    "front = \"outside\"\n[[chamber]]\nname = \"box\"\nvolume = 35.0\n[[duct]]\nname = \"port\"\nfrom = \"box\"\n"
    "to = \"outside\"\narea = 40.0\nlength = 220.0\n";
// Rows cost a solve per frequency: plans of more are checked but not solved.
constexpr size_t most_frequencies = 4000;

// Fields of a CSV line, quoted fields taken whole.
size_t fields(const std::string& line) {
    size_t n = 1;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) ++n;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SweepSettings settings;
    Status read = read_sweep(text, "sweep.toml", settings);
    if (!read.ok()) {
        fuzz::check_failure_of(read, "sweep.toml");
        return 0;
    }
    fuzz::check(!settings.vary.empty(), "no value varies, and no error");
    SweepPlan plan;
    Status made = make_sweep_plan(settings, "sweep.toml", text, "vented.toml", vented_design, plan);
    if (!made.ok()) {
        fuzz::check(!made.failure().what.empty(), "an empty failure");
        return 0;
    }
    fuzz::check(plan.count >= 1 && plan.count <= max_sweep_points, "a count of designs out of range");
    fuzz::check(plan.axes.size() == settings.vary.size(), "a value lost on the way");
    for (long long k : {0LL, plan.count / 2, plan.count - 1}) {
        const std::vector<double> v = plan.point(k);
        for (size_t i = 0; i < v.size(); ++i) {
            const SweepAxis& a = plan.axes[i];
            const bool within = a.sampled() ? v[i] >= std::min(a.from, a.to) * (1 - 1e-12) &&
                                                  v[i] <= std::max(a.from, a.to) * (1 + 1e-12)
                                            : std::find(a.values.begin(), a.values.end(), v[i]) != a.values.end();
            fuzz::check(std::isfinite(v[i]) && within, "a value outside its list or range");
        }
    }
    if (plan.frequencies.size() > most_frequencies) return 0;
    const size_t columns = fields(sweep_header(plan));
    for (long long k : {0LL, plan.count - 1}) {
        const SweepRow row = evaluate_sweep_point(plan, k);
        fuzz::check(row.summary.has_value() != !row.error.empty(), "a row with both figures and a reason, or neither");
        std::string line;
        append_sweep_row(line, row);
        fuzz::check(line.back() == '\n' && std::count(line.begin(), line.end(), '\n') == 1, "a row of more lines", line);
        fuzz::check(fields(line) == columns, "a row without every column of the header", line);
    }
    return 0;
}
