/*
 * Keeps a design as an unchanging snapshot of its text, parsed design and physical model, and
 * answers lookups, edits and responses from it. Both ways of making a handle end in read, which
 * builds a whole snapshot or throws. A change edits the text of the current snapshot and sends it
 * through read again, and the new pointer is swapped in after that has succeeded. The mutex guards
 * just the copy or swap of the pointer, so a long solve holds no lock and goes on with the
 * snapshot it started from.
 */
#include "design_handle.hpp"

#include <cmath>

#include "design/design_inputs.hpp"
#include "io/number_format.hpp"
#include "optimise/design_values.hpp"
#include "response/response_files.hpp"
#include "run/run_files.hpp"

namespace lfsim::python {

void check(const Status& st) {
    if (!st.ok()) throw LibraryError(st.failure());
}

DesignHandle DesignHandle::load(const std::string& path) {
    // The reader of the command line: the same messages for a file that is missing, is a folder
    // or is too large, and the path named as given.
    RunFiles files;
    // The designs parsed here are dropped: the call is made for its faults, of which the first is
    // thrown. The text is then read by itself, since a handle is built from text.
    std::vector<DesignCase> designs;
    const std::vector<Failure> faults = load_designs(files, {path}, designs);
    if (!faults.empty()) throw LibraryError(faults.front());
    std::string text;
    check(files.read_input(path, text));
    return DesignHandle(read(std::move(text), path));
}

DesignHandle DesignHandle::from_toml(const std::string& text, const std::string& name) {
    return DesignHandle(read(text, name));
}

std::shared_ptr<const DesignState> DesignHandle::read(std::string text, std::string name) {
    auto s = std::make_shared<DesignState>();
    // The text and the name are moved into the state after the parse has used them, and the model
    // needs the parsed design, so the order of these steps matters.
    check(read_design(text, name, s->design));
    s->model = network_model(s->design);
    s->text = std::move(text);
    s->name = std::move(name);
    return s;
}

DesignCase design_case(const DesignState& s) {
    DesignCase c;
    c.position = 1;
    c.path = s.name;
    c.label = design_label(s.name);
    c.design = s.design;
    c.model = s.model;
    return c;
}

// The other handle's pointer is fetched before this mutex is taken, so two locks are never held
// together: a = b beside b = a cannot deadlock, and a = a does not lock one mutex twice.
DesignHandle& DesignHandle::operator=(const DesignHandle& other) {
    std::shared_ptr<const DesignState> s = other.state();
    std::lock_guard<std::mutex> hold(mutex_);
    state_ = std::move(s);
    return *this;
}

// Gives a shared pointer by value, so the caller's snapshot stays alive after a later set or
// assignment has replaced it in the handle.
std::shared_ptr<const DesignState> DesignHandle::state() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return state_;
}

std::vector<std::string> DesignHandle::names() const {
    const Design& d = state()->design;
    std::vector<std::string> names;
    for (const DesignChamber& c : d.chambers) names.push_back(c.name + ".volume");
    for (const DesignDuct& duct : d.ducts) {
        // A slot gives no area and a duct with a physical_length gives no length, so a slot with a
        // physical_length adds no name at all.
        if (duct.shape != DuctShape::slot) names.push_back(duct.name + ".area");
        if (!duct.physical_length) names.push_back(duct.name + ".length");
    }
    for (const DesignRadiator& r : d.radiators) {
        names.push_back(r.name + ".area");
        names.push_back(r.name + ".mass");
    }
    return names;
}

std::string value_name_fault(const Design& design, const std::string& value, const std::string& file) {
    return design_value_fault(design, value, file);
}

namespace {

// The value's slot in a copy of the design, or the failure of its name.
double* value_slot(const DesignState& s, Design& copy, const std::string& value) {
    // The name is checked before it is taken apart, which is why the result of the parse below can
    // be ignored.
    if (const std::string fault = value_name_fault(s.design, value, s.name); !fault.empty())
        throw LibraryError({s.name, fault});
    std::string name, key, unused;
    (void)parse_design_value(value, name, key);
    // The pointer leads into copy, so the caller must keep copy alive for as long as it uses the
    // slot.
    return design_value(copy, name, key, unused);
}

}  // namespace

double DesignHandle::get(const std::string& name) const {
    const std::shared_ptr<const DesignState> s = state();
    // The snapshot is const and value_slot needs a design it can point into for writing, hence a
    // copy even for a read.
    Design copy = s->design;
    return *value_slot(*s, copy, name);
}

// value_slot is called for its throw alone, so that an unknown name is refused before the text is
// edited. The edit and the new read work on local values without the lock; if either throws, the
// swap at the end is not reached.
void DesignHandle::set(const std::string& value, double v) {
    const std::shared_ptr<const DesignState> s = state();
    Design copy = s->design;
    (void)value_slot(*s, copy, value);
    std::string name, key, edited;
    (void)parse_design_value(value, name, key);
    check(edit_design_text(s->text, s->name, {{name, key, v}}, edited));
    std::shared_ptr<const DesignState> next = read(std::move(edited), s->name);
    std::lock_guard<std::mutex> hold(mutex_);
    state_ = std::move(next);
}

DesignResponse DesignHandle::respond(const std::vector<double>& frequencies) const {
    const std::shared_ptr<const DesignState> s = state();
    const Design& design = s->design;
    if (design.no_voice_coil) throw LibraryError(*design.no_voice_coil);
    const PhysicalModel& model = s->model.physical;
    const Drive& drive = design.drive;
    const DriverParameters driver = driver_parameters(model.driver, model.air, drive);
    DesignResponse r;
    r.points = finite_response(model, driver, drive, frequencies);
    // Tested before the summary, so that no figures are drawn from points that cannot be used.
    if (const std::string why = unusable_response(r.points); !why.empty()) throw LibraryError({s->name, why});
    r.summary = summarize(r.points, model, driver, drive);
    // limit_warnings takes a ResponseCase, so one is filled with the file's name and the summary.
    ResponseCase c;
    c.file = s->name;
    c.summary = r.summary;
    r.warnings = limit_warnings(c, drive);
    return r;
}

void check_frequencies(const std::vector<double>& f, const std::string& name) {
    if (f.empty()) throw LibraryError({name, "no frequencies to solve at; give at least one, for example [50.0]"});
    for (size_t i = 0; i < f.size(); ++i) {
        // Written as a negated comparison so that NaN, which fails every comparison, is refused
        // too. The index in the message counts from 0.
        if (!(f[i] > 0) || !std::isfinite(f[i]))
            throw LibraryError({name, "frequency " + std::to_string(i) + " is " + significant_text(f[i], 6) +
                                          ": every frequency must be a finite number of Hz above 0"});
        // Equal neighbours are refused as well: 20, 50, 50 fails at index 2.
        if (i > 0 && !(f[i] > f[i - 1]))
            throw LibraryError({name, "the frequencies must rise: " + significant_text(f[i], 6) + " Hz follows " +
                                          significant_text(f[i - 1], 6) + " Hz"});
    }
}

}  // namespace lfsim::python
