// The run's context: the choices it was started with, the worker pool, progress and what it
// says on standard error. Numeric stages take this and nothing of the files the run writes.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "io/progress.hpp"
#include "io/status.hpp"
#include "io/text_sink.hpp"
#include "parallel/text_blocks.hpp"
#include "parallel/worker_pool.hpp"
#include "run/once_per_run.hpp"

namespace lfsim {

// Choices of the command line that change how a run is carried out.
struct RunSettings {
    // Sequence simulations after the first of a case step with the six-decimal step read back
    // from the time series, as lfsim 0.1 did, instead of the step their model was built with.
    bool stored_step = false;
    int threads = 1;          // threads of the run: its own and threads - 1 workers
    // Every stage the plain way: one thread, the dense step product, and the time series read
    // back from its text. The faster paths are proven against it.
    bool straightforward = false;
};

struct RunContext {
    RunContext() = default;
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;
    virtual ~RunContext() = default;

    RunSettings settings;
    // Worker threads for the analyses and the history rows: settings.threads - 1 of them
    // beside the run's own thread, none when the run is straightforward. Started on first use.
    WorkerPool* workers();
    // When set, workers() offers them only while this says so (checked at the start of each
    // simulation): a case run aside takes its helper while threads are to spare.
    std::function<bool()> workers_wanted;
    Progress* progress = nullptr;  // where long stages report; none by default

    // History rows being formatted on the workers; closing the files waits for them.
    TextBlocks history_blocks;

    // Standard error.
    TextSink diagnostics;
    // Set when an analysis could not be done: the run goes on but ends with a failure status.
    bool analysis_failed = false;
    // Cases that ran to their end (an analysis that failed included).
    int cases_completed = 0;
    // Warnings said once per run: the simulated values turned infinite or nan, the sampling
    // aliases, the stored step detunes a sequence.
    bool warned_not_finite = false;
    bool warned_aliasing = false;
    bool warned_detuning = false;
    // The keys of the warnings said once per run for each thing they name (a fit's range left,
    // per design, driver and series).
    std::set<std::string> warned_once;

    void warn(const std::string& subject, const std::string& what, OncePerRun once = OncePerRun::no);
    void error(const Failure& failure);
    // A line on standard error, after the console text written so far.
    void say(const std::string& line, OncePerRun once = OncePerRun::no);

protected:
    // Called before a line goes to standard error. The run with its files (run/run.hpp) writes
    // the console's text out first, so that the two read in the order they were said; a case
    // run aside keeps the line with its files instead and returns true.
    virtual bool keep_line(const std::string& line, OncePerRun once);

private:
    // Declared last so that it is stopped first: no task outlives the blocks it formats.
    std::unique_ptr<WorkerPool> pool_;
};

}  // namespace lfsim
