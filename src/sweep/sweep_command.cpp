#include "sweep/sweep_command.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "cli/help.hpp"
#include "cli/helper_command.hpp"
#include "cli/interrupts.hpp"
#include "cli/progress_line.hpp"
#include "io/folder_files.hpp"
#include "io/output_set.hpp"
#include "run/helper_files.hpp"
#include "sweep/sweep_rows.hpp"
#include "sweep/sweep_shares.hpp"
#include "sweep/sweep_table.hpp"

namespace lfsim {

namespace {

// The largest input read: a share of a sweep of many designs.
constexpr std::uint64_t max_input_bytes = std::uint64_t{1} << 40;

struct SweepArgs {
    std::string sweep_file;
    std::optional<long long> task_index, task_count;
    bool merge = false;
    std::vector<std::string> merge_inputs;
    bool quiet = false;
    bool help = false;
};

bool whole_number(const std::string& text, long long& n) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && ptr == text.data() + text.size();
}

bool parse_sweep_args(const std::vector<std::string>& args, SweepArgs& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const std::string name = a.substr(0, a.find('='));
        if (a == "-h" || a == "--help") {
            out.help = true;
        } else if (a == "-q" || a == "--quiet") {
            out.quiet = true;
        } else if (a == "--merge") {
            out.merge = true;
        } else if (name == "--task-index" || name == "--task-count") {
            std::string value;
            if (name.size() < a.size()) value = a.substr(name.size() + 1);
            else if (i + 1 < args.size()) value = args[++i];
            else return error = "option '" + name + "' needs a whole number", false;
            long long n = 0;
            const bool count = name == "--task-count";
            if (!whole_number(value, n) || n < (count ? 1 : 0) || n > max_sweep_points)
                return error = "option '" + name + "' needs a whole number from " + (count ? "1" : "0") + ", found '" +
                               value + "' (for example --task-index 0 --task-count 4)",
                       false;
            (count ? out.task_count : out.task_index) = n;
        } else if (!a.empty() && a[0] == '-') {
            return error = "sweep: unknown option '" + a + "'; it takes --task-index I --task-count N, --merge, -q", false;
        } else if (out.merge) {
            out.merge_inputs.push_back(a);
        } else if (out.sweep_file.empty()) {
            out.sweep_file = a;
        } else {
            return error = "sweep: unexpected argument '" + a + "'; give one sweep file, or --merge and the shares",
                   false;
        }
    }
    if (out.help) return true;
    if (out.merge) {
        if (!out.sweep_file.empty())
            return error = "sweep: --merge joins the shares and reads no sweep file; give 'lfsim sweep --merge FILES...' "
                           "or its FOLDER, without '" + out.sweep_file + "'",
                   false;
        if (out.task_index || out.task_count)
            return error = "sweep: --merge joins every share; leave out --task-index and --task-count", false;
        if (out.merge_inputs.empty())
            return error = "sweep: --merge needs the shares: their files sweep_NAME.part-I-of-N.csv, or their folder",
                   false;
        return true;
    }
    if (out.sweep_file.empty()) return error = "sweep: needs a sweep file, for example lfsim sweep sweep_vented.toml", false;
    if (out.task_index.has_value() != out.task_count.has_value())
        return error = "sweep: --task-index and --task-count go together; give both, for example --task-index 0 "
                       "--task-count 4",
               false;
    if (out.task_index && *out.task_index >= *out.task_count)
        return error = "sweep: --task-index " + std::to_string(*out.task_index) + " is not a share of --task-count " +
                       std::to_string(*out.task_count) + "; give 0 to " + std::to_string(*out.task_count - 1),
               false;
    return true;
}

// Writes text to path through a temporary beside it, moved into place only once whole.
Status write_whole(const std::shared_ptr<FileSystem>& files, const std::string& path, const std::string& text) {
    OutputSet outputs(files);
    TextSink sink;
    LFSIM_TRY(outputs.open(sink, path, path));
    sink.write(text);
    LFSIM_TRY(sink.close());
    return outputs.commit(false);
}

int merge(const SweepArgs& args, const CommandLine& line, const std::shared_ptr<FileSystem>& files) {
    std::vector<std::string> paths;
    std::string folder;
    for (const std::string& input : args.merge_inputs) {
        const std::string path = join_folder(line.directory, input);
        if (files->status(path).target == FileKind::directory) {
            std::vector<std::string> found;
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
                const std::string name = entry.path().filename().string();
                if (name.rfind("sweep_", 0) == 0 && name.find(".part-") != std::string::npos &&
                    name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0)
                    found.push_back(path_in(path, name));
            }
            if (ec) return report_failure({path, "cannot be listed: " + ec.message()});
            if (found.empty())
                return report_failure({path, "holds no share of a sweep (sweep_NAME.part-I-of-N.csv); give the folder "
                                             "the shares were written in, or the files"});
            std::sort(found.begin(), found.end());
            paths.insert(paths.end(), found.begin(), found.end());
            if (folder.empty()) folder = path;
        } else {
            paths.push_back(path);
            if (folder.empty()) folder = folder_of(path);
        }
    }
    // Every share is read and checked before the table is written.
    std::vector<SweepShare> shares;
    for (const std::string& path : paths) {
        std::string text;
        SweepShare share;
        Status st = files->read(path, path, text, max_input_bytes);
        if (st.ok()) st = read_sweep_share(text, path, share);
        if (!st.ok()) return report_failure(st.failure());
        shares.push_back(std::move(share));
    }
    std::string table, merged;
    if (Status st = merge_sweep_shares(shares, table, merged); !st.ok()) return report_failure(st.failure());
    const std::string out = path_in(folder, table);
    if (Status st = write_whole(files, out, merged); !st.ok()) return report_failure(st.failure());
    return print_out(std::to_string(shares.size()) + " shares of " + std::to_string(shares.front().points) +
                     " designs merged into " + out + "\n")
               ? 0
               : 1;
}

int sweep(const SweepArgs& args, const CommandLine& line, const std::shared_ptr<FileSystem>& files) {
    std::string folder;
    SweepPlan plan;
    if (Status st = load_sweep_plan(*files, join_folder(line.directory, args.sweep_file), plan, folder); !st.ok())
        return report_failure(st.failure());

    const long long index = args.task_index.value_or(0), count = args.task_count.value_or(1);
    const bool share = args.task_count.has_value();
    const std::string out = path_in(folder, share ? sweep_share_name(plan.name, index, count) : sweep_table_name(plan.name));
    std::unique_ptr<ProgressLine> display = line.quiet || args.quiet ? nullptr : terminal_progress();
    InterruptWatch watch([&display] {
        if (display) display->silence();
    });
    // The table is opened aside before the first design is solved: a folder that cannot take it
    // says so at once.
    OutputSet outputs(files);
    TextSink sink;
    Status st = outputs.open(sink, out, out);
    if (!st.ok()) return report_failure(st.failure());
    if (share) sink.write(sweep_share_line(plan, index, count));
    sink.write(sweep_header(plan));
    SweepTally tally;
    tally = write_sweep_rows(plan, index, count, thread_count(std::getenv("LFSIM_THREADS"), usable_cores()), sink,
                             display.get());
    st = sink.close();
    if (st.ok()) st = outputs.commit(false);
    if (!st.ok()) {
        outputs.discard();
        return report_failure(st.failure());
    }
    if (tally.failed > 0)
        report_warning(out + ": " + std::to_string(tally.failed) + " of " + std::to_string(tally.rows) +
                       " designs have no summary, their reason in the error column; the first, point " +
                       std::to_string(tally.first_failed) + ": " + tally.first_error);
    return print_out(std::to_string(tally.rows) + (share ? " designs of share " + std::to_string(index) + " of " +
                                                               std::to_string(count) + " of " + std::to_string(plan.count)
                                                         : std::string(" designs")) +
                     " at " + std::to_string(plan.frequencies.size()) + " frequencies written to " + out + "\n")
               ? 0
               : 1;
}

}  // namespace

int run_sweep_command(const CommandLine& line) { return run_sweep_command(line, folder_files()); }

int run_sweep_command(const CommandLine& line, const std::shared_ptr<FileSystem>& files) {
    SweepArgs args;
    std::string error;
    if (!parse_sweep_args(line.helper_args, args, error)) return usage_error(error);
    if (args.help) return print_help();
    return args.merge ? merge(args, line, files) : sweep(args, line, files);
}

}  // namespace lfsim
