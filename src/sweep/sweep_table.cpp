#include "sweep/sweep_table.hpp"

#include <algorithm>
#include <mutex>

#include "parallel/text_blocks.hpp"
#include "parallel/worker_pool.hpp"
#include "sweep/sweep_rows.hpp"
#include "sweep/sweep_shares.hpp"

namespace lfsim {

namespace {

// Designs per block: some 10 ms of work, long beside the hand-over and short beside the run.
constexpr long long block_points = 32;

}  // namespace

SweepTally write_sweep_rows(const SweepPlan& plan, long long index, long long count, int threads, TextSink& sink,
                            Progress* progress) {
    SweepTally tally;
    tally.rows = share_size(plan.count, index, count);
    std::mutex failures;
    ProgressReport report(progress, "sweep", tally.rows);
    {
        TextBlocks blocks(4 * std::max(1, threads - 1));
        // Declared after the blocks, so that it stops first: no task outlives them.
        WorkerPool workers(std::max(1, threads) - 1);
        WorkerPool* pool = &workers;
        for (long long first = 0; first < tally.rows; first += block_points) {
            const long long last = std::min(tally.rows, first + block_points);
            blocks.submit(pool, {&sink}, [&plan, &tally, &failures, index, count, first, last](std::vector<TextBuffer>& texts) {
                std::string line;
                for (long long r = first; r < last; ++r) {
                    const long long k = index + r * count;
                    const SweepRow row = evaluate_sweep_point(plan, k);
                    if (!row.summary) {
                        std::lock_guard<std::mutex> hold(failures);
                        ++tally.failed;
                        if (tally.first_failed < 0 || k < tally.first_failed) {
                            tally.first_failed = k;
                            tally.first_error = row.error;
                        }
                    }
                    line.clear();
                    append_sweep_row(line, row);
                    texts[0].put(line);
                }
            });
            report.advance(first);
        }
        blocks.finish();
    }
    report.advance(tally.rows);
    return tally;
}

}  // namespace lfsim
