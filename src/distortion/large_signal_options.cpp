/*
 * Turns the arguments after a large-signal command's name into a LargeSignalOptions, or into one
 * error text that names the option and mostly shows a form that works. parse_large_signal_args
 * first picks the design files out, hands the rest to the shared helper parser with the options
 * known_options lists for the command, then checks the values it gets back. Fields whose option is
 * absent keep the defaults of the struct. The first bad value ends the parse with false, and
 * options may by then be partly filled, so they count only after true.
 */
#include "distortion/large_signal_options.hpp"

#include <charconv>
#include <cmath>

#include "cli/helper_options.hpp"

namespace lfsim {

namespace {

// The three frequency options are common to the commands; the switch adds those of one command, so
// an option of another command is not in the list the parser gets.
std::vector<HelperOption> known_options(LargeSignalCommand c) {
    std::vector<HelperOption> o{{"--from", "a frequency in Hz"}, {"--to", "a frequency in Hz"},
                                {"--per-octave", "a whole number of frequencies"}};
    switch (c) {
    case LargeSignalCommand::distortion: o.push_back({"--voltage", "a voltage in V"}); break;
    case LargeSignalCommand::compression:
        o.push_back({"--voltages", "a list of voltages in V, such as 1,2.83,10"});
        o.push_back({"--noise-length", "a length in seconds"});
        break;
    case LargeSignalCommand::maxspl:
        o.push_back({"--thd", "a distortion in %"});
        o.push_back({"--coil-limit", "a temperature in degC"});
        o.push_back({"--max-voltage", "a voltage in V"});
        break;
    }
    return o;
}

// The size must exceed 5, so a bare ".toml" with no name before it does not count as a design
// file.
bool is_toml(const std::string& a) { return a.size() > 5 && a.compare(a.size() - 5, 5, ".toml") == 0; }

// A number above 0 for option name, or none when not given.
bool above_zero(const HelperArgs& args, const std::vector<HelperOption>& known, const std::string& name,
                std::optional<double>& value, std::string& error, const char* example) {
    if (!helper_number(args, known, name, value, error)) return false;
    if (value && !(*value > 0 && std::isfinite(*value))) {
        error = "option '" + name + "' needs a value above 0, found '" + args.values.at(name) + "' (for example " +
                name + " " + example + ")";
        return false;
    }
    return true;
}

// Walks from comma to comma: "1,2.83,10" gives "1" from position 0, "2.83" from 2 and "10" from 7,
// where no further comma ends the loop. Voltages are appended in the order given, and those before
// a bad item stay in out when it returns false.
bool voltage_list(const std::string& text, std::vector<double>& out, std::string& error) {
    const char* example = " (for example --voltages 1,2.83,10)";
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        double v = 0;
        auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
        // from_chars stops at the first character it can't use, so ptr must reach the item's end:
        // "10V" is refused. An empty item, as in "1,,2" or after a trailing comma, is refused too,
        // and !(v > 0) also catches NaN.
        if (item.empty() || ec != std::errc() || ptr != item.data() + item.size() || !(v > 0) || !std::isfinite(v)) {
            error = "option '--voltages' needs voltages above 0 separated by commas, found '" + item + "' in '" + text +
                    "'" + example;
            return false;
        }
        out.push_back(v);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

}  // namespace

const char* command_word(LargeSignalCommand c) {
    switch (c) {
    case LargeSignalCommand::distortion: return "distortion";
    case LargeSignalCommand::compression: return "compression";
    case LargeSignalCommand::maxspl: return "maxspl";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

bool parse_large_signal_args(LargeSignalCommand command, const std::vector<std::string>& args,
                             LargeSignalOptions& o, std::string& error) {
    o.command = command;
    const std::string word = command_word(command);
    const std::vector<HelperOption> known = known_options(command);
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        // An argument after an option written without '=' is that option's value, so a .toml name
        // there goes to the helper parser and not to the designs. The flags named here take no
        // value, so in "--quiet vented.toml" the file is still a design.
        const bool value_of_option = i > 0 && !args[i - 1].empty() && args[i - 1][0] == '-' &&
                                     args[i - 1].find('=') == std::string::npos && args[i - 1] != "-q" &&
                                     args[i - 1] != "--quiet" && args[i - 1] != "--wait";
        if (is_toml(args[i]) && !value_of_option) o.designs.push_back(args[i]);
        else rest.push_back(args[i]);
    }
    // Ends the example command lines in the errors below; maxspl needs no option of its own, so it
    // adds nothing.
    const std::string example = command == LargeSignalCommand::distortion    ? " --voltage 10"
                                : command == LargeSignalCommand::compression ? " --voltages 1,2.83,10"
                                                                             : "";
    HelperArgs a;
    if (!parse_helper_args(word, rest, known, a, error)) return false;
    o.help = a.help;
    o.quiet = a.quiet;
    o.wait = a.wait;
    // Help returns before the checks below, so it works without a design file or voltages.
    if (o.help) return true;
    // Design files were taken out above, so a positional argument the helper parser still finds is
    // not a .toml name.
    if (a.folder) {
        error = "unexpected argument '" + *a.folder + "': " + word + " takes design files (NAME.toml), for example " +
                "lfsim " + word + " vented.toml" + example;
        return false;
    }
    if (o.designs.empty()) {
        error = word + " needs a design file, for example lfsim " + word + " vented.toml" + example;
        return false;
    }
    std::optional<double> v;
    if (!above_zero(a, known, "--from", v, error, "20")) return false;
    if (v) o.from = *v;
    if (!above_zero(a, known, "--to", v, error, "200")) return false;
    if (v) o.to = *v;
    // Equal ends pass and ask for a single frequency. One end may be a default: "--from 300" alone
    // fails against 200, and the message then prints the default as text, since values has no
    // entry for it.
    if (!(o.to >= o.from)) {
        error = "the frequencies must rise: --to " + (a.values.count("--to") ? a.values["--to"] : std::string("200")) +
                " is below --from " + (a.values.count("--from") ? a.values["--from"] : std::string("20"));
        return false;
    }
    if (o.to > 1000) {
        error = "option '--to' takes at most 1000 Hz, found '" + a.values["--to"] + "' (for example --to 200)";
        return false;
    }
    if (auto it = a.values.find("--per-octave"); it != a.values.end()) {
        int n = 0;
        auto [ptr, ec] = std::from_chars(it->second.data(), it->second.data() + it->second.size(), n);
        // The whole text must be digits of an int: "12.5" stops at the point and is refused,
        // though 12 was read.
        if (ec != std::errc() || ptr != it->second.data() + it->second.size() || n < 1 || n > 96) {
            error = "option '--per-octave' needs a whole number from 1 to 96, found '" + it->second +
                    "' (for example --per-octave 12)";
            return false;
        }
        o.per_octave = n;
    }
    switch (command) {
    case LargeSignalCommand::distortion:
        if (!above_zero(a, known, "--voltage", o.voltage, error, "10")) return false;
        break;
    case LargeSignalCommand::compression: {
        auto it = a.values.find("--voltages");
        // compression has no default voltages, so a missing or empty list is an error before
        // voltage_list sees it.
        if (it == a.values.end() || it->second.empty()) {
            error = "compression needs the voltages to compare: --voltages 1,2.83,10";
            return false;
        }
        if (!voltage_list(it->second, o.voltages, error)) return false;
        if (!above_zero(a, known, "--noise-length", v, error, "60")) return false;
        if (v) o.noise_seconds = *v;
        // The length sets the cost of the noise run: 3600 s at the 48000 samples/s of
        // heat_under_noise is 172.8 million steps.
        if (o.noise_seconds > 3600) {
            error = "option '--noise-length' takes at most 3600 s, found '" + a.values["--noise-length"] + "'";
            return false;
        }
        break;
    }
    case LargeSignalCommand::maxspl:
        if (!above_zero(a, known, "--thd", v, error, "10")) return false;
        if (v) o.thd_limit = *v;
        // Read with helper_number and not above_zero, because a temperature in degC need not be
        // above 0.
        if (!helper_number(a, known, "--coil-limit", v, error)) return false;
        if (v) o.coil_limit = *v;
        if (!above_zero(a, known, "--max-voltage", v, error, "200")) return false;
        if (v) o.max_voltage = *v;
        break;
    }
    return true;
}

}  // namespace lfsim
