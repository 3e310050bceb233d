#include "driver/driver_command.hpp"

#include <cmath>

#include "cli/help.hpp"
#include "design/design_writer.hpp"
#include "driver/datasheet_options.hpp"
#include "driver/driver_design.hpp"
#include "driver/driver_database.hpp"
#include "driver/maker_set.hpp"
#include "cli/helper_command.hpp"
#include "run/helper_files.hpp"
#include "driver/thiele_small.hpp"
#include "input/drive_file.hpp"
#include "io/number_format.hpp"
#include "state/model_state.hpp"

namespace lfsim {

namespace {

const std::vector<HelperOption> driver_options{
    {"--fs", "a frequency in Hz"},        {"--qms", "a quality factor"},    {"--qes", "a quality factor"},
    {"--qts", "a quality factor"},        {"--bl", "a force factor in T·m"}, {"--vas", "a volume in litres"},
    {"--sd", "an area in cm²"},           {"--mms", "a mass in g"},          {"--diameter", "a diameter in cm"},
    {"--re", "a resistance in ohm"},      {"--le", "an inductance in mH"},   {"--xmax", "an excursion in mm"},
    {"--pe", "a power in W"},             {"--database", "a file"},          {"--model", "a model name"},
    {"--vendor", "a vendor name"},        {"--entry", "the place of a driver in the database, from 1"},
    {"--design", "a design file NAME.toml to write"}, {"--force", ""}};

std::string g6(double v) { return significant_text(v, 6); }

// text padded to width characters as a terminal shows them (a UTF-8 sequence is one).
std::string padded(const std::string& text, size_t width) {
    size_t shown = 0;
    for (unsigned char c : text) shown += (c & 0xC0) != 0x80;
    return text + std::string(shown < width ? width - shown : 1, ' ');
}

std::string row(const char* symbol, double v, const char* unit, const char* meaning) {
    return "  " + padded(symbol, 13) + padded(significant_text(v, 5), 13) + padded(unit, 7) + meaning + "\n";
}

// "key = value" and its comment in a column.
std::string toml_line(const std::string& key, const std::string& value, const std::string& comment) {
    return padded(key + " = " + value, 18) + "# " + comment + "\n";
}

std::string parameter_table(const ThieleSmall& t) {
    std::string s = "Thiele-Small parameters (pi 3.141592, rho 1.2 kg/m³, p0 101300 Pa, Cp/Cv 1.4):\n";
    s += row("fs", t.fs, "Hz", "resonance frequency");
    s += row("Qms", t.Qms, "", "mechanical Q");
    s += row("Qes", t.Qes, "", "electrical Q");
    s += row("Qts", t.Qts, "", "total Q");
    s += row("Re", t.Re, "ohm", "voice-coil DC resistance");
    s += row("Bl", t.Bl, "T·m", "force factor");
    s += row("Le", t.Le * 1e3, "mH", "voice-coil inductance");
    s += row("Mms", t.Mms * 1e3, "g", "moving mass, air load included");
    s += row("Cms", t.Cms * 1e3, "mm/N", "suspension compliance");
    s += row("Rms", t.Rms, "N·s/m", "mechanical resistance");
    s += row("Sd", t.Sd * 1e4, "cm²", "radiating area");
    s += row("a", t.radius * 1e2, "cm", "radius of the radiating area");
    s += row("Vas", t.Vas * 1e3, "L", "volume of air as stiff as the suspension");
    if (t.xmax) s += row("xmax", *t.xmax * 1e3, "mm", "one-way peak excursion limit");
    if (t.pe) s += row("Pe", *t.pe, "W", "thermal power rating");
    s += row("eta0", t.eta0 * 100, "%", "reference efficiency, half space");
    s += row("sensitivity", t.sensitivity_db, "dB", "SPL at 1 m in half space for 1 W into Re");
    return s;
}

std::string driver_parameters_text(const ThieleSmall& t) {
    return g6(t.Mms * 1e3) + "\n" + g6(t.radius * 1e2) + "\n" + g6(t.fs) + "\n" + g6(t.Qms) + "\n";
}

std::string drive_text(const ThieleSmall& t, const std::string& source) {
    std::string s = "# The voice coil of the driver of driver_parameters.txt (" + source + "), for lfsim response.\n";
    s += "# Mms " + significant_text(t.Mms * 1e3, 4) + " g, Sd " + significant_text(t.Sd * 1e4, 4) + " cm², fs " +
         significant_text(t.fs, 4) + " Hz, Qms " + significant_text(t.Qms, 4) + ", Qes " +
         significant_text(t.Qes, 4) + ", Qts " + significant_text(t.Qts, 4) + ", Vas " +
         significant_text(t.Vas * 1e3, 4) + " L.\n";
    s += toml_line("re", g6(t.Re), "voice-coil DC resistance, ohm");
    s += toml_line("bl", g6(t.Bl), "force factor, T·m");
    s += toml_line("le", g6(t.Le * 1e3), "voice-coil inductance, mH");
    s += toml_line("voltage", "2.83", "rms voltage at the amplifier: 1 W into 8 ohm");
    s += toml_line("distance", "1.0", "listening distance, m");
    s += toml_line("space", "\"half\"", "\"half\": in a large baffle or wall; \"full\": free field");
    if (t.xmax) s += toml_line("xmax", g6(*t.xmax * 1e3), "one-way peak excursion limit, mm");
    if (t.pe) s += toml_line("pe", g6(*t.pe), "thermal power rating into Re, W");
    return s;
}

}  // namespace

int run_driver_command(const CommandLine& line) {
    HelperArgs args;
    std::string error;
    if (!parse_helper_args("driver", line.helper_args, driver_options, args, error)) return usage_error(error);
    if (args.help) return print_help();
    if (args.has("--model") != args.has("--database") ||
        ((args.has("--vendor") || args.has("--entry")) && !args.has("--database")))
        return usage_error(args.has("--database") ? "option '--database' needs '--model NAME': the model to take"
                                                  : "options '--model', '--vendor' and '--entry' pick a driver of a "
                                                    "database: give '--database FILE' with them");
    const bool to_design = args.has("--design");
    if (to_design && args.folder)
        return usage_error("option '--design' writes a design file, not the files of a folder: leave out '" +
                           *args.folder + "', or leave out --design to write driver_parameters.txt and drive.toml");
    const std::string design_name = to_design ? args.values["--design"] : "";
    if (to_design && (design_name.size() <= 5 || design_name.compare(design_name.size() - 5, 5, ".toml") != 0))
        return usage_error("option '--design' needs a file name that ends in .toml, such as --design w8.toml; found '" +
                           design_name + "'");
    const std::string folder = helper_folder(line, args);
    FolderLock lock;
    if (!check_folder(folder) || !take_folder(lock, folder, line.wait || args.wait)) return 1;

    Datasheet sheet;
    std::string source = "from its data sheet";
    std::string subject = "driver";
    if (args.has("--database")) {
        const std::string file = args.values["--database"];
        std::string text;
        std::vector<DatabaseDriver> drivers;
        DatabaseDriver found;
        const std::string vendor = args.has("--vendor") ? args.values["--vendor"] : "";
        std::optional<double> entry;
        if (!helper_number(args, driver_options, "--entry", entry, error)) return usage_error(error);
        if (entry && (*entry < 1 || *entry != std::floor(*entry) || *entry > 1e9))
            return usage_error("option '--entry' takes the place of a driver in the database, a whole number from 1, "
                               "not '" + args.values["--entry"] + "'");
        Status st = read_text_file(*folder_files(), path_in(line.directory, file), file, text);
        if (st.ok()) st = read_driver_database(text, file, drivers);
        if (st.ok()) st = find_driver(drivers, file, args.values["--model"], vendor, entry ? static_cast<int>(*entry) : 0, found);
        if (!st.ok()) return report_failure(st.failure());
        // The maker's fs, Qts and Vas stand; what disagrees with them is derived from them.
        std::string note;
        keep_maker_set(found.sheet, sheet, note);
        if (!note.empty())
            report_warning(file + ": line " + std::to_string(found.line) + ": " + database_title(found) + ": " + note);
        source = (found.vendor.empty() ? "" : found.vendor + " ") + found.model + " of " + file;
        subject = file + ": " + (found.vendor.empty() ? "" : found.vendor + " ") + found.model;
    }
    // Options given beside a database override its values.
    if (!datasheet_from_options(args, driver_options, sheet, error)) return usage_error(error);
    ThieleSmall ts;
    std::vector<std::string> warnings;
    Status derived = derive_thiele_small(sheet, subject, ts, warnings);
    if (!derived.ok()) return report_failure(derived.failure());
    for (const std::string& w : warnings) report_warning(w);

    if (to_design) {
        const std::string source_text = args.has("--database") ? source : "from its data sheet";
        Status st = check_replaceable(*folder_files(), folder, {design_name}, args.has("--force"), "driver");
        if (!st.ok()) return report_failure(st.failure());
        std::string out = parameter_table(ts);
        st = write_files_whole(folder_files(), folder, {{design_name, driver_design_text(driver_design_of(ts, source_text))}});
        if (!st.ok()) {
            print_out(out);
            return report_failure(st.failure());
        }
        out += design_name + " written: the driver in a sealed box of Vas, for lfsim response " + design_name +
               " (resize the box or size one with lfsim new)\n";
        return print_out(out) ? 0 : 1;
    }
    const std::vector<std::string> names{"driver_parameters.txt", drive_file_name};
    Status st = check_replaceable(*folder_files(), folder, names, args.has("--force"), "driver");
    if (!st.ok()) return report_failure(st.failure());
    std::string out = parameter_table(ts);
    st = write_files_whole(folder_files(), folder,
                           {{names[0], driver_parameters_text(ts)}, {names[1], drive_text(ts, source)}});
    if (!st.ok()) {
        print_out(out);
        return report_failure(st.failure());
    }
    out += "driver_parameters.txt (mass, radius, fs, Qms) and drive.toml written to " +
           (folder == "." ? std::string("the working folder") : folder) + "\n";
    return print_out(out) ? 0 : 1;
}

}  // namespace lfsim
