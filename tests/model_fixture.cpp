#include "model_fixture.hpp"

#include <string>

#include "run/run_files.hpp"
#include "input/case_record.hpp"
#include "input/parameters.hpp"
#include "input/time_base.hpp"
#include "model/mass_vectors.hpp"
#include "model/step_matrices.hpp"

namespace lfsim::test {

ModelState built_model(int n, double F, int bit) {
    std::string record = "1\t" + std::to_string(n) + "\t20";
    for (int i = 0; i < n; ++i) record += "\t" + std::to_string(6 + i);
    for (int i = 0; i < 2 * n; ++i) record += "\t" + std::to_string(10 + i % 3);
    for (int i = 0; i < 2 * n; ++i) record += "\t" + std::to_string(80 + 7 * i);
    record += "\t0\n";
    RunFiles run;
    run.in_memory = true;
    for (TextSink* sink : {&run.console, &run.diagnostics, &run.debuglog, &run.case_out, &run.dft_seqoutput})
        sink->open_in_memory("fixture");
    run.driver = TextReader("driver_parameters.txt", "20\n8\n40\n5\n");
    run.analysis = TextReader("analysis_option.txt", std::to_string(bit) + "\n1.4\n1\n1\n0\n100\n0\n");
    run.cases = TextReader("cases.txt", record);
    run.console_in = TextReader("console", std::to_string(F) + "\n");
    ModelState s;
    bool read = false;
    (void)read_parameters(s, run);
    s.choice = 0;
    (void)read_case(s, run, 1, read);
    (void)set_time_base(s, run);
    (void)build_vectors(s, run);
    build_matrices(s, run);
    return s;
}

}  // namespace lfsim::test
