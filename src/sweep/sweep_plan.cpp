#include "sweep/sweep_plan.hpp"

#include <cmath>

#include "cli/command_line.hpp"
#include "io/number_format.hpp"
#include "optimise/design_values.hpp"
#include "response/frequency_response.hpp"
#include "run/helper_files.hpp"

namespace lfsim {

namespace {

std::string line_at(int line) { return "line " + std::to_string(line) + ": "; }

// FNV-1a, 64 bits: the same bytes give the same identity on every machine.
std::uint64_t fnv1a(std::uint64_t h, const std::string& text) {
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

// The table of the design file that holds the element, and the element's title in messages.
const TomlField* design_field(const Design& d, const std::string& element, const std::string& key,
                              std::string& title) {
    std::string_view table;
    for (const DesignChamber& c : d.chambers)
        if (table.empty() && c.name == element) table = "chamber";
    for (const DesignDuct& c : d.ducts)
        if (table.empty() && c.name == element) table = "duct";
    for (const DesignRadiator& c : d.radiators)
        if (table.empty() && c.name == element) table = "radiator";
    title = "[[" + std::string(table) + "]] \"" + element + "\" " + key;
    for (const TomlTable& t : design_file_layout().tables)
        if (t.key == table)
            for (const TomlField& f : t.fields)
                if (f.key == key) return &f;
    return nullptr;
}

// The range of a [[vary]] in steps, both ends exact.
std::vector<double> range_values(const SweepValueSpec& v) {
    std::vector<double> out(static_cast<size_t>(v.steps));
    const double last = v.steps - 1;
    for (int i = 0; i < v.steps; ++i) {
        const double t = i / last;
        out[static_cast<size_t>(i)] =
            v.spacing == SweepSpacing::log ? v.from * std::pow(v.to / v.from, t) : v.from + (v.to - v.from) * t;
    }
    out.back() = v.to;
    return out;
}

// splitmix64: a seeded stream of 64-bit numbers, the same on every machine.
std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

unsigned prime(size_t d) {
    unsigned p = 1;
    for (size_t found = 0; found <= d;) {
        ++p;
        bool is_prime = true;
        for (unsigned q = 2; q * q <= p && is_prime; ++q) is_prime = p % q != 0;
        if (is_prime) ++found;
    }
    return p;
}

}  // namespace

Status load_sweep_plan(FileSystem& files, const std::string& sweep_path, SweepPlan& plan, std::string& folder) {
    // A sweep of many designs is still a short file: the inputs are read whole up to 16 MiB.
    constexpr std::uint64_t most_bytes = std::uint64_t{1} << 24;
    std::string sweep_text, design_text;
    SweepSettings settings;
    LFSIM_TRY(files.read(sweep_path, sweep_path, sweep_text, most_bytes));
    LFSIM_TRY(read_sweep(sweep_text, sweep_path, settings));
    folder = folder_of(sweep_path);
    const std::string design_path = path_in(folder, settings.design);
    if (Status st = files.read(design_path, design_path, design_text, most_bytes); !st.ok()) {
        Failure f = st.failure();
        f.what += " (named by design on line " + std::to_string(settings.design_line) + " of " + sweep_path +
                  ", relative to its folder)";
        return f;
    }
    return make_sweep_plan(settings, sweep_path, sweep_text, design_path, design_text, plan);
}

double radical_inverse(std::uint64_t k, unsigned base) {
    double value = 0, scale = 1.0 / base;
    for (; k > 0; k /= base, scale /= base) value += scale * static_cast<double>(k % base);
    return value;
}

double halton_coordinate(long long j, size_t d, int seed) {
    double u = radical_inverse(static_cast<std::uint64_t>(j) + 1, prime(d));
    if (seed == 0) return u;
    std::uint64_t state = static_cast<std::uint64_t>(seed);
    std::uint64_t bits = 0;
    for (size_t i = 0; i <= d; ++i) bits = splitmix64(state);
    u += static_cast<double>(bits >> 11) * 0x1.0p-53;
    return u >= 1 ? u - 1 : u;
}

std::vector<double> SweepPlan::point(long long k) const {
    std::vector<double> v(axes.size());
    const long long s = k % samples;
    long long rest = k / samples;
    for (size_t i = axes.size(); i-- > 0;) {
        const SweepAxis& a = axes[i];
        if (a.sampled()) continue;
        const long long n = static_cast<long long>(a.values.size());
        v[i] = a.values[static_cast<size_t>(rest % n)];
        rest /= n;
    }
    size_t d = 0;
    for (size_t i = 0; i < axes.size(); ++i) {
        const SweepAxis& a = axes[i];
        if (!a.sampled()) continue;
        const double u = halton_coordinate(s, d++, seed);
        v[i] = a.spacing == SweepSpacing::log ? a.from * std::pow(a.to / a.from, u) : a.from + (a.to - a.from) * u;
    }
    return v;
}

Status make_sweep_plan(const SweepSettings& settings, const std::string& sweep_name, const std::string& sweep_text,
                       const std::string& design_name, const std::string& design_text, SweepPlan& plan) {
    SweepPlan p;
    p.name = settings.name.empty() ? sweep_name_of(sweep_name) : settings.name;
    p.design_name = design_name;
    p.design_text = design_text;
    LFSIM_TRY(read_design(design_text, design_name, p.design));
    if (p.design.no_voice_coil) return *p.design.no_voice_coil;
    p.count = 1;
    for (const SweepValueSpec& v : settings.vary) {
        SweepAxis a;
        a.value = v.value;
        const std::string at = line_at(v.line);
        if (const std::string fault = design_value_fault(p.design, v.value, design_name); !fault.empty())
            return Status::fail(sweep_name, at + "[[vary]] " + fault);
        (void)parse_design_value(v.value, a.element, a.key);
        a.unit = design_value_unit(a.key);
        a.spacing = v.spacing;
        if (v.listed()) a.values = v.values;
        else if (!v.sampled()) a.values = range_values(v);
        a.from = v.from;
        a.to = v.to;
        // Every value the design takes must be one its file accepts: a sampled range lies between
        // its ends, so they stand for it.
        std::string title;
        const TomlField* field = design_field(p.design, a.element, a.key, title);
        const std::vector<double> ends{v.from, v.to};
        for (double x : a.sampled() ? ends : a.values)
            if (field && !number_fits(*field, x))
                return Status::fail(sweep_name, at + "[[vary]] value '" + v.value + "' takes a value that " + design_name +
                                    " would refuse: " + must_be(*field, title, shortest_text(x)) +
                                    "; keep its values within that");
        if (!a.sampled()) {
            const long long n = static_cast<long long>(a.values.size());
            if (p.count > max_sweep_points / n)
                return Status::fail(sweep_name, at + "the sweep holds more than " + std::to_string(max_sweep_points) +
                                    " designs; give fewer values or steps, or sweep in parts");
            p.count *= n;
        }
        p.axes.push_back(std::move(a));
    }
    if (settings.sample_points > 0) {
        p.samples = settings.sample_points;
        p.seed = settings.seed;
        if (p.count > max_sweep_points / p.samples)
            return Status::fail(sweep_name, line_at(settings.sample_line) + "the sweep holds more than " +
                                std::to_string(max_sweep_points) +
                                " designs; give fewer points, values or steps, or sweep in parts");
        p.count *= p.samples;
    }
    if (std::log2(settings.to_hz / settings.from_hz) * settings.per_octave >= max_response_points)
        return Status::fail(sweep_name, "[response] from " + shortest_text(settings.from_hz) + " to " +
                                            shortest_text(settings.to_hz) + " Hz at " +
                                            std::to_string(settings.per_octave) + " per octave holds more than " +
                                            std::to_string(max_response_points) + " frequencies; narrow it");
    p.frequencies = response_frequencies(settings.from_hz, settings.to_hz, settings.per_octave);
    std::uint64_t h = 14695981039346656037ULL;
    h = fnv1a(h, sweep_text);
    h = fnv1a(h, std::string(1, '\0'));
    p.identity = fnv1a(h, design_text);
    plan = std::move(p);
    return {};
}

}  // namespace lfsim
