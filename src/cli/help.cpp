/*
 * Keeps the whole manual of lfsim as one constant document and renders it in two formats, wrapped
 * plain text and roff source for a man page. help_document() builds the tree of summary, usage
 * lines, description paragraphs and titled sections once, and both renderers walk it through const
 * references, so a text edited there changes in both outputs. The text renderer breaks lines
 * itself with append_wrapped(); the man page leaves line filling to the formatter and needs roff()
 * to keep its texts from being read as markup. The printing functions send the text help or the
 * version to standard output.
 */
#include "cli/help.hpp"

#include <cstdio>


#ifndef LFSIM_VERSION
#define LFSIM_VERSION "0.0.0"
#endif

namespace lfsim {

// The document is built on the first call and the same object is handed out on later ones.
// Initialisation of a function-local static is thread-safe in C++, so callers need no set-up step
// and no lock, and as the object is const they can read it side by side.
const HelpDocument& help_document() {
    // The braces are positional: summary, usage lines, description paragraphs, then sections of a
    // title with its {term, text} entries. Adjacent literals are joined without a separator, so a
    // piece that continues in the next one must carry the space itself. Keep newlines and tabs out
    // of the texts: append_wrapped() splits at spaces alone, and roff() guards just the first
    // character of a text. Figures such as the 17 m/s duct speed are plain words here, not read
    // from the code that uses them, so a changed default has to be changed here by hand.
    static const HelpDocument doc{
        "low-frequency response of a loudspeaker driver in chambers joined by ducts",
        {"lfsim [OPTION]...", "lfsim [OPTION]... plot [DIR]", "lfsim [OPTION]... steady [DIR]",
         "lfsim [OPTION]... response [DIR] [--from HZ] [--to HZ] [--per-octave N]",
         "lfsim [OPTION]... steady|response|plot DESIGN.toml...", "lfsim [OPTION]... convert [DIR]",

         "lfsim [OPTION]... driver [DIR] --fs HZ --qms Q --qes Q --vas L ...",
         "lfsim [OPTION]... driver [DIR] --database FILE --model NAME ...",
         "lfsim [OPTION]... driver ... --design NAME.toml",
         "lfsim [OPTION]... drivers FILE [--search TEXT] [--where EXPR]...",
         "lfsim [OPTION]... duct [DIR] --volume L --area CM2 --tuning HZ ...",
         "lfsim [OPTION]... duct DESIGN.toml [--duct NAME] --tuning HZ",
         "lfsim [OPTION]... optimise [DIR]",
         "lfsim [OPTION]... simulate DESIGN.toml... [--signal NAME] [OPTION]...",
         "lfsim [OPTION]... new KIND NAME.toml ...",
         "lfsim [OPTION]... box DESIGN.toml --wall MM [--ratio D:W:H] ...",
         "lfsim [OPTION]... distortion DESIGN.toml... [--voltage V] ...",
         "lfsim [OPTION]... compression DESIGN.toml... --voltages V,V,... ...",
         "lfsim [OPTION]... maxspl DESIGN.toml... [--thd PCT] [--coil-limit C] ...",
         "lfsim [OPTION]... sweep SWEEP.toml [--task-index I --task-count N]",
         "lfsim [OPTION]... sweep --merge FILES...|FOLDER",
         "lfsim [OPTION]... page [DESIGN.toml...] [--output FILE]",
         "lfsim [OPTION]... serve [DIR] [--port N]"},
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
                  "the charts response.svg, spectrum.svg, excursion.svg and velocity.svg beside them, "
                  "and the response_*.svg charts when the tables of response are there. "
                  "A chart whose table is absent or empty is skipped with a line saying so, and so is one "
                  "whose table last_run.txt does not list: it comes from an earlier run."},
                 {"steady [DIR]",
                  "exact steady state of the same lumped model at 10..400 Hz, for every case of the "
                  "input files in DIR; writes steady_out.csv and steady_case_results.csv, and adds them to "
                  "last_run.txt when the folder has one."},
                 {"response [DIR]",
                  "the designer's view of every case of DIR: the driver's voice coil of drive.toml on a "
                  "voltage, the SPL in dB at a distance, the impedance, the cone excursion and the air "
                  "speed in every duct, exactly in the frequency domain. Writes "
                  "response_case<label>.csv, case<label>.frd, case<label>.zma and response_summary.csv, "
                  "and prints the driver's parameters and one line per case, with the largest voltage "
                  "within every limit (xmax, pe, each duct's air speed, each radiator's xmax) and which limit "
                  "sets it where; warns when the excursion exceeds xmax, a duct's air the duct speed (17 m/s) "
                  "or a radiator its xmax."},
                 {"steady|response|plot DESIGN.toml...",
                  "the same for design files (arguments ending in .toml, found in the working folder) in place of "
                  "a folder: each design is one case named by its file name without .toml (response_vented.csv, "
                  "vented.frd, vented.zma; rows labelled vented.toml in the steady tables). steady also prints "
                  "each design's natural frequencies and the stability of the explicit step; plot draws the "
                  "response charts straight from the designs and takes --from, --to and --per-octave. Every "
                  "design is checked before anything is written."},
                 {"convert [DIR]",
                  "write every case of DIR as a design file case<label>.toml, with the analysis options it runs "
                  "with and the keys of DIR's drive.toml; response on the design files gives the folder's "
                  "response_case<label>.csv byte for byte."},
                 {"driver [DIR] --fs HZ --qms Q ...",
                  "(--qes Q | --bl TM | --qts Q) (--vas L --sd CM2 | --mms G [--sd CM2 | --diameter CM]) --re "
                  "OHM [--le MH] [--xmax MM] [--pe W] [--force]: a driver from its data sheet: derives the whole Thiele-Small set (Sd = pi*a^2, Cms = "
                  "1/((2*pi*fs)^2*Mms), Vas = rho*c^2*Sd^2*Cms, Rms, Qes = 2*pi*fs*Mms*Re/Bl^2, Qts, the "
                  "reference efficiency and the sensitivity, with the model's pi 3.141592, rho 1.2 and p0 "
                  "101300), prints it with units, and writes driver_parameters.txt and drive.toml into DIR "
                  "(default: the working folder). Give fs, Qms and Re; Qes, Bl or Qts; and Vas with Sd, "
                  "Mms with Sd or the diameter, or Vas with Mms. Units: --vas litres, --sd cm², --mms g, "
                  "--diameter cm, --le mH, --xmax mm, --pe W. Redundant values that disagree by more than "
                  "2 % are a warning naming both (Bl wins over Qes, Mms over Vas, Sd over the diameter); "
                  "impossible ones are errors. Files already there are replaced only with --force."},
                 {"driver --database FILE --model NAME [--vendor NAME] [--entry N]",
                  "takes the values from an XML driver database: one <speaker vendor=... model=... fs=... "
                  "qts=... vas=... sd=... .../> element per driver, every value an attribute: fs Hz, qts, qes, "
                  "qms, vas litres, sd m², re and z ohm, bl T·m, le mH, mms g, cms m/N, rms kg/s, xmax mm, pe "
                  "W, spl dB, dia (the nominal size, not used for the area) m, vc; a unit after the number "
                  "(bl=\"5.82 N/A\", cms=\"2.25 mm/N\") is checked and converted, an unknown one makes that "
                  "entry unusable; absent or 0 is unknown. When its values disagree, the maker's fs, Qts and "
                  "Vas are kept, the rest derived from them, and a warning says what was derived and what "
                  "dropped. Options given beside it override its values; names are matched with spaces "
                  "around them trimmed; a model that is not there names the nearest ones; values the set "
                  "lacks are an error naming them. An entry that cannot be read blocks no other; the same "
                  "vendor and model twice are listed, and --entry N takes the N-th driver of the file."},
                 {"driver ... --design NAME.toml [--force]",
                  "with a data sheet's options or --database, writes the design file NAME.toml (relative to "
                  "-C DIR) instead of driver_parameters.txt and drive.toml: its [driver] (mass, radius, fs, "
                  "qms, re, bl, le, xmax, pe, back \"box\", front \"outside\") and a sealed box of Vas as "
                  "a starting point, ready for lfsim response NAME.toml."},
                 {"drivers FILE [--search TEXT] [--where EXPR]...",
                  "lists the drivers of a database that match, one row each: vendor, model, fs, qts, vas, sd, "
                  "re, z, bl, mms, xmax, pe and spl in the database's own units (\"-\" for unknown), and "
                  "how many matched. --search finds TEXT in the vendor or the model, letter case aside; each "
                  "--where (\"fs<30\", \"xmax>=8\", \"cms<0.5 mm/N\") compares a numeric attribute with "
                  "<, <=, >, >= or =, and all must hold; a driver that lacks the value does not match. An "
                  "entry that cannot be read is left out with a warning."},
                 {"duct [DIR] --volume L --area CM2 --tuning HZ [--ends E] [--count N]",
                  "the duct length that tunes a chamber of that volume to the frequency in the lumped model "
                  "(L = A*gamma*p0/(rho*V*omega^2): the effective length, the one cases.txt and design files take), and the "
                  "physical length after the end correction k*d (d the diameter of a round duct of that area; "
                  "k 0.850 for --ends flanged, 0.732 for one-flanged, the default, 0.614 for free). --width MM "
                  "--height MM in place of --area: a slot (the end correction of a baffled rectangle); --count N: N "
                  "such ducts, one air plug of N times the area. Cp/Cv of DIR's analysis_option.txt, else 1.4. When DIR "
                  "holds drive.toml and driver_parameters.txt, also the least duct "
                  "area that keeps the peak air speed of a vented box of that volume within drive.toml's duct_speed "
                  "(17 m/s) at the tuning under its drive; without them, what the air speed needs."},
                 {"duct DESIGN.toml [--duct NAME] --tuning HZ",
                  "the same for a duct of a design file (--duct names it among several): its chamber, or the two "
                  "it joins in series, the design's air, the duct's shape, count and ends; with the voice coil, "
                  "its air speed at the tuning under the design's drive and the least area for [limits] "
                  "duct_speed, from the exact solve of the whole design."},
                 {"optimise [DIR]",
                  "searches the values of a case of cases.txt or of a design file that optimise.toml names, "
                  "within their bounds, "
                  "for the flattest SPL between two frequencies or the least rms deviation from the levels of "
                  "an FRD file (at its own points), with the excursion within xmax, the peak duct air speed "
                  "within a bound and, with [target] guard_db, the SPL outside the band near the band's level, "
                  "over response's whole range at the voltage of drive.toml, and every varied duct longer than "
                  "its end correction; each evaluation is the exact solve of response. A seeded sample over "
                  "every thread, then local polishes from its best points side by side: the same result for "
                  "the same file at any number of threads. When no values keep the limits, it writes the "
                  "nearest and ends with an error naming the limit. Writes "
                  "cases_optimised.txt (all records, the optimised one changed: copy it over cases.txt) or "
                  "NAME_optimised.toml (the design file with the new values in place), the tables response "
                  "writes for it (response_case<label>_optimised.csv, case<label>_optimised.frd and .zma, or "
                  "response_NAME_optimised.csv, ...), and reports the values, the objective, which limits "
                  "bind and the evaluations used."},
                 {"sweep SWEEP.toml [--task-index I --task-count N]",
                  "solves every design of a sweep file: its design file with the values of each [[vary]] over a "
                  "list, a range in steps (linear or log) or a seeded sample of [sample] points, the lists and "
                  "ranges as a grid; each design's summary, as response's, one row of sweep_NAME.csv beside the "
                  "sweep file, the values that made it first, over every thread and the same at any number of "
                  "them. With --task-index I --task-count N, only the rows whose point k has k mod N = I, in "
                  "sweep_NAME.part-I-of-N.csv."},
                 {"sweep --merge FILES...|FOLDER",
                  "joins the shares sweep_NAME.part-I-of-N.csv (the files, or every such file of the folder) "
                  "into sweep_NAME.csv beside them, exactly the table one run writes; every share must be there "
                  "once and all of one sweep."},
                 {"simulate DESIGN.toml...",
                  "steps each design in time under a voltage, with its voice coils in the loop, its box losses "
                  "and drive filters: --signal sine (--frequency HZ, --fade CYCLES of smooth start, default 4), "
                  "burst (the default: --cycles N under a Hann window, default 6.5, at --frequency HZ, default "
                  "50), sweep (logarithmic, --from HZ --to HZ, default 20 to 200), noise (pink, --seed N), step, "
                  "or wav (--wav FILE: 16, 24 or 32-bit integer or float; --channel N or mix, the default; "
                  "--full-scale V, the peak voltage of digital full scale, default 1.414 times the voltage). "
                  "--voltage V is the rms of the sine, burst, sweep and noise and the step's level (default the "
                  "design's [drive] voltage); --length S (default: 1 s sine, three bursts' length, 5 s sweep, "
                  "10 s noise, 0.5 s step, a WAV file's own); --rate HZ the output rate (default 48000); "
                  "--every N a row of the table every N samples; --substeps N at least N steps a sample; "
                  "--listen a 16-bit WAV normalised to its peak as well. Writes simulate_NAME.csv (time_s, "
                  "voltage_v, current_a, excursion_mm, each radiator's excursion and duct's velocity, "
                  "pressure_pa), NAME_pressure.wav (32-bit float, Pa) and simulate_summary.csv (peak, rms, "
                  "mean and crest factor of each quantity, and each limit exceeded with when), and prints the "
                  "summary."},
                 {"new KIND NAME.toml (--driver FILE | --fs HZ ...)",
                  "KIND sealed, vented, radiator, bandpass4 or bandpass6: writes a whole design file sized by an alignment for the driver of FILE's [driver] (or of the "
                  "data-sheet options of driver): sealed for --qtc Q (default 0.707; Vb = Vas/((Qtc/Qts)^2 - 1)), "
                  "vented for --alignment QB3, SBB4, BB4 or C4 (default QB3 up to Qts 0.3827, C4 above) with its "
                  "port (--port-area CM2, or the least area for --port-speed M/S, default 17, at --voltage V, "
                  "default 2.83), radiator the same box with a passive radiator of --radiator-area CM2 whose mass "
                  "tunes it, bandpass4 a closed rear chamber for --qtc and a vented front chamber of "
                  "Vf = 2*Qts^2*Vas tuned to fs*Qtc/Qts (a flat band-pass; --port-area, default a quarter of Sd), "
                  "bandpass6 both chambers vented, the flattest band whose -3 dB edges are --passband-low HZ and "
                  "--passband-high HZ (its ports as vented sizes them). "
                  "A file already there is replaced only with --force."},
                 {"box DESIGN.toml --wall MM [--ratio D:W:H] [--inner|--outer] [--port-wall MM]",
                  "each chamber of the design its own box of panels MM thick: the inner and outer dimensions in "
                  "the ratio depth:width:height (default 0.618:1:1.618, of the inside, or of the outside with "
                  "--outer) that hold its volume beside the driver's displacement, the port tubes (--port-wall, "
                  "default 3 mm) and its bracing; writes the cut list DESIGN_box.csv and the drawing of the "
                  "panels with the cut-outs DESIGN_box.svg. A port longer than the box is deep is an error."},
                 {"distortion DESIGN.toml... [--voltage V]",
                  "at each frequency (--from HZ, --to HZ, --per-octave N: default 20, 200, 12) a sine of V rms "
                  "(default the design's [drive] voltage) from rest to its steady state, with the design's "
                  "large-signal terms and the coil at its ambient temperature; the harmonics 2 to 5 of the "
                  "pressure and of each driver's excursion over whole periods. Settled when no harmonic of any "
                  "of them moves by more than 1e-9 of its fundamental between windows of 0.1 s, twice in a row "
                  "(at most 30 s, then a warning). Writes distortion_NAME.csv: frequency_hz, voltage_v, spl_db, "
                  "h2_spl_db, h2_percent ... h5_percent, thd_percent, excursion_mm, excursion_dc_mm, "
                  "excursion_h2_percent ... excursion_thd_percent, settled_s."},
                 {"compression DESIGN.toml... --voltages V,V,...",
                  "at each voltage and frequency the settled sine's SPL below the frequency solve's SPL scaled "
                  "to that voltage (compression_db); with a [driver.thermal] table also after --noise-length S "
                  "(default 60) of pink noise at that voltage rms has heated the coil, held at that temperature "
                  "for the sine (hot_spl_db, hot_compression_db). Writes compression_NAME.csv, a row per voltage "
                  "and frequency."},
                 {"maxspl DESIGN.toml... [--thd PCT] [--coil-limit C] [--max-voltage V]",
                  "at each frequency the loudest sine whose pressure's THD stays within PCT % (default 10) and "
                  "whose coils with a thermal table settle within C degC (default 150), by doubling the voltage "
                  "from 1 V up to V (default 200) and halving the bracket to 1 %; beside it response's largest "
                  "SPL within xmax and the other limits. Writes maxspl_NAME.csv."},
                 {"page [DESIGN.toml...] [--output FILE]",
                  "writes the design page FILE (default lfsim-design.html, relative to -C DIR) with the design "
                  "files in it: one HTML file that opens in a browser from the disk, with no server and no network, "
                  "and runs lfsim's own design and response code there. A slider and a field for every value; "
                  "SPL with the largest SPL, impedance, excursion with xmax, duct air speed, group delay and "
                  "phase overlaid for several designs against a reference; f3, tuning, peak and the largest "
                  "voltage with its limit; drivers from a database file; the design saved as TOML, the curves as "
                  "FRD and ZMA, the charts as SVG or PNG. Every design is checked first. Only a build configured "
                  "with -DLFSIM_WEB=ON has the page; any other says so."},
                 {"serve [DIR] [--port N]",
                  "serves the same page over HTTP to this machine alone (127.0.0.1, port 8080; --port 0 takes a "
                  "free one and prints it) with the design files of DIR (default: the working folder) in it, "
                  "read again on every request, so that a reload shows them as they are on the disk. A file "
                  "that is not a design is left out with a warning. The page does not need it."},
             }},
            {"Options",
             {
                 {"-C DIR, --directory DIR",
                  "work in DIR instead of the working folder, as make -C does. A DIR or a design file given to "
                  "a command is taken relative to it. A folder that does not exist is an error."},
                 {"--stored-step",
                  "sequence simulations after the first step with the time step as stored in "
                  "dftv.txt, as lfsim 0.1 did. That six-decimal value is not the step the model was "
                  "built with, so their sines run slightly sharp or flat of the analysed frequency and "
                  "the levels read low at bits 8 to 10 (at bit 10 by up to 13 dB at 400 Hz, with a "
                  "false notch at 284 Hz); lfsim warns by how much. Use it only to reproduce results "
                  "stored by lfsim 0.1, byte for byte."},
                 {"--exact-step",
                  "the default since the stored step became --stored-step: every simulation of a "
                  "sequence steps with the time step its model was built with, and its levels follow "
                  "the steady state of lfsim steady. Accepted for scripts written for lfsim 0.1; it "
                  "changes nothing and cannot be combined with --stored-step."},
                 {"--signal NAME",
                  "answer the signal menu with NAME: sine, sweep, noise or sequence, or the number the "
                  "menu gives it (0 to 3). Standard output and every file are byte for byte what the "
                  "same answer typed on standard input gives: the menu and its prompts are still "
                  "shown, as they are for piped answers. With sine or sweep and no --frequency, the "
                  "frequency question is read from standard input as usual."},
                 {"--frequency HZ",
                  "answer the frequency question of --signal sine or --signal sweep, read as the typed "
                  "answer would be. Given without --signal, or with noise or sequence, which ask no "
                  "frequency, it is a usage error."},
                 {"--from HZ, --to HZ",
                  "the frequency range of response (default 10 to 400 Hz)."},
                 {"--per-octave N",
                  "points per octave of response (default 48): the frequencies are HZ*2^(k/N) for k = 0, "
                  "1, ... up to the last not above --to."},
                 {"-q, --quiet",
                  "show no progress line. Without this option, when standard error is a terminal, "
                  "each long stage (the steps of a simulation, the bins of a spectrum, the frequencies "
                  "of a sequence) shows one line there with its progress, elapsed and remaining time, "
                  "cleared when the stage ends. Runs whose standard error is not a terminal never "
                  "show it."},
                 {"--wait",
                  "a command that writes in a folder (a run, plot, steady, response, convert, driver, "
                  "optimise) takes it for itself while it runs, so that two of them cannot mix their "
                  "results. Another lfsim writing there stops it with an error naming that process; "
                  "with --wait it waits until that one has ended, and then runs. duct, which only "
                  "reads, is never held up."},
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
                  "as a sequence. The answers can come from a file (lfsim < answers.txt) or from the "
                  "options --signal and --frequency."},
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
                 {"optimise.toml",
                  "for optimise: [design] case = LABEL or file = \"NAME.toml\"; one [[vary]] per value, "
                  "value = \"V1\" (V0..Vn in litres, A1..A2n in cm², L1..L2n in mm; of a design file "
                  "NAME.volume, NAME.area, NAME.length, NAME.mass), min, max; [target] kind = \"flat\" with from and "
                  "to (Hz, 1 to 20000), or kind = \"curve\" with file (an FRD file; from and to default to "
                  "its range); per_octave (12); [limits] xmax (mm, default drive.toml's), duct_speed (m/s, 17); [search] "
                  "evaluations (4000), seed (1). Errors name the line and the key."},
                 {"drive.toml",
                  "for response, duct and optimise: re (voice-coil DC resistance, ohm, required), bl (force factor, "
                  "T·m) or qes (electrical Q), le (inductance, mH, default 0), rg (amplifier and cable, "
                  "ohm, 0), voltage (rms, 2.83), distance (m, 1), space (\"half\" or \"full\"), xmax "
                  "(one-way peak excursion, mm), pe (power rating into Re, W), duct_speed (m/s, 17), highpass_hz "
                  "and highpass_order (a Butterworth high-pass of order 1 to 4 on the voltage, default 2), "
                  "linkwitz_f0, linkwitz_q0, linkwitz_fp, linkwitz_qp (a Linkwitz transform, Hz and Q)."},
                 {"DESIGN.toml",
                  "a design file: any network of chambers joined by the driver, ducts and passive radiators. "
                  "[driver] (or [[driver]] once for each of several drivers): name (\"driver\", or \"driver1\", "
                  "\"driver2\", ...), mass (g, Mms), radius (cm), fs (Hz), qms, back and front (a chamber's name or "
                  "\"outside\"; a positive voltage moves the cone toward its front), polarity (\"normal\" or "
                  "\"reversed\"), and the coil keys of "
                  "drive.toml: re (ohm), bl (T·m) or qes, le (mH), xmax (mm), pe (W). [[chamber]]: name, volume "
                  "(litre), and its losses as Small's Qs at a reference frequency: ql (leakage), qa (absorption), "
                  "loss_hz (Hz; default the chamber's Helmholtz frequency), fill (fraction filled with fibre, "
                  "0..1), fill_density (kg/m^3, 12), fill_heat (J/(kg·K), 1300). [[duct]]: name, from, to "
                  "(chamber names or \"outside\"; air moving from `from` to `to` counts positive), area (cm^2) or "
                  "shape = \"slot\" with width and height (mm), count (identical ducts, 1), length (mm, acoustic, "
                  "end corrections included) or physical_length (mm, as built), ends (\"flanged\", "
                  "\"one_flanged\" or \"free\"), damping (N·s/m per m of length per m of diameter; default [air] "
                  "duct_damping), qp (the Q of its flow loss). Names are unique across drivers, chambers, ducts "
                  "and radiators. [[radiator]]: name, "
                  "from, to, area (cm^2), mass (g), fs (Hz), qms, xmax (mm). [drive]: voltage (V rms, 2.83), rg "
                  "(ohm, 0), distance (m, 1), space (\"half\"), wiring (\"parallel\" or \"series\", of several drivers), and the filter keys of "
                  "drive.toml. [limits]: "
                  "duct_speed (m/s, 17). [air]: cp_cv (1.4), pressure (Pa, 101300), density "
                  "(kg/m^3, 1.2), duct_damping (of a duct without damping, 0; a design file reads no other "
                  "file). [analysis]: force (N, 1), resolution_bit (10), velocity_sum (\"open\" or "
                  "\"all\", for steady). At most 25 moving masses. See examples/*.toml."},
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
                  "real and imaginary part (see Spectrum columns)."},
                 {"dft_case_results.csv", "sequence cases: the same columns at each frequency 10..400 Hz."},
                 {"case_out.csv", "one row per case: its label and, for sequence cases, the 391 levels (the SPL "
                                  "column)."},
                 {"debuglog.txt", "the diagnostic log."},
                 {"response_case<label>.csv",
                  "written by response: per frequency the SPL [dB], its phase and group delay, the "
                  "impedance and its phase, the peak excursion [mm], the peak air speed in every duct "
                  "[m/s] and, with xmax or pe, the largest SPL within them."},
                 {"case<label>.frd, case<label>.zma",
                  "the SPL and the impedance with their phases, in the text format of crossover and "
                  "measurement tools."},
                 {"response_summary.csv",
                  "one row per case: the passband level, the -3, -6 and -10 dB points below it, a notch "
                  "inside the band, the peak, the tuning, the largest excursion and duct air speed, and the "
                  "largest voltage within xmax and pe."},
                 {"last_run.txt",
                  "the line \"lfsim run\" and the name of every file the last run wrote, one a line."},
                 {"response.svg, spectrum.svg, excursion.svg, velocity.svg",
                  "the charts written by plot: the levels of case_out.csv (with steady_out.csv dashed "
                  "when present), the band spectrum, and the last 100 ms of the displacements and "
                  "velocities."},
                 {"response_*.svg",
                  "the charts written by plot from the tables of response, every case overlaid: "
                  "response_spl.svg (with xmax or pe, the largest SPL within them in a second panel), "
                  "response_impedance.svg (magnitude and phase), "
                  "response_excursion.svg (with the xmax line), response_duct_velocity.svg (the fastest "
                  "duct of each case, with the 17 m/s line) and response_group_delay.svg."},
                 {"",
                  "A run writes every file to a temporary beside it (.NAME.lfsim-XXXXXX) and renames them "
                  "into place when it ends. A refused answer, a missing input, a run larger than the free "
                  "space of its file system, a file that cannot be written or put in place, or an interrupt "
                  "leaves the files of the previous run as they were. A name that is a named pipe, a symbolic link or a "
                  "device is written in place. Above 1 GiB the run warns with its estimate."},
             }},
            {"Spectrum columns",
             {
                 {"", "Each row of dft_result.csv, dft_case_results.csv and steady_case_results.csv holds, "
                      "for one frequency, the Fourier sum of the velocity sum, bin = Re + i*Im:"},
                 {"frequency[Hz]", "the frequency of the bin."},
                 {"SPL",
                  "the level, 10*ln(0.6*|bin|^2 / 0.00002), with the natural logarithm: it is not in "
                  "decibels. A difference of levels divided by 2.303 is one in decibels (0.115 is "
                  "0.05 dB). case_out.csv and steady_out.csv hold this column."},
                 {"phase",
                  "atan(Im/Re) in degrees, folded into -90..90: a bin whose Re is negative reads 180 "
                  "degrees off. The Re and Im columns give the full angle, atan2(Im, Re)."},
                 {"Pa", "0.6*|bin|^2 = 0.6*(Re^2 + Im^2), the quantity SPL is the level of."},
                 {"Re, Im",
                  "the real and imaginary Fourier sums; a steady sine of amplitude A in the velocity "
                  "sum gives |bin| = pi*A over the one-second window."},
             }},
            {"Environment",
             {
                 {"LFSIM_THREADS",
                  "number of threads of a run, a whole number from 1 on (default: one worker per "
                  "core it may run on beside the run's own thread, that is the number of those cores "
                  "plus one). The results do not depend on it."},
                 {"LFSIM_LANES",
                  "vector lanes of the time step: 128 for two doubles at a time, 256 for four (AVX) "
                  "at every model size (default: four where the processor has AVX and the model "
                  "more than seven masses, otherwise two). The results do not depend on it."},
             }},
            {"Exit status",
             {
                 {"0", "success."},
                 {"1", "an input file, an output file or an analysis failed; the message says which."},
                 {"2",
                  "the command line was not understood (an unknown option or command, a --signal or "
                  "--frequency that does not fit, --stored-step with --exact-step)."},
                 {"128+N",
                  "ended by signal N (SIGINT, SIGTERM or SIGHUP): the temporaries are removed and the files "
                  "of the previous run are unchanged. A signal that comes while the new files move into "
                  "place waits until all are in place, and the command finishes with its own status."},
             }},
            {"Examples",
             {
                 {"lfsim -C enclosure --signal sine --frequency 60",
                  "run the folder enclosure (which holds the three input files) under a 60 Hz sine, "
                  "asking nothing; the same as printf '0\\n60\\n' | lfsim -C enclosure."},
                 {"lfsim --signal sequence && lfsim plot",
                  "the stepped-sine response 10..400 Hz of every case in the working folder, then its "
                  "chart response.svg beside case_out.csv."},
                 {"lfsim steady",
                  "the exact steady state of the same cases in milliseconds, in steady_out.csv; lfsim "
                  "plot then draws it dashed over the simulated response of case_out.csv."},
                 {"lfsim < answers.txt",
                  "the dialogue answered from a file: 3 for the sequence, or 0 and the frequency on the "
                  "next line for a sine."},
                 {"lfsim driver --fs 40 --qms 5 --qes 0.5 --vas 45 --sd 201 --re 6",
                  "driver_parameters.txt and drive.toml for a driver from its data sheet."},
                 {"lfsim duct --volume 20 --area 12 --tuning 40",
                  "the length of a 12 cm² duct that tunes 20 litres to 40 Hz."},
                 {"lfsim optimise && cp cases_optimised.txt cases.txt && lfsim response",
                  "the design of optimise.toml searched and kept, and its response written for lfsim plot."},
                 {"lfsim sweep sweep_vented.toml",
                  "the summary of every box of the sweep file, one row each, in sweep_vented.csv."},
                 {"lfsim sweep sweep_vented.toml --task-index 1 --task-count 4",
                  "the second of four interleaved shares of that sweep (one per machine, say), in "
                  "sweep_vented.part-1-of-4.csv; once all four are written, lfsim sweep --merge . joins them "
                  "into the same sweep_vented.csv."},
                 {"lfsim simulate vented.toml --signal burst --frequency 40 --voltage 20",
                  "a 6.5-cycle tone burst of 40 Hz at 20 V rms into the vented box: excursion, port air speed "
                  "and pressure in simulate_vented.csv, the pressure in vented_pressure.wav, and when xmax, "
                  "the duct speed or pe were exceeded."},
                 {"lfsim simulate sealed.toml --signal sine --frequency 30 --length 2",
                  "a 30 Hz sine with a smooth start, two seconds of it."},
                 {"lfsim simulate bandpass6.toml --signal sweep --from 20 --to 200 --length 10",
                  "a ten-second logarithmic sweep from 20 to 200 Hz."},
                 {"lfsim simulate sealed.toml --signal noise --voltage 4 --seed 3 --length 30",
                  "30 s of pink noise at 4 V rms, the same noise for the same seed."},
                 {"lfsim simulate sealed.toml --signal step --voltage 1 --length 0.2",
                  "the response to a 1 V step."},
                 {"lfsim simulate vented.toml --wav music.wav --full-scale 20 --listen",
                  "a music file with full scale at 20 V peak, and vented_listen.wav to listen to; add "
                  "--every 48 for a table row every millisecond in place of every sample."},
                 {"lfsim --stored-step --signal sequence",
                  "the sequence levels as lfsim 0.1 computed them, to compare with results it stored."},
             }},
        },
    };
    // Returning a reference is sound because the document is static and lasts until the program
    // ends; with an automatic variable the reference would dangle on return. Callers may keep it
    // as long as they like during the run.
    return doc;
}

namespace {

// Appends text wrapped to width columns, each line starting at indent; column is where the
// current line already stands (a term written before the text).
void append_wrapped(std::string& out, std::string_view text, size_t indent, size_t width, size_t column) {
    // Kept apart from column because a term printed before the text makes column positive although
    // no word of the text stands there yet. While it is false the first word is neither moved to a
    // new line nor given a separating space, so the text starts beside its term.
    bool line_started = false;  // a word of this text stands on the current line
    // p is the start of the next word and moves forward by at least one character a turn, so the
    // loop ends. An empty text skips the loop and yields just the final newline.
    size_t p = 0;
    while (p < text.size()) {
        // Words end at a space and at nothing else. A hyphenated word or an option with its
        // brackets, such as [--per-octave, therefore stays in one piece and is never broken across
        // lines.
        size_t end = text.find(' ', p);
        // The last word has no space behind it, so find() gives npos; the end of the text takes
        // its place. Without this, the step to the next word below would add 1 to npos, wrap round
        // to 0 and start the text again without end.
        if (end == std::string_view::npos) end = text.size();
        // A view into text, nothing is copied. Two spaces in a row give an empty word here, which
        // still gets its separating space further down, so "a  b" keeps both spaces when it stays
        // on one line.
        std::string_view word = text.substr(p, end - p);
        // The 1 is the space that would go before the word, and a line may fill the width exactly.
        // With width 80 and column 70, a word of 9 gives 70 + 1 + 9 = 80 and stays; one of 10
        // gives 81 and moves down. The test of line_started means that a word too long for any
        // line is put on a line by itself and runs past the margin, instead of causing empty
        // lines.
        if (line_started && column + 1 + word.size() > width) {
            // Just ends the line and resets the state. The indent of the new line is left to the
            // padding below, which sees column 0, so continuation lines and the first line share
            // one piece of code. No space is written before the break, so wrapping leaves no
            // trailing blanks.
            out += '\n';
            column = 0;
            line_started = false;
        }
        // Brings the first word of a line to the indent, whether the line is new or already holds
        // a term. For "-q, --quiet", 11 characters behind a margin of 2, column is 13 and the
        // indent 26, so 13 spaces are added. With indent 0 this branch is not taken. Column cannot
        // be below the indent once a word of the text stands on the line, so the padding and the
        // separating space exclude each other.
        if (column < indent) {
            out.append(indent - column, ' ');
            column = indent;
        } else if (line_started) {
            // A space goes between two words of the same line. When the first word finds column
            // already at or past the indent, neither branch applies and the word follows directly,
            // so a caller that writes something before the text must leave room for a gap itself.
            out += ' ';
            ++column;
        }
        // Column must grow by what is written, or the width test drifts. The size is in bytes, not
        // in characters on the screen: a character stored in several bytes, such as the
        // superscript in cm² in UTF-8, counts more than once, which can make a line break a little
        // earlier but cannot push it over the width.
        out += word;
        column += word.size();
        line_started = true;
        // Steps over the space after the word. For the last word this is one past the size, which
        // is why the loop tests with < and not with !=. A single space at the end of the text is
        // dropped, since p then equals the size.
        p = end + 1;
    }
    // The line is closed here in every case, even for an empty text, so callers add no newline
    // after the call and a further one gives an empty line.
    out += '\n';
}

// Roff text: backslashes escaped, no line taken for a request, and the hyphens of an option
// ("--exact-step") kept as ASCII minus signs so that it can be copied from the page.
std::string roff(std::string_view text) {
    // The result is meant as one input line of roff, or as part of one. Double quotes are left as
    // they are, so a text put inside a quoted macro argument must not contain any.
    std::string out;
    // State carried from character to character: true from the hyphen that opens an option up to
    // the next space. It lets the hyphens inside --per-octave be treated like the two in front,
    // which a look at the neighbouring character alone could not do.
    bool in_option = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A hyphen opens an option at the start of the text or directly after a space. In
        // "low-frequency" it follows a letter, so the word keeps its ordinary hyphen;
        // "--exact-step" becomes \-\-exact\-step. A negative number after a space, as in "into
        // -90..90", gets its minus sign by the same rule. This must come before the output step
        // below, so that the opening hyphen is itself already inside the option.
        if (c == '-' && (i == 0 || text[i - 1] == ' ')) in_option = true;
        else if (c == ' ') in_option = false;
        // \e prints the escape character, whereas a lone backslash would combine with the next
        // letter into a roff escape. The printf example of the document has a backslash before
        // each n, and '0\n60\n' goes out as '0\en60\en'. The test stands first and works on the
        // input character, so backslashes added by the other branches are not escaped again.
        if (c == '\\') out += "\\e";
        else if (c == '-' && in_option) out += "\\-";
        else out += c;
    }
    // roff takes a line that begins with a dot or an apostrophe as a request and would swallow the
    // text. \& is a character of no width that moves the mark away from the line start. It is
    // added after the loop, else its own backslash would be turned into \e. One check is enough
    // because the text is a single line. An empty text stays empty, and the test for that protects
    // out[0].
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// Upper case for the section titles of the man page, as is the custom there: "Input files" gives
// "INPUT FILES". The text help shows the titles as they are written in the document.
std::string upper(std::string_view text) {
    std::string out(text);
    // Works on the copy in place, through the reference. Bytes outside a to z are left alone, so
    // digits, spaces and the bytes of a multi-byte character pass unchanged, and the result does
    // not depend on the locale as toupper() would.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

// Builds the complete text in one string and prints nothing, so the caller decides where it goes.
// The order is usage lines, summary, description, then the sections as they stand in the document.
// Width limits the wrapped paragraphs and explanations; usage lines, section titles and terms are
// written whole, however long they are.
std::string render_help_text(const HelpDocument& doc, int width) {
    // Converted once so that the column arithmetic is unsigned throughout. The width is expected
    // to be positive and larger than the text column: with 26 or less, every word of an
    // explanation gets a line of its own, and a negative value turns into a huge one that switches
    // wrapping off.
    const size_t w = static_cast<size_t>(width);
    // Terms start at column 2 and explanations at column 26, counted from 0. At a width of 80 that
    // leaves 54 columns for an explanation. A wider text column keeps more terms on the same line
    // as their text but makes the explanations longer to read down.
    const size_t term_column = 2, text_column = 26;
    std::string out;
    // Both prefixes are 7 characters long, so the commands line up below one another. The
    // conversion to std::string is what makes + work, since a literal and a string_view cannot be
    // added.
    for (size_t i = 0; i < doc.synopsis.size(); ++i) out += (i == 0 ? "Usage: " : "   or: ") + std::string(doc.synopsis[i]) + "\n";
    // The full stop is added here, so the summary in the document must not end with one. The NAME
    // line of the man page uses the same summary and goes without it.
    append_wrapped(out, "lfsim: " + std::string(doc.summary) + ".", 0, w, 0);
    for (std::string_view paragraph : doc.description) {
        // append_wrapped() has ended the line before, so this newline makes an empty line in front
        // of the paragraph. Placing it before and not after leaves no empty line at the end of the
        // text.
        out += '\n';
        append_wrapped(out, paragraph, 0, w, 0);
    }
    for (const HelpSection& section : doc.sections) {
        // The empty line and the colon come from here; a title in the document carries neither.
        out += "\n" + std::string(section.title) + ":\n";
        for (const HelpEntry& e : section.entries) {
            // An entry without a term is running text between the terms, such as the opening
            // sentence of "Console dialogue". It starts at the term margin and uses the full width
            // from there, not the narrow text column.
            if (e.term.empty()) {
                append_wrapped(out, e.text, term_column, w, 0);
                continue;
            }
            // The term goes in directly, not through append_wrapped(), so a long one like "driver
            // --database FILE --model NAME [--vendor NAME] [--entry N]" stays on one line and can
            // be copied as it is.
            out.append(term_column, ' ');
            out += e.term;
            size_t column = term_column + e.term.size();
            // Asks for at least two spaces between term and text, which allows terms of up to 22
            // characters beside their text. "driver_parameters.txt" has 21, so column is 23 and
            // three spaces follow. "-C DIR, --directory DIR" has 23, column is 25, and 25 + 2 > 26
            // sends its text to the next line. Without the gap a long term would run straight into
            // the first word.
            if (column + 2 > text_column) {
                out += '\n';
                // Has to go with the newline: append_wrapped() learns the position from this value
                // alone, and with 0 it pads the new line by the full 26 columns. Left at its old
                // value, the text would start too far to the left.
                column = 0;
            }
            // One call serves both layouts, text beside the term and text below it, as column
            // tells how much padding the first word needs. Continuation lines go to the text
            // column in either case.
            append_wrapped(out, e.text, text_column, w, column);
        }
    }
    return out;
}

// Writes roff source with the man macros. A macro has to start its line, so each piece below ends
// with a newline before the next one begins. Texts go out as single long lines, because the
// formatter fills them to the reader's width; wrapping them here would serve nothing and could put
// a dot at the start of a line.
std::string render_man_page(const HelpDocument& doc, std::string_view version) {
    // The arguments of .TH are title, section, date, source and manual name. The third is quoted
    // to hold the place of the date; without it the version would move into that place. The quotes
    // round "lfsim " and the version keep the two words one argument, so the version must hold no
    // double quote.
    std::string out = ".TH LFSIM 1 \"\" \"lfsim " + roff(version) + "\" \"User Commands\"\n";
    // The form "name \- description" on one line is what the indexers behind whatis and apropos
    // look for, so the name, the escaped dash and the summary belong together.
    out += ".SH NAME\nlfsim \\- " + roff(doc.summary) + "\n";
    out += ".SH SYNOPSIS\n";
    for (size_t i = 0; i < doc.synopsis.size(); ++i) {
        // The formatter would fill successive lines into one paragraph; .br starts a new line for
        // the next form of the command. The first needs none because .SH has just begun one.
        if (i > 0) out += ".br\n";
        out += roff(doc.synopsis[i]) + "\n";
    }
    out += ".SH DESCRIPTION\n";
    for (size_t i = 0; i < doc.description.size(); ++i) {
        // .PP separates the paragraphs. It is left out before the first, which already starts a
        // paragraph after the heading.
        if (i > 0) out += ".PP\n";
        out += roff(doc.description[i]) + "\n";
    }
    for (const HelpSection& section : doc.sections) {
        // The title does not pass through roff(), so a title in the document has to be plain
        // words: a backslash in it would be read as an escape. A title of several words needs no
        // quotes, as .SH takes the rest of the line.
        out += ".SH " + upper(section.title) + "\n";
        for (const HelpEntry& e : section.entries) {
            // Same rule as in render_help_text(), so an entry is a paragraph in both formats or in
            // neither. The branch also keeps .B from standing without an argument.
            if (e.term.empty()) {
                // .PP also ends the hanging indent of a preceding .TP, so a paragraph that follows
                // terms, like the last one of "Console dialogue", goes back to the left margin
                // instead of looking like part of the last explanation.
                out += ".PP\n" + roff(e.text) + "\n";
            } else {
                // .TP takes the very next line as the tag and what follows as its indented text,
                // so these three lines must keep this order with nothing between them. .B sets the
                // term in bold. Term and text are escaped separately, so that each gets its own
                // check of the first character and an option opened in the term does not reach
                // into the text.
                out += ".TP\n.B " + roff(e.term) + "\n" + roff(e.text) + "\n";
            }
        }
    }
    return out;
}

// Returns 0 to match the status the document lists as success, since help that was asked for is
// not an error.
int print_help() {
    // fputs() and not printf(), because the text holds percent signs, as in "2 %", that printf()
    // would take for conversions; and not puts(), which would add a second newline. The rendered
    // string is a temporary that lives until the end of this statement, long enough for the
    // pointer from c_str().
    std::fputs(render_help_text(help_document()).c_str(), stdout);
    return 0;
}

// The pointer is to a string literal, valid for the whole run and not to be freed. Going through
// this function keeps the macro inside one source file, so that a new version number needs just
// this one compiled again.
const char* program_version() { return LFSIM_VERSION; }

// Prints one line of program name and version, "lfsim 0.0.0" with the fallback above. The version
// is passed as an argument to %s and not as the format, so a percent sign in it would come out
// unchanged.
int print_version() {
    std::printf("lfsim %s\n", program_version());
    return 0;
}

}  // namespace lfsim
