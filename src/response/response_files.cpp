#include "response/response_files.hpp"

#include <cmath>

#include "io/csv_field.hpp"
#include "io/number_format.hpp"

namespace lfsim {

namespace {

// dB and degrees: four decimals, with no "-0.0000".
void put_level(std::string& out, double v) {
    append_fixed(out, std::fabs(v) < 0.00005 ? 0.0 : v, 4);
}

// An angle in (-180, 180]: one that rounds to -180.0000 is written as the 180.0000 it equals.
void put_angle(std::string& out, double v) { put_level(out, v < -179.99995 ? v + 360 : v); }

void put_value(std::string& out, double v) { append_significant(out, v + 0.0, 6); }

void put_optional(std::string& out, const std::optional<double>& v) {
    if (v) put_value(out, *v);
}

const char* passband_from_name(Passband::From from) {
    return from == Passband::From::mass_controlled ? "mass_controlled" : "peak_without_le";
}

std::string value_text(double v) { return significant_text(v + 0.0, 6); }
std::string short_text(double v) { return significant_text(v + 0.0, 4); }

std::string space_words(Space space) {
    return space == Space::half ? "half space (a driver in a large baffle or wall)" : "full space (free field)";
}

void write_comments(TextSink& out, const ResponseCase& c, const DriverParameters& driver, const Drive& drive,
                    const char* columns) {
    std::string text = "* lfsim response: " + c.source + "\n";
    for (const std::string& line : c.design) text += "* " + line + "\n";
    const DriverMechanics& m = driver.mechanics;
    text += "* driver: fs " + value_text(m.fs) + " Hz, Mms " + value_text(m.Mms * 1000) + " g, Qms " +
            value_text(m.Qms) + ", Sd " + value_text(m.Sd * 1e4) + " cm^2, Re " + value_text(driver.Re) + " ohm, Bl " +
            value_text(driver.Bl) + " T m, Le " + value_text(driver.Le * 1000) + " mH\n";
    text += "* drive: " + value_text(drive.voltage) + " V rms through Rg " + value_text(drive.rg) +
            " ohm; listener at " + value_text(drive.distance) + " m, " + space_words(drive.space) + "\n";
    text += std::string("* ") + columns + "\n";
    out.write(text);
}

// One line "freq value phase" per frequency, four decimals each.
template <typename Value, typename Phase>
void write_exchange_lines(TextSink& out, const std::vector<ResponsePoint>& points, Value value, Phase phase) {
    std::string line;
    for (const ResponsePoint& p : points) {
        line.clear();
        append_fixed(line, p.frequency, 4);
        line += ' ';
        put_level(line, value(p));
        line += ' ';
        put_angle(line, phase(p));
        line += '\n';
        out.write(line);
    }
}


}  // namespace

std::string response_table_name(const std::string& case_name) { return "response_" + case_name + ".csv"; }
std::string frd_name(const std::string& case_name) { return case_name + ".frd"; }
std::string zma_name(const std::string& case_name) { return case_name + ".zma"; }

void write_response_table(TextSink& out, const std::vector<ResponsePoint>& points, const PhysicalModel& model,
                          const Drive& drive) {
    // Several drivers: their columns after the radiators', any driver's xmax or pe a limit.
    const bool limits = has_limits(model, drive);
    const bool several = model.drivers.size() > 1;
    std::string line =
        "frequency_hz,spl_db,phase_deg,group_delay_ms,impedance_ohm,impedance_phase_deg,excursion_mm";
    for (const Duct& d : model.ducts) line += "," + csv_field(d.name + "_velocity_m_s");
    for (const Radiator& r : model.radiators) line += "," + csv_field(r.name + "_excursion_mm");
    if (several)
        for (const ModelDriver& d : model.drivers)
            line += "," + csv_field(d.name + "_excursion_mm") + "," + csv_field(d.name + "_current_a") +
                    (model.area[d.mass] != 0 ? "," + csv_field(d.name + "_spl_db") : std::string());
    line += limits ? ",max_spl_db\n" : "\n";
    out.write(line);
    for (const ResponsePoint& p : points) {
        line.clear();
        put_value(line, p.frequency);
        line += ',';
        put_level(line, p.spl_db);
        line += ',';
        put_angle(line, p.phase_deg);
        line += ',';
        put_value(line, p.group_delay_ms);
        line += ',';
        put_value(line, p.impedance_ohm);
        line += ',';
        put_angle(line, p.impedance_phase_deg);
        line += ',';
        put_value(line, p.excursion_mm);
        for (double v : p.duct_velocity) {
            line += ',';
            put_value(line, v);
        }
        for (double x : p.radiator_excursion) {
            line += ',';
            put_value(line, x);
        }
        for (size_t k = 0; several && k < p.driver_excursion_mm.size(); ++k) {
            line += ',';
            put_value(line, p.driver_excursion_mm[k]);
            line += ',';
            put_value(line, p.driver_current_a[k]);
            if (model.area[model.drivers[k].mass] == 0) continue;
            line += ',';
            put_level(line, p.driver_spl_db[k]);
        }
        if (limits) {
            line += ',';
            put_level(line, *p.max_spl_db);
        }
        line += '\n';
        out.write(line);
    }
}

void write_frd(TextSink& out, const std::vector<ResponsePoint>& points, const ResponseCase& c,
               const DriverParameters& driver, const Drive& drive) {
    write_comments(out, c, driver, drive, "frequency [Hz], SPL [dB re 20 uPa], phase [degrees]");
    write_exchange_lines(
        out, points, [](const ResponsePoint& p) { return p.spl_db; }, [](const ResponsePoint& p) { return p.phase_deg; });
}

void write_zma(TextSink& out, const std::vector<ResponsePoint>& points, const ResponseCase& c,
               const DriverParameters& driver, const Drive& drive) {
    write_comments(out, c, driver, drive, "frequency [Hz], impedance [ohm], phase [degrees]");
    write_exchange_lines(
        out, points, [](const ResponsePoint& p) { return p.impedance_ohm; },
        [](const ResponsePoint& p) { return p.impedance_phase_deg; });
}

void write_summary_head(TextSink& out) {
    out.write(std::string("position,label,name,") + summary_figure_columns + "\n");
}

void write_summary_row(TextSink& out, const ResponseCase& c, const Drive& drive) {
    std::string line = std::to_string(c.position) + "," + csv_field(c.label) + "," + csv_field(c.name) + ",";
    append_summary_figures(line, c.summary, drive);
    line += '\n';
    out.write(line);
}

void append_summary_figures(std::string& line, const CaseSummary& s, const Drive& drive) {
    put_value(line, drive.voltage);
    line += ',';
    put_value(line, drive.distance);
    line += std::string(",") + space_name(drive.space) + ",";
    if (drive.xmax) put_value(line, *drive.xmax * 1000);
    line += ',';
    put_optional(line, drive.pe);
    line += ',';
    put_level(line, s.passband.spl_db);
    line += std::string(",") + passband_from_name(s.passband.from) + ",";
    put_optional(line, s.passband.hz);
    for (const BandEdges* e : {&s.f3, &s.f6, &s.f10}) {
        line += ',';
        put_optional(line, e->low_hz);
        line += ',';
        put_optional(line, e->high_hz);
    }
    line += ',';
    if (s.notch) {
        put_value(line, s.notch->hz);
        line += ',';
        put_level(line, s.notch->depth_db);
    } else {
        line += ',';
    }
    line += ',';
    put_level(line, s.peak_spl_db);
    line += ',';
    put_value(line, s.peak_hz);
    line += ',';
    put_optional(line, s.tuning_ohm);
    line += ',';
    put_optional(line, s.tuning_hz);
    line += ',';
    put_value(line, s.max_excursion_mm);
    line += ',';
    put_value(line, s.max_excursion_hz);
    line += ',';
    if (s.max_duct_velocity) {
        put_value(line, *s.max_duct_velocity);
        line += "," + csv_field(s.max_duct) + ",";
        put_value(line, s.max_duct_hz);
    } else {
        line += ",,";
    }
    line += ',';
    if (s.max_voltage) {
        put_value(line, *s.max_voltage);
        line += ',';
        put_value(line, s.max_voltage_hz);
        line += "," + s.max_voltage_limit;
    } else {
        line += ",,";
    }
}

std::vector<std::string> case_design(const Model& s) {
    std::string design = s.n == 0 ? "design: closed box, no sub-chamber"
                                  : "design: " + std::to_string(s.n) + (s.n == 1 ? " sub-chamber" : " sub-chambers");
    // V is in m^3 once the model is built.
    design += "; chamber volumes";
    for (int i = 0; i <= s.n; ++i) design += " " + value_text(s.V_litre[i]);
    design += " l";
    if (s.n > 0) {
        design += "; duct areas";
        for (int i = 1; i < s.ND; ++i) design += " " + value_text(s.A[i]);
        design += " cm^2; duct lengths";
        for (int i = 1; i < s.ND; ++i) design += " " + value_text(s.L[i]);
        design += " mm";
    }
    return {design};
}

void write_driver_parameters(TextSink& out, const DriverParameters& d, const std::string& heading) {
    const DriverMechanics& m = d.mechanics;
    struct Row {
        const char* name;
        double value;
        const char* unit;
        const char* meaning;
        int decimals = -1;  // fixed decimals, or -1 for four significant digits
    };
    const Row rows[] = {
        {"fs", m.fs, "Hz", "resonance in free air"},
        {"Mms", m.Mms * 1000, "g", "moving mass, air load included"},
        {"Qms", m.Qms, "", "mechanical Q"},
        {"Sd", m.Sd * 1e4, "cm²", "cone area"},
        {"Vas", d.Vas * 1000, "l", "air volume as stiff as the suspension"},
        {"Cms", m.Cms * 1000, "mm/N", "suspension compliance"},
        {"Rms", m.Rms, "N·s/m", "mechanical resistance"},
        {"Re", d.Re, "ohm", "voice-coil DC resistance"},
        {"Le", d.Le * 1000, "mH", "voice-coil inductance"},
        {"Bl", d.Bl, "T·m", "force factor"},
        {"Qes", d.Qes, "", "electrical Q"},
        {"Qts", d.Qts, "", "total Q"},
        {"eta0", d.eta0 * 100, "%", "reference efficiency, half space"},
        {"sensitivity", d.sensitivity_db, "dB", "SPL at 1 m, half space, for 1 W into Re", 2},
    };
    std::string text = heading + ":\n";
    for (const Row& r : rows) {
        std::string line = "  " + std::string(r.name);
        line.resize(14, ' ');
        std::string value = r.decimals >= 0 ? fixed_text(r.value, r.decimals) : short_text(r.value);
        if (*r.unit) value += std::string(" ") + r.unit;
        // A driver without suspension (fs 0) is as compliant as no air volume is stiff.
        if (!std::isfinite(r.value)) value = "none";
        line += value;
        // Pad by letters, not bytes: the units hold a few two-byte letters.
        size_t letters = 0;
        for (unsigned char ch : value) letters += (ch & 0xC0) != 0x80;
        line.append(letters < 16 ? 16 - letters : 1, ' ');
        text += line + r.meaning + "\n";
    }
    out.write(text);
}

std::string within_file(const ResponseCase& c) { return c.subject == c.file ? "" : c.subject + ": "; }

void write_case_line(TextSink& out, const ResponseCase& c) {
    const CaseSummary& s = c.summary;
    std::string line = c.subject + ": ";
    const struct {
        const char* name;
        const BandEdges& edges;
    } bands[] = {{"-3 dB", s.f3}, {"-6 dB", s.f6}, {"-10 dB", s.f10}};
    for (const auto& b : bands) {
        line += std::string(b.name) + " ";
        if (!b.edges.within) {
            line += "not reached in the range, ";
            continue;
        }
        line += b.edges.low_hz ? short_text(*b.edges.low_hz) + " Hz" : std::string("below the range");
        line += " to ";
        line += b.edges.high_hz ? short_text(*b.edges.high_hz) + " Hz, " : std::string("above the range, ");
    }
    const Passband& pb = s.passband;
    line += pb.from == Passband::From::mass_controlled
                ? "of the mass-controlled level " + fixed_text(pb.spl_db, 2) + " dB"
                : "of the peak without Le, " + fixed_text(pb.spl_db, 2) + " dB at " + short_text(*pb.hz) + " Hz";
    if (s.notch)
        line += ", a notch " + fixed_text(s.notch->depth_db, 2) + " dB below it at " + short_text(s.notch->hz) + " Hz";
    line += ", peak " + fixed_text(s.peak_spl_db, 2) + " dB at " + short_text(s.peak_hz) + " Hz";
    if (s.tuning_hz) line += ", tuning " + short_text(*s.tuning_hz) + " Hz (" + short_text(*s.tuning_ohm) + " ohm)";
    line += ", excursion up to " + short_text(s.max_excursion_mm) + " mm at " + short_text(s.max_excursion_hz) + " Hz";
    if (s.max_duct_velocity)
        line += ", " + s.max_duct + " up to " + short_text(*s.max_duct_velocity) + " m/s at " + short_text(s.max_duct_hz) +
                " Hz";
    if (s.max_voltage) {
        line += ", within the limits up to " + short_text(*s.max_voltage) + " V (" + short_text(s.max_voltage_hz) +
                " Hz, " + s.max_voltage_limit + ")";
        if (s.governing.size() == 1) {
            line += "; " + s.governing.front().limit + " sets it over the whole range";
        } else {
            for (size_t k = 0; k < s.governing.size(); ++k) {
                const CaseSummary::Governs& g = s.governing[k];
                line += (k == 0 ? "; " : ", ") + g.limit + (k == 0 ? " sets it" : "") + " from " +
                        short_text(g.first_hz) + " to " + short_text(g.last_hz) + " Hz";
            }
        }
    }
    out.write(line + "\n");
}

std::vector<std::string> limit_warnings(const ResponseCase& c, const Drive& drive) {
    std::vector<std::string> w;
    const std::string at = within_file(c) + "at " + short_text(drive.voltage) + " V ";
    auto span = [](const Exceedance& e) {
        std::string text;
        for (const Exceedance::Stretch& s : e.stretches) {
            if (!text.empty()) text += " and ";
            text += s.first_hz == s.last_hz
                        ? "at " + short_text(s.first_hz) + " Hz"
                        : "between " + short_text(s.first_hz) + " and " + short_text(s.last_hz) + " Hz";
        }
        return text;
    };
    if (c.summary.over_xmax) {
        const Exceedance& e = *c.summary.over_xmax;
        w.push_back(at + "the cone moves beyond xmax (" + short_text(*drive.xmax * 1000) + " mm) " + span(e) +
                    ", up to " + short_text(e.worst) + " mm at " + short_text(e.worst_hz) +
                    " Hz; a lower voltage or a stiffer or larger box keeps it within");
    }
    for (const Exceedance& e : c.summary.far_drivers)
        w.push_back(at + "the cone of " + e.what + " moves beyond its xmax (" + short_text(e.limit) + " mm) " +
                    span(e) + ", up to " + short_text(e.worst) + " mm at " + short_text(e.worst_hz) +
                    " Hz; a lower voltage or a stiffer or larger box keeps it within");
    for (const Exceedance& e : c.summary.fast_ducts)
        w.push_back(at + "the air in " + e.what + " moves faster than " + short_text(drive.duct_speed) +
                    " m/s (peak) " + span(e) + ", up to " + short_text(e.worst) + " m/s at " + short_text(e.worst_hz) +
                    " Hz, where duct noise starts; a lower voltage or a larger duct area keeps it slower");
    for (const Exceedance& e : c.summary.far_radiators)
        w.push_back(at + "the radiator " + e.what + " moves beyond its xmax (" + short_text(e.limit) + " mm) " + span(e) +
                    ", up to " + short_text(e.worst) + " mm at " + short_text(e.worst_hz) +
                    " Hz; a lower voltage, a high-pass on the drive or a heavier or larger radiator keeps it within");
    return w;
}

}  // namespace lfsim
