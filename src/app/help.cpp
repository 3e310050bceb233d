#include "app/help.hpp"

#include <cstdio>

#include "app/commands.hpp"

#ifndef LFSIM_VERSION
#define LFSIM_VERSION "0.0.0"
#endif

namespace lfsim {

const HelpDocument& help_document() {
    static const HelpDocument doc{
        "low-frequency response of a loudspeaker driver in chambers joined by ducts",
        {"lfsim [OPTION]...", "lfsim [OPTION]... plot [DIR]", "lfsim [OPTION]... steady [DIR]"},
        {
            "lfsim predicts the low-frequency response of a loudspeaker driver working into a main "
            "chamber and up to 12 sub-chambers joined by ducts. Each enclosure becomes a lumped "
            "model of moving masses, the diaphragm and the air plugs in the ducts, coupled by the "
            "air springs of the chambers. lfsim integrates the model in time under a sine, a linear "
            "sweep, random noise or a stepped sine from 10 to 400 Hz, and computes the spectrum of "
            "the area-weighted velocity sum of the masses by a direct Fourier sum.",
            "With no command, lfsim runs in the working folder: it reads the three input files, "
            "asks the console dialogue below on standard input, and writes its results beside the "
            "inputs. Standard output carries the program's console text only; errors and warnings "
            "go to standard error as one line each, \"lfsim: FILE: what is wrong\".",
        },
        {
            {"Commands",
             {
                 {"plot [DIR]",
                  "read the files of a finished run in DIR (default: the working folder) and write "
                  "the charts response.svg, spectrum.svg, excursion.svg and velocity.svg beside them. "
                  "A chart whose table is absent or empty is skipped with a line saying so, and so is one "
                  "whose table last_run.txt does not list: it comes from an earlier run."},
                 {"steady [DIR]",
                  "exact steady state of the same lumped model at 10..400 Hz, for every case of the "
                  "input files in DIR; writes steady_out.csv and steady_case_results.csv, and adds them to "
                  "last_run.txt when the folder has one."},
             }},
            {"Options",
             {
                 {"-C DIR, --directory DIR",
                  "work in DIR instead of the working folder, as make -C does. A DIR given to plot "
                  "or steady is taken relative to it. A folder that does not exist is an error."},
                 {"--exact-step",
                  "sequence simulations keep the time step their model was built with instead of the "
                  "six-decimal value read back."},
                 {"-q, --quiet",
                  "show no progress line. Without this option, when standard error is a terminal, "
                  "each long stage (the steps of a simulation, the bins of a spectrum, the frequencies "
                  "of a sequence) shows one line there with its progress, elapsed and remaining time, "
                  "cleared when the stage ends. Runs whose standard error is not a terminal never "
                  "show it."},
                 {"-h, --help", "show this text and exit."},
                 {"-V, --version", "show the version and exit."},
             }},
            {"Console dialogue",
             {
                 {"", "lfsim shows the signal menu and reads one answer, a number:"},
                 {"0", "sine wave; then asks \"input frequency[Hz]=\" and simulates about one second."},
                 {"1",
                  "linear sweep; then asks \"HIGH END FREQUENCY[Hz]=\" (kept within 200..400 Hz); the "
                  "sweep lasts 100/sweep-rate seconds."},
                 {"2", "random noise, the same sequence on every run."},
                 {"3",
                  "sequence of sine waves: one simulation at every whole frequency from 10 to 400 Hz, "
                  "each analysed at its own frequency."},
                 {"",
                  "Only the first case of a run uses the answer; every later case of cases.txt runs "
                  "as a sequence. The answers can come from a file: lfsim < answers.txt."},
             }},
            {"Input files",
             {
                 {"driver_parameters.txt",
                  "the driver: moving mass [g], effective radius of the diaphragm [cm], resonance "
                  "frequency [Hz], mechanical quality factor."},
                 {"analysis_option.txt",
                  "resolution bit (2^bit time steps per cycle, at most 10), Cp/Cv, force amplitude "
                  "[N], duct damping coefficient, vector-sum option (1 leaves the internal duct masses "
                  "out of the sum), sweep rate, debug level (0, 1 or 2)."},
                 {"cases.txt",
                  "one record per enclosure: label, number of sub-chambers n, volumes V0..Vn [l], duct "
                  "areas A1..A2n [cm^2], duct lengths L1..L2n [mm], and an end mark, 0 for the last "
                  "record."},
             }},
            {"Output files",
             {
                 {"x_vectors.csv, v_vectors.csv",
                  "time, force and the displacement [mm] or velocity [m/s] of every mass, one row per "
                  "time step (sine, sweep and noise runs)."},
                 {"normalized_x_vectors.csv, normalized_v_vectors.csv",
                  "the same weighted by the area ratio of each mass, with their sums."},
                 {"dftv.txt", "the velocity sum handed to the analysis."},
                 {"dft_parameters.txt, dft_result.csv",
                  "the time base and the band spectrum 0..400 Hz: frequency, level, phase, power, "
                  "real and imaginary part."},
                 {"dft_case_results.csv", "sequence cases: the same columns at each frequency 10..400 Hz."},
                 {"case_out.csv", "one row per case: its label and, for sequence cases, the 391 levels."},
                 {"debuglog.txt", "the diagnostic log."},
                 {"last_run.txt",
                  "the line \"lfsim run\" and the name of every file the last run wrote, one a line."},
                 {"response.svg, spectrum.svg, excursion.svg, velocity.svg",
                  "the charts written by plot: the levels of case_out.csv (with steady_out.csv dashed "
                  "when present), the band spectrum, and the last 100 ms of the displacements and "
                  "velocities."},
                 {"",
                  "A run writes every file to a temporary beside it (.NAME.lfsim-XXXXXX) and renames them "
                  "into place when it ends. A refused answer, a missing input, a run larger than the free "
                  "space of its file system, a file that cannot be written or an interrupt leaves the files "
                  "of the previous run as they were. A name that is a named pipe, a symbolic link or a "
                  "device is written in place. Above 1 GiB the run warns with its estimate."},
             }},
            {"Environment",
             {
                 {"LFSIM_THREADS",
                  "number of threads of a run, a whole number from 1 on (default: one worker per "
                  "core it may run on beside the run's own thread, that is the number of those cores "
                  "plus one). The results do not depend on it."},
             }},
            {"Exit status",
             {
                 {"0", "success."},
                 {"1", "an input file, an output file or an analysis failed; the message says which."},
                 {"2", "the command line was not understood."},
                 {"128+N",
                  "ended by signal N (SIGINT, SIGTERM or SIGHUP): the temporaries are removed and the files "
                  "of the previous run are unchanged."},
             }},
        },
    };
    return doc;
}

namespace {

// Appends text wrapped to width columns, each line starting at indent; column is where the
// current line already stands (a term written before the text).
void append_wrapped(std::string& out, std::string_view text, size_t indent, size_t width, size_t column) {
    bool line_started = false;  // a word of this text stands on the current line
    size_t p = 0;
    while (p < text.size()) {
        size_t end = text.find(' ', p);
        if (end == std::string_view::npos) end = text.size();
        std::string_view word = text.substr(p, end - p);
        if (line_started && column + 1 + word.size() > width) {
            out += '\n';
            column = 0;
            line_started = false;
        }
        if (column < indent) {
            out.append(indent - column, ' ');
            column = indent;
        } else if (line_started) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        line_started = true;
        p = end + 1;
    }
    out += '\n';
}

// Roff text: backslashes escaped, no line taken for a request, and the hyphens of an option
// ("--exact-step") kept as ASCII minus signs so that it can be copied from the page.
std::string roff(std::string_view text) {
    std::string out;
    bool in_option = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '-' && (i == 0 || text[i - 1] == ' ')) in_option = true;
        else if (c == ' ') in_option = false;
        if (c == '\\') out += "\\e";
        else if (c == '-' && in_option) out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

std::string render_help_text(const HelpDocument& doc, int width) {
    const size_t w = static_cast<size_t>(width);
    const size_t term_column = 2, text_column = 26;
    std::string out;
    for (size_t i = 0; i < doc.synopsis.size(); ++i) out += (i == 0 ? "Usage: " : "   or: ") + std::string(doc.synopsis[i]) + "\n";
    append_wrapped(out, "lfsim: " + std::string(doc.summary) + ".", 0, w, 0);
    for (std::string_view paragraph : doc.description) {
        out += '\n';
        append_wrapped(out, paragraph, 0, w, 0);
    }
    for (const HelpSection& section : doc.sections) {
        out += "\n" + std::string(section.title) + ":\n";
        for (const HelpEntry& e : section.entries) {
            if (e.term.empty()) {
                append_wrapped(out, e.text, term_column, w, 0);
                continue;
            }
            out.append(term_column, ' ');
            out += e.term;
            size_t column = term_column + e.term.size();
            if (column + 2 > text_column) {
                out += '\n';
                column = 0;
            }
            append_wrapped(out, e.text, text_column, w, column);
        }
    }
    return out;
}

std::string render_man_page(const HelpDocument& doc, std::string_view version) {
    std::string out = ".TH LFSIM 1 \"\" \"lfsim " + roff(version) + "\" \"User Commands\"\n";
    out += ".SH NAME\nlfsim \\- " + roff(doc.summary) + "\n";
    out += ".SH SYNOPSIS\n";
    for (size_t i = 0; i < doc.synopsis.size(); ++i) {
        if (i > 0) out += ".br\n";
        out += roff(doc.synopsis[i]) + "\n";
    }
    out += ".SH DESCRIPTION\n";
    for (size_t i = 0; i < doc.description.size(); ++i) {
        if (i > 0) out += ".PP\n";
        out += roff(doc.description[i]) + "\n";
    }
    for (const HelpSection& section : doc.sections) {
        out += ".SH " + upper(section.title) + "\n";
        for (const HelpEntry& e : section.entries) {
            if (e.term.empty()) {
                out += ".PP\n" + roff(e.text) + "\n";
            } else {
                out += ".TP\n.B " + roff(e.term) + "\n" + roff(e.text) + "\n";
            }
        }
    }
    return out;
}

int print_help() {
    std::fputs(render_help_text(help_document()).c_str(), stdout);
    return 0;
}

const char* program_version() { return LFSIM_VERSION; }

int print_version() {
    std::printf("lfsim %s\n", program_version());
    return 0;
}

}  // namespace lfsim
