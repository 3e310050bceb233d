#include "design/design_file.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "design/design_duct.hpp"
#include "input/drive_file.hpp"
#include "input/toml_reader.hpp"
#include "io/nearest_name.hpp"

namespace lfsim {

namespace {

constexpr Choice polarities[] = {{"normal", "a positive voltage moves the cone toward its front"},
                                 {"reversed", "its coil's terminals swapped: a positive voltage moves it toward its back"}};
constexpr TomlField driver_own[] = {
    {.key = "name", .kind = FieldKind::name, .meaning = "the driver's name", .example = "name = \"woofer\"",
     .fallback = "\"driver\", or \"driver1\", \"driver2\", ... for several"},
    {.key = "mass", .meaning = "the moving mass Mms, air load included", .unit = "g", .example = "mass = 20.0",
     .required = true, .bound = Bound::within, .low = 0.01, .high = 1e5},
    {.key = "radius", .meaning = "the radius of the cone's radiating area", .unit = "cm", .example = "radius = 8.0",
     .required = true, .bound = Bound::within, .low = 0.1, .high = 500},
    {.key = "fs", .meaning = "the resonance in free air", .unit = "Hz", .example = "fs = 40.0", .required = true, .bound = Bound::zero_or_within, .low = 0.1, .high = 1e4},
    {.key = "qms", .meaning = "the mechanical Q", .example = "qms = 5.0", .required = true, .bound = Bound::within, .low = 0.01, .high = 1e15},
    {.key = "back", .kind = FieldKind::text, .meaning = "the chamber the back of the cone works into, or \"outside\"",
     .example = "back = \"box\"", .required = true, .rule = "a chamber's name or \"outside\""},
    {.key = "front", .kind = FieldKind::text, .meaning = "the chamber the front of the cone works into, or \"outside\"",
     .example = "front = \"outside\"", .required = true, .rule = "a chamber's name or \"outside\""},
    {.key = "polarity", .kind = FieldKind::choice, .meaning = "how its coil is connected",
     .example = "polarity = \"normal\"", .fallback = "\"normal\"", .choices = polarities},
    {.key = "displacement", .meaning = "the volume the driver's frame and magnet take up inside its box (lfsim box)",
     .unit = "litre", .example = "displacement = 0.8", .fallback = "0", .bound = Bound::not_negative},
};
constexpr TomlField chamber_fields[] = {
    {.key = "name", .kind = FieldKind::name, .meaning = "the chamber's name", .example = "name = \"box\"",
     .required = true},
    {.key = "volume", .meaning = "the air volume", .unit = "litre", .example = "volume = 30.0", .required = true, .bound = Bound::within, .low = 1e-6, .high = 1e6},
    {.key = "ql", .meaning = "the leakage Q at the chamber's reference frequency", .example = "ql = 7.0",
     .fallback = "none", .bound = Bound::within, .low = 0.01, .high = 1e15},
    {.key = "qa", .meaning = "the absorption Q at the chamber's reference frequency", .example = "qa = 30.0",
     .fallback = "none", .bound = Bound::within, .low = 0.01, .high = 1e15},
    {.key = "loss_hz", .meaning = "the reference frequency of the chamber's ql and qa", .unit = "Hz",
     .example = "loss_hz = 40.0", .fallback = "the chamber's own", .bound = Bound::within, .low = 0.1, .high = 1e4},
    {.key = "fill", .meaning = "the fraction of the chamber's volume filled with fibre", .example = "fill = 0.5",
     .fallback = "0", .bound = Bound::within, .low = 0, .high = 1},
    {.key = "fill_density", .meaning = "the density of the fibre where it fills", .unit = "kg/m³",
     .example = "fill_density = 12.0", .fallback = "12", .bound = Bound::within, .low = 0.1, .high = 1e4},
    {.key = "fill_heat", .meaning = "the specific heat of the fibre", .unit = "J/(kg·K)",
     .example = "fill_heat = 1300.0", .fallback = "1300", .bound = Bound::within, .low = 1, .high = 1e6},
    {.key = "bracing", .meaning = "the volume the chamber's bracing takes up (lfsim box)", .unit = "litre",
     .example = "bracing = 0.5", .fallback = "0", .bound = Bound::not_negative},
};
constexpr TomlField radiator_fields[] = {
    {.key = "name", .kind = FieldKind::name, .meaning = "the radiator's name", .example = "name = \"pr\"",
     .required = true},
    {.key = "from", .kind = FieldKind::text, .meaning = "the chamber behind it, or \"outside\"",
     .example = "from = \"box\"", .required = true, .rule = "a chamber's name or \"outside\""},
    {.key = "to", .kind = FieldKind::text, .meaning = "where its front works into, or \"outside\"",
     .example = "to = \"outside\"", .required = true, .rule = "a chamber's name or \"outside\""},
    {.key = "area", .meaning = "the radiating area", .unit = "cm²", .example = "area = 200.0", .required = true, .bound = Bound::within, .low = 1e-3, .high = 1e5},
    {.key = "mass", .meaning = "the moving mass", .unit = "g", .example = "mass = 60.0", .required = true, .bound = Bound::within, .low = 0.01, .high = 1e6},
    {.key = "fs", .meaning = "the resonance in free air", .unit = "Hz", .example = "fs = 15.0", .required = true, .bound = Bound::zero_or_within, .low = 0.1, .high = 1e4},
    {.key = "qms", .meaning = "the mechanical Q", .example = "qms = 8.0", .required = true, .bound = Bound::within, .low = 0.01, .high = 1e15},
    {.key = "xmax", .meaning = "the one-way peak excursion limit", .unit = "mm", .example = "xmax = 10.0",
     .fallback = "none", .bound = Bound::within, .low = 0.01, .high = 1000},
};
// The air's constants, and the damping of the air moving in a duct that gives none of its own:
// the design's own default, so that its response depends on the file alone.
constexpr TomlField air_fields[] = {
    {.key = "cp_cv", .meaning = "the ratio of specific heats Cp/Cv", .example = "cp_cv = 1.4", .fallback = "1.4", .bound = Bound::within, .low = 1, .high = 2},
    {.key = "pressure", .meaning = "the ambient pressure", .unit = "Pa", .example = "pressure = 101300",
     .fallback = "101300", .bound = Bound::within, .low = 1000, .high = 1e7},
    {.key = "density", .meaning = "the air density", .unit = "kg/m³", .example = "density = 1.2", .fallback = "1.2", .bound = Bound::within, .low = 0.01, .high = 100},
    {.key = "duct_damping", .meaning = "the damping of every duct that gives none, per metre of length per metre of "
                                       "diameter",
     .unit = "N·s/m per m²", .example = "duct_damping = 1.0", .fallback = "0", .bound = Bound::within, .low = 0, .high = 1e9},
};
constexpr Choice velocity_sums[] = {{"open", "the masses with a side in the open, as vector-sum option 1"},
                                    {"all", "every mass, as vector-sum option 0"}};
constexpr TomlField analysis_fields[] = {
    {.key = "force", .meaning = "the force amplitude on the driver for steady", .unit = "N", .example = "force = 1.0",
     .fallback = "1", .bound = Bound::nonzero, .low = 1e-6, .high = 1e6},
    {.key = "resolution_bit", .kind = FieldKind::whole,
     .meaning = "the resolution bit whose time step the stability line judges", .example = "resolution_bit = 10",
     .fallback = "10", .low = 0, .high = 10},
    {.key = "velocity_sum", .kind = FieldKind::choice, .meaning = "the masses the velocity sum of steady counts",
     .example = "velocity_sum = \"open\"", .fallback = "\"open\"", .choices = velocity_sums},
};

// [driver] holds the driver's mechanics and its voice coil, [drive] the amplifier and the listener.
std::vector<TomlField> driver_fields() {
    std::vector<TomlField> fields(std::begin(driver_own), std::end(driver_own));
    for (const TomlField& f : coil_fields()) fields.push_back(f);
    return fields;
}

// [drive]: the amplifier's and the listener's keys, and how several drivers are wired to it.
std::vector<TomlField> amplifier_and_wiring() {
    std::vector<TomlField> fields(amplifier_fields().begin(), amplifier_fields().end());
    fields.push_back(wiring_field());
    return fields;
}

const TomlFile& design_layout() {
    static const std::vector<TomlField> driver = driver_fields();
    static const std::span<const TomlField> ducts = duct_fields();
    static const std::vector<TomlField> drive = amplifier_and_wiring();
    static const TomlTable tables[] = {
        {.key = "driver", .or_array = true, .item = "driver", .fields = driver, .required = true,
         .add = "add one with mass, radius, fs, qms, back and front (see examples/sealed.toml)"},
        {.key = "driver.large_signal", .fields = large_signal_fields(), .inside = "driver"},
        {.key = "driver.thermal", .fields = thermal_fields(), .inside = "driver"},
        {.key = "chamber", .array = true, .item = "chamber", .fields = chamber_fields},
        {.key = "duct", .array = true, .item = "duct", .fields = ducts},
        {.key = "radiator", .array = true, .item = "radiator", .fields = radiator_fields},
        {.key = "drive", .fields = drive},
        {.key = "limits", .fields = limit_fields()},
        {.key = "air", .fields = air_fields},
        {.key = "analysis", .fields = analysis_fields},
    };
    static const TomlFile file{.what = "a design file", .tables = tables};
    return file;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }
// A std::string takes this one, not std::quoted, which argument-dependent lookup also finds.
std::string quoted(const std::string& s) { return quoted(std::string_view(s)); }

struct Reader {
    const TomlRead& read;
    Design& design;

    Status fail(int line, const std::string& what) const { return read.fail(line, what); }

    // The small-signal values a driver's series start from, in the series' units.
    static SeriesStart series_start(const DesignDriver& d) {
        const double mms = d.mass / 1000, ws = 2 * pi * d.fs;
        const double bl = d.coil.bl ? *d.coil.bl
                          : d.coil.qes && d.coil.re > 0 ? std::sqrt(ws * mms * d.coil.re / *d.coil.qes)
                                                        : 0;
        return {bl, ws * ws * mms / 1000, d.coil.le * 1000};
    }

    // The network's elements, in the file's order of each kind.
    std::vector<const TomlTableRead*> masses() const {
        std::vector<const TomlTableRead*> m = read.all("duct");
        for (const TomlTableRead* r : read.all("radiator")) m.push_back(r);
        return m;
    }

    static bool own_key(const TomlValue& v) {
        return std::any_of(std::begin(driver_own), std::end(driver_own),
                           [&](const TomlField& own) { return own.key == v.field->key; });
    }

    Status fill() {
        const std::vector<const TomlTableRead*> drivers = read.all("driver");
        for (size_t k = 0; k < drivers.size(); ++k) {
            const TomlTableRead& d = *drivers[k];
            DesignDriver driver;
            driver.name = d.has("name")          ? d.text("name")
                          : drivers.size() == 1 ? std::string("driver")
                                                : "driver" + std::to_string(k + 1);
            driver.mass = d.number("mass");
            driver.radius = d.number("radius");
            driver.fs = d.number("fs");
            driver.qms = d.number("qms");
            driver.back = d.text("back");
            driver.front = d.text("front");
            driver.reversed = d.has("polarity") && d.text("polarity") == "reversed";
            driver.line = d.line;
            if (d.has("displacement")) driver.displacement = d.number("displacement");
            for (const TomlValue& v : d.values)
                if (!own_key(v)) take_drive_value(v, driver.coil);
            if (const TomlTableRead* ls = read.inside(d, "driver.large_signal"))
                LFSIM_TRY(read_large_signal(read, *ls, series_start(driver), driver.large_signal));
            if (const TomlTableRead* th = read.inside(d, "driver.thermal")) driver.thermal = read_thermal(*th);
            design.drivers.push_back(driver);
        }
        // The first driver's coil goes to the drive, as drive.toml's would.
        for (const TomlValue& v : drivers.front()->values)
            if (!own_key(v)) take_drive_value(v, design.drive);
        for (const TomlTableRead* t : read.all("drive"))
            for (const TomlValue& v : t->values) take_drive_value(v, design.drive);
        for (const TomlTableRead* t : read.all("limits"))
            for (const TomlValue& v : t->values) take_drive_value(v, design.drive);
        if (const TomlTableRead* t = read.first("drive")) LFSIM_TRY(check_drive_filter(read, *t, design.drive));
        for (const TomlTableRead* v : read.all("air")) {
            if (v->has("cp_cv")) design.air.cp_cv = v->number("cp_cv");
            if (v->has("pressure")) design.air.pressure = v->number("pressure");
            if (v->has("density")) design.air.density = v->number("density");
            if (v->has("duct_damping")) design.air.duct_damping = v->number("duct_damping");
        }
        for (const TomlTableRead* v : read.all("analysis")) {
            if (v->has("force")) design.analysis.force = v->number("force");
            if (v->has("resolution_bit"))
                design.analysis.resolution_bit = static_cast<int>(v->number("resolution_bit"));
            if (v->has("velocity_sum")) design.analysis.all_masses = v->text("velocity_sum") == "all";
        }
        auto optional = [](const TomlTableRead& v, std::string_view key) {
            return v.has(key) ? std::optional<double>(v.number(key)) : std::nullopt;
        };
        for (const TomlTableRead* v : read.all("chamber")) {
            DesignChamber c;
            c.name = v->text("name");
            c.volume = v->number("volume");
            c.line = v->line;
            c.ql = optional(*v, "ql");
            c.qa = optional(*v, "qa");
            c.loss_hz = optional(*v, "loss_hz");
            if (v->has("fill")) c.fill = v->number("fill");
            if (v->has("fill_density")) c.fill_density = v->number("fill_density");
            if (v->has("fill_heat")) c.fill_heat = v->number("fill_heat");
            if (v->has("bracing")) c.bracing = v->number("bracing");
            design.chambers.push_back(c);
        }
        for (const TomlTableRead* v : read.all("duct")) {
            DesignDuct d;
            LFSIM_TRY(read_duct(read, *v, design.air.duct_damping, d));
            design.ducts.push_back(d);
        }
        for (const TomlTableRead* v : read.all("radiator"))
            design.radiators.push_back({v->text("name"), v->text("from"), v->text("to"), v->number("area"),
                                        v->number("mass"), v->number("fs"), v->number("qms"),
                                        v->has("xmax") ? std::optional<double>(v->number("xmax")) : std::nullopt,
                                        v->line});
        for (const TomlTableRead* d : drivers) {
            Status coil = check_drive_complete(read, *d);
            if (!coil.ok() && !design.no_voice_coil) design.no_voice_coil = coil.failure();
        }
        LFSIM_TRY(check_fill());
        return check_names();
    }

    // The fibre's keys describe a fill: without one they would change nothing.
    Status check_fill() const {
        for (const TomlTableRead* v : read.all("chamber"))
            for (const char* key : {"fill_density", "fill_heat"})
                if (v->has(key) && !(v->has("fill") && v->number("fill") > 0))
                    return fail(v->line_of(key), v->label(key) + " describes the fibre of a fill, but the chamber "
                                                              "has no fill; add one, for example fill = 0.5, or "
                                                              "remove " + key);
        return {};
    }

    // A loss needs a reference frequency: a chamber that no duct or radiator opens on takes the
    // resonance of the driver on it, which a driver without suspension (fs = 0) does not have.
    Status check_loss_frequency() const {
        for (const TomlTableRead* v : read.all("chamber")) {
            const bool lossy = v->has("ql") || v->has("qa") || (v->has("fill") && v->number("fill") > 0);
            if (!lossy || v->has("loss_hz") || design.drivers.front().fs > 0) continue;
            const std::string& name = v->text("name");
            bool opened = false;
            for (const TomlTableRead* m : masses()) opened = opened || m->text("from") == name || m->text("to") == name;
            if (!opened)
                return fail(v->line, v->title + " has losses but no reference frequency: no duct or radiator opens "
                                                "on it and the driver has no resonance (fs = 0); add one, for "
                                                "example loss_hz = 40.0");
        }
        return {};
    }

    // Chambers, ducts and radiators share one set of names: a velocity column, a value that
    // optimise varies ("NAME.volume") and a place a duct leads to each name one element.
    // A driver's name, given or not, joins them: its excursion, current and SPL columns.
    Status check_names() const {
        std::map<std::string, const TomlTableRead*, std::less<>> named;
        size_t driver = 0;
        for (const TomlTableRead& t : read.tables) {
            const bool is_driver = t.layout->key == "driver";
            if (!t.layout->array && !is_driver) continue;
            // A single driver without a name keeps "driver" out of the set, as before drivers had names.
            if (is_driver) ++driver;
            if (!t.has("name") && !(is_driver && design.drivers.size() > 1)) continue;
            const std::string& name = is_driver ? design.drivers[driver - 1].name : t.text("name");
            const std::string kind(t.layout->item);
            if (name == outside)
                return fail(t.line_of("name"),
                            t.title + ": \"outside\" is the open air; give the " + kind + " another name");
            auto [at, fresh] = named.emplace(name, &t);
            if (!fresh)
                return fail(t.line, t.title + (t.has("name") ? "" : " (named " + quoted(name) + ")") +
                                        " has the name of the " + std::string(at->second->layout->item) + " at line " +
                                        std::to_string(at->second->line) +
                                        (is_driver || at->second->layout->key == "driver"
                                             ? "; drivers, chambers, ducts and radiators share one set of names: "
                                               "give each its own"
                                             : "; chambers, ducts and radiators share one set of names: give each "
                                               "its own"));
        }
        return {};
    }

    // Every name known, every chamber moved, every mass between two different places and coupled
    // to the driver through the chambers.
    Status check_network() const {
        const std::vector<const TomlTableRead*> driver_tables = read.all("driver");
        std::set<std::string, std::less<>> chambers;
        std::vector<std::string_view> places;
        for (const DesignChamber& ch : design.chambers) chambers.insert(ch.name), places.push_back(ch.name);
        places.push_back(outside);
        std::string place_list;
        for (const DesignChamber& ch : design.chambers) place_list += (place_list.empty() ? "" : ", ") + ch.name;
        place_list = place_list.empty() ? "there is no [[chamber]] yet" : "the chambers are " + place_list;
        auto check_place = [&](const TomlTableRead& v, const char* key) -> Status {
            const std::string& p = v.text(key);
            if (p == outside || chambers.count(p)) return {};
            return fail(v.line_of(key), v.label(key) + " = " + quoted(p) + " names no chamber; did you mean " +
                                            quoted(nearest_name(p, places)) + "? (" + place_list +
                                            "; \"outside\" is the open air)");
        };
        for (const TomlTableRead* driver : driver_tables) {
            LFSIM_TRY(check_place(*driver, "back"));
            LFSIM_TRY(check_place(*driver, "front"));
        }
        for (const TomlTableRead* v : masses()) {
            LFSIM_TRY(check_place(*v, "from"));
            LFSIM_TRY(check_place(*v, "to"));
        }

        for (size_t k = 0; k < design.drivers.size(); ++k) {
            const DesignDriver& d = design.drivers[k];
            const std::string& title = driver_tables[k]->title;
            if (d.back == outside && d.front == outside)
                return fail(d.line, title + " back and front are both \"outside\": the cone works into no chamber, "
                                            "so there is no enclosure; name the chamber behind it, for example back = "
                                            "\"box\"");
            if (d.back == d.front)
                return fail(d.line, title + " back and front are both " + quoted(d.back) +
                                        ": the cone would move air from the chamber into itself; one side works "
                                        "into another chamber or \"outside\"");
        }
        for (const TomlTableRead* v : masses()) {
            const std::string& from = v->text("from");
            if (from != v->text("to")) continue;
            if (from == outside)
                return fail(v->line, v->title + " runs from \"outside\" to \"outside\": no chamber couples its mass "
                                                "to anything; join it to a chamber");
            return fail(v->line, v->title + " runs from chamber " + quoted(from) +
                                     " to itself: its mass would move no air; lead it to another chamber or "
                                     "\"outside\"");
        }

        bool radiates = false;
        for (const DesignDriver& d : design.drivers) radiates = radiates || d.back == outside || d.front == outside;
        for (const TomlTableRead* v : masses())
            radiates = radiates || v->text("from") == outside || v->text("to") == outside;
        if (!radiates)
            return fail(0, "nothing works into \"outside\" (no side of the driver, no duct and no "
                                      "radiator), so the design radiates no sound; lead a duct, a radiator or a side "
                                      "of the driver to \"outside\"");

        if (mass_count(design) > max_masses) {
            // The first mass that does not fit: the drivers are masses 1, 2, ..., then the ducts,
            // then the radiators, as the model numbers them.
            const size_t drivers = design.drivers.size();
            const TomlTableRead& first_over = drivers > static_cast<size_t>(max_masses)
                                                  ? *read.all("driver")[max_masses]
                                                  : *masses()[max_masses - drivers];
            const std::string driver_count =
                drivers == 1 ? "the driver" : std::to_string(drivers) + " drivers";
            return fail(first_over.line, first_over.title + " is moving mass " + std::to_string(max_masses + 1) +
                                             " of " + std::to_string(mass_count(design)) + " (" + driver_count +
                                             ", " + std::to_string(design.ducts.size()) + " ducts and " +
                                             std::to_string(design.radiators.size()) +
                                             " radiators); at most 25 moving masses fit the model: leave out or "
                                             "join ducts or radiators");
        }

        // Which chambers each mass moves, the drivers first; then every chamber and every mass
        // reached from the drivers' chambers.
        struct Link {
            std::string from, to;
            const TomlTableRead* v;
        };
        std::vector<Link> links;
        for (const TomlTableRead* v : masses()) links.push_back({v->text("from"), v->text("to"), v});
        // Every driver moves its own cone, so the chambers of every driver are where the chains start.
        std::set<std::string> moved, reached;
        for (const DesignDriver& d : design.drivers) {
            moved.insert(d.back), moved.insert(d.front);
            reached.insert(d.back), reached.insert(d.front);
        }
        for (const Link& l : links) moved.insert(l.from), moved.insert(l.to);
        for (const DesignChamber& ch : design.chambers)
            if (!moved.count(ch.name))
                return fail(ch.line, "[[chamber]] " + quoted(ch.name) +
                                         ": nothing moves its air (no side of the driver, no duct and no radiator "
                                         "works into it); join it with a duct or remove it");
        reached.erase(std::string(outside));
        for (bool grew = true; grew;) {
            grew = false;
            for (const Link& l : links) {
                const bool from = reached.count(l.from) > 0, to = reached.count(l.to) > 0;
                if (from == to) continue;
                const std::string& other = from ? l.to : l.from;
                if (other != outside) grew = reached.insert(other).second || grew;
            }
        }
        for (const Link& l : links)
            if (!reached.count(l.from) && !reached.count(l.to)) {
                const std::string ends = l.from == outside ? quoted(l.to)
                                         : l.to == outside ? quoted(l.from)
                                                           : quoted(l.from) + " and " + quoted(l.to);
                return fail(l.v->line, l.v->title + " is not coupled to the driver: no chain of ducts and radiators "
                                                    "joins " + ends +
                                           " to a chamber the driver works into, so the driver never moves it; "
                                           "join them or remove it");
            }
        return {};
    }
};

}  // namespace

Status read_design(const std::string& text, const std::string& name, Design& design) {
    TomlRead read;
    LFSIM_TRY(read_toml(text, name, design_layout(), read));
    Design d;
    d.file = name;
    Reader reader{read, d};
    LFSIM_TRY(reader.fill());
    LFSIM_TRY(reader.check_network());
    LFSIM_TRY(reader.check_loss_frequency());
    design = std::move(d);
    return {};
}

LargeSignalTerms large_signal_terms(const Design& design) {
    LargeSignalTerms terms;
    for (size_t k = 0; k < design.drivers.size(); ++k) {
        const DesignDriver& d = design.drivers[k];
        DriverLargeSignal t;
        t.driver = static_cast<int>(k);
        for (std::optional<ExcursionSeries> LargeSignal::*series : {&LargeSignal::bl, &LargeSignal::kms, &LargeSignal::le})
            if (d.large_signal.*series && (d.large_signal.*series)->nonlinear()) t.series.*series = d.large_signal.*series;
        t.series.line = d.large_signal.line;
        t.thermal = d.thermal;
        if (t.series.any() || t.thermal) terms.drivers.push_back(t);
    }
    // The ducts' air plugs follow the drivers among the masses.
    for (size_t j = 0; j < design.ducts.size(); ++j) {
        const DesignDuct& d = design.ducts[j];
        if (d.loss_k > 0)
            terms.ducts.push_back({static_cast<int>(design.drivers.size() + j), d.count * d.area * 1e-4, d.loss_k});
    }
    return terms;
}

const TomlFile& design_file_layout() { return design_layout(); }

}  // namespace lfsim
