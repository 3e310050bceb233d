#include "optimise/optimise_problem.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cli/command_line.hpp"
#include "app/run.hpp"
#include "design/design_inputs.hpp"
#include "design/network_model.hpp"
#include "optimise/design_values.hpp"
#include "run/helper_files.hpp"
#include "optimise/target_curve.hpp"
#include "io/number_format.hpp"

namespace lfsim {

namespace {

std::string g4(double v) { return significant_text(v, 4); }
std::string line_at(int line) { return "line " + std::to_string(line) + ": "; }

}  // namespace

std::vector<double> limit_band(double from, double to) {
    const ResponseRange range;
    std::vector<double> f{from};
    // The grid of response, continued above its default 400 Hz when the band reaches beyond.
    for (int k = 0;; ++k) {
        const double v = range.from_hz * std::pow(2.0, k / static_cast<double>(range.per_octave));
        if (v >= to) break;
        if (v > from) f.push_back(v);
    }
    f.push_back(to);
    return f;
}

// The band from..to at per_octave, ending on `to` itself.
std::vector<double> band(double from, double to, int per_octave) {
    std::vector<double> f = response_frequencies(from, to, per_octave);
    if (f.back() < to * (1 - 1e-9)) f.push_back(to);
    return f;
}

namespace {

// The case of cases.txt that optimise.toml names, with the folder's drive.toml.
Status prepare_case(Run& run, const OptimiseSettings& settings, OptimiseProblem& p, std::vector<CaseRecord>& records,
                    size_t& which) {
    LFSIM_TRY(open_inputs(run));
    std::string text;
    LFSIM_TRY(read_folder_input(run, drive_file_name, text,
                                "; lfsim optimise drives the design with the voice coil of drive.toml, beside the "
                                "other inputs (see examples/drive.toml)"));
    LFSIM_TRY(read_drive(text, drive_file_name, p.drive));
    LFSIM_TRY(read_case_records(run, p.parameters, records));
    which = records.size();
    std::string labels;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].label == settings.case_label && which == records.size()) which = i;
        labels += (i == 0 ? "" : ", ") + std::to_string(records[i].label);
    }
    if (which == records.size())
        return Status::fail(optimise_file_name, line_at(settings.design_line) + "[design] case " +
                                                    std::to_string(settings.case_label) + " is not a case of cases.txt (" +
                                                    (labels.empty() ? "which holds none" : "its labels are " + labels) +
                                                    "); give one of its labels");
    p.record = records[which];
    for (const VariedValue& v : settings.vary) {
        ValueSlot slot;
        slot.name = v.value;
        if (!parse_record_value(v.value, slot.kind, slot.index) || !p.record.value(slot.kind, slot.index))
            return Status::fail(optimise_file_name, line_at(v.line) + "[[vary]] value '" + v.value +
                                                        "' is not a value of case " + std::to_string(p.record.label) +
                                                        " (n = " + std::to_string(p.record.n) + ": " +
                                                        p.record.value_names() + ")");
        p.slots.push_back(slot);
    }
    PhysicalModel model;
    LFSIM_TRY(case_record_model(p.parameters, p.record, model));
    p.driver = driver_parameters(model.driver, model.air, p.drive);
    return {};
}

// The design file that optimise.toml names, with its own voice coil and drive.
Status prepare_design(Run& run, const OptimiseSettings& settings, OptimiseProblem& p) {
    LFSIM_TRY(read_folder_input(run, settings.design_file, p.design_text,
                                " (named by [design] file on line " + std::to_string(settings.design_line) + " of " +
                                    optimise_file_name + ")"));
    std::vector<DesignCase> designs;
    std::vector<Failure> failures = load_designs(run, {settings.design_file}, designs);
    if (!failures.empty()) return failures.front();
    const DesignCase& d = designs.front();
    if (d.design.no_voice_coil) return *d.design.no_voice_coil;
    p.design = d.design;
    p.design_path = settings.design_file;
    p.drive = d.design.drive;
    for (const VariedValue& v : settings.vary) {
        ValueSlot slot;
        slot.name = v.value;
        if (const std::string fault = design_value_fault(*p.design, v.value, settings.design_file); !fault.empty())
            return Status::fail(optimise_file_name, line_at(v.line) + "[[vary]] " + fault);
        (void)parse_design_value(v.value, slot.element, slot.key);
        p.slots.push_back(slot);
    }
    p.driver = driver_parameters(d.model.physical.driver, d.model.physical.air, p.drive);
    return {};
}

}  // namespace

const char* ValueSlot::unit() const {
    if (!key.empty()) return design_value_unit(key);
    return kind == 'V' ? "L" : kind == 'A' ? "cm²" : "mm";
}

Status prepare_optimise(Run& run, const OptimiseSettings& settings, OptimiseProblem& p, std::vector<CaseRecord>& records,
                        size_t& which) {
    if (settings.design_file.empty()) LFSIM_TRY(prepare_case(run, settings, p, records, which));
    else LFSIM_TRY(prepare_design(run, settings, p));
    for (const VariedValue& v : settings.vary) {
        p.lo.push_back(v.min);
        p.hi.push_back(v.max);
    }
    std::string text;
    const OptimiseTarget& tg = settings.target;
    double from = tg.from.value_or(0), to = tg.to.value_or(0);
    if (tg.kind == TargetKind::curve) {
        FrdCurve curve;
        LFSIM_TRY(read_folder_input(run, tg.file, text,
                                   " (named by [target] file on line " + std::to_string(tg.line) + " of " +
                                       optimise_file_name + ")"));
        LFSIM_TRY(read_frd(text, tg.file, curve));
        const double first = curve.frequency.front(), last = curve.frequency.back();
        if (!tg.from) from = first;
        if (!tg.to) to = last;
        if (from < lowest_band_hz || to > highest_band_hz)
            return Status::fail(optimise_file_name, line_at(tg.line) + "[target] the band " + g4(from) + " to " +
                                                        g4(to) + " Hz of " + tg.file + " reaches beyond " +
                                                        shortest_text(lowest_band_hz) + " to " + shortest_text(highest_band_hz) +
                                                        " Hz; give from and to within it");
        if (from < first || to > last)
            return Status::fail(optimise_file_name, line_at(tg.line) + "[target] from " + g4(from) + " to " + g4(to) +
                                                        " Hz reaches beyond " + tg.file + ", which spans " + g4(first) +
                                                        " to " + g4(last) + " Hz; keep the band within it");
        if (tg.per_octave) {
            p.frequencies = band(from, to, *tg.per_octave);
            for (double f : p.frequencies) p.target.push_back(curve_level(curve, f));
        } else {
            // The curve's own points: what it says, with nothing interpolated between them.
            for (size_t i = 0; i < curve.frequency.size(); ++i)
                if (curve.frequency[i] >= from && curve.frequency[i] <= to) {
                    p.frequencies.push_back(curve.frequency[i]);
                    p.target.push_back(curve.level[i]);
                }
        }
    } else {
        p.frequencies = band(from, to, tg.per_octave.value_or(12));
    }
    if (p.frequencies.size() < 2)
        return Status::fail(optimise_file_name, line_at(tg.line) + "[target] the band " + g4(from) + " to " + g4(to) +
                                                    " Hz holds " + std::to_string(p.frequencies.size()) +
                                                    " frequency" +
                                                    (tg.kind == TargetKind::curve && !tg.per_octave
                                                         ? " of " + tg.file
                                                         : " at " + std::to_string(tg.per_octave.value_or(12)) + " per octave") +
                                                    "; widen it or raise per_octave");
    const ResponseRange range;
    p.limit_frequencies = limit_band(std::min(p.frequencies.front(), range.from_hz), std::max(p.frequencies.back(), range.to_hz));
    for (double f : {p.frequencies.front(), p.frequencies.back()})
        if (!std::binary_search(p.limit_frequencies.begin(), p.limit_frequencies.end(), f))
            p.limit_frequencies.insert(std::upper_bound(p.limit_frequencies.begin(), p.limit_frequencies.end(), f), f);
    p.guard_db = tg.guard_db;
    for (const ValueSlot& s : p.slots) {
        size_t d = 0;
        if (p.design) {
            while (d < p.design->ducts.size() && p.design->ducts[d].name != s.element) ++d;
            if (d == p.design->ducts.size()) continue;
        } else if (s.kind == 'A' || s.kind == 'L') {
            d = static_cast<size_t>(s.index - 1);
        } else {
            continue;
        }
        if (std::find(p.varied_ducts.begin(), p.varied_ducts.end(), d) == p.varied_ducts.end()) p.varied_ducts.push_back(d);
    }
    std::sort(p.varied_ducts.begin(), p.varied_ducts.end());
    if (settings.xmax) p.xmax = *settings.xmax * 1e-3;
    else p.xmax = p.drive.xmax;
    p.duct_speed = settings.duct_speed;
    return {};
}


CaseRecord OptimiseProblem::with(const std::vector<double>& values) const {
    CaseRecord c = record;
    for (size_t i = 0; i < slots.size(); ++i) *c.value(slots[i].kind, slots[i].index) = values[i];
    return c;
}

Design OptimiseProblem::design_with(const std::vector<double>& values) const {
    Design d = *design;
    std::string unused;
    for (size_t i = 0; i < slots.size(); ++i) *design_value(d, slots[i].element, slots[i].key, unused) = values[i];
    return d;
}

double OptimiseProblem::start_value(size_t slot) const {
    const ValueSlot& s = slots[slot];
    std::string unused;
    if (design) {
        Design d = *design;
        return *design_value(d, s.element, s.key, unused);
    }
    CaseRecord c = record;
    return *c.value(s.kind, s.index);
}

std::vector<DuctSize> OptimiseProblem::duct_sizes(const std::vector<double>& values) const {
    std::vector<DuctSize> sizes;
    if (design) {
        const Design d = design_with(values);
        for (size_t i : varied_ducts) sizes.push_back({d.ducts[i].name, d.ducts[i].length, end_correction_mm(d.ducts[i])});
    } else {
        const CaseRecord c = with(values);
        for (size_t i : varied_ducts) sizes.push_back({"duct" + std::to_string(i + 1), c.L[i], flanged_end_correction_mm(c.A[i])});
    }
    return sizes;
}

bool OptimiseProblem::model_with(const std::vector<double>& values, PhysicalModel& model) const {
    if (design) {
        // The design's network checks passed once; values within positive bounds keep them.
        model = network_model(design_with(values)).physical;
        return true;
    }
    return case_record_model(parameters, with(values), model).ok();
}

namespace {

// The response of the record with these values on the target's band and on the limits'
// frequencies; false when it has no model.
bool band_response(const OptimiseProblem& p, const std::vector<double>& values, PhysicalModel& model,
                   std::vector<ResponsePoint>& points, std::vector<ResponsePoint>& limit_points, bool always) {
    if (!p.model_with(values, model)) return false;
    points = frequency_response(model, p.driver, p.drive, p.frequencies);
    // A closed box with no xmax and no guard has no limit for the search to check.
    if (always || p.xmax || p.guard_db || !model.ducts.empty()) limit_points = frequency_response(model, p.driver, p.drive, p.limit_frequencies);
    return true;
}

// The band's level: the mean of the SPL over the band's points, in increasing order.
double band_level(const std::vector<ResponsePoint>& points) {
    double sum = 0;
    for (const ResponsePoint& pt : points) sum += pt.spl_db;
    return sum / static_cast<double>(points.size());
}

bool outside_band(const OptimiseProblem& p, double f) { return f < p.frequencies.front() || f > p.frequencies.back(); }

double objective_of(const OptimiseProblem& p, const std::vector<ResponsePoint>& points) {
    std::vector<double> spl;
    for (const ResponsePoint& pt : points) spl.push_back(pt.spl_db);
    return p.target.empty() ? rms_from_mean(spl) : rms_from(spl, p.target);
}

}  // namespace

BandPeaks band_peaks(const OptimiseProblem& p, const std::vector<double>& values) {
    BandPeaks b;
    PhysicalModel model;
    std::vector<ResponsePoint> points, limit_points;
    if (!band_response(p, values, model, points, limit_points, true)) return b;
    for (const ResponsePoint& pt : limit_points) {
        b.excursion_mm = std::max(b.excursion_mm, pt.excursion_mm);
        for (size_t d = 0; d < pt.duct_velocity.size(); ++d)
            if (pt.duct_velocity[d] > b.duct_speed) {
                b.duct_speed = pt.duct_velocity[d];
                b.duct = model.ducts[d].name;
            }
    }
    if (p.guard_db) {
        const double level = band_level(points);
        b.guard_rise_db = -std::numeric_limits<double>::infinity();
        for (const ResponsePoint& pt : limit_points)
            if (outside_band(p, pt.frequency) && pt.spl_db - level > b.guard_rise_db) {
                b.guard_rise_db = pt.spl_db - level;
                b.guard_at_hz = pt.frequency;
            }
    }
    bool first = true;
    for (const DuctSize& d : p.duct_sizes(values))
        if (first || physical_length_mm(d) < b.shortest_mm) {
            b.shortest_mm = physical_length_mm(d);
            b.short_duct = d.name;
            first = false;
        }
    b.objective = objective_of(p, points);
    b.valid = std::isfinite(b.objective) && std::isfinite(b.excursion_mm) && std::isfinite(b.duct_speed);
    return b;
}

Evaluation OptimiseProblem::evaluate(const std::vector<double>& values) const {
    Evaluation e;
    PhysicalModel model;
    std::vector<ResponsePoint> points, limit_points;
    if (!band_response(*this, values, model, points, limit_points, false)) return e;
    e.objective = objective_of(*this, points);
    e.valid = std::isfinite(e.objective);
    const double level = guard_db ? band_level(points) : 0;
    for (const ResponsePoint& pt : limit_points) {
        if (xmax) e.limits.push_back(limit_excess(pt.excursion_mm * 1e-3, *xmax));
        for (double v : pt.duct_velocity) e.limits.push_back(limit_excess(v, duct_speed));
        // The guard as a pressure ratio, smooth in the values: 1 % over is 0.086 dB.
        if (guard_db && outside_band(*this, pt.frequency))
            e.limits.push_back(std::pow(10.0, (pt.spl_db - level - *guard_db) / 20) - 1);
    }
    for (const DuctSize& d : duct_sizes(values)) e.limits.push_back(limit_excess(d.end_correction_mm, d.length_mm));
    for (double g : e.limits) e.valid = e.valid && std::isfinite(g);
    return e;
}

}  // namespace lfsim
