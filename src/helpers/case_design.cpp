#include "helpers/case_design.hpp"

#include "app/case_pipeline.hpp"
#include "app/solver_run.hpp"
#include "input/case_record.hpp"
#include "input/parameters.hpp"
#include "io/number_format.hpp"

namespace lfsim {

namespace {

// A run of a solver: no console text, log or case tables; its messages go to standard error.
void quiet_run(RunFiles& run) { frequency_domain_run(run, "."); }

CaseRecord record_of(const Model& s) {
    CaseRecord c;
    c.label = s.case_number;
    c.n = s.n;
    c.endmark = s.endmark;
    for (int i = 0; i <= s.n; ++i) c.V.push_back(s.V[i]);
    for (int i = 1; i <= 2 * s.n; ++i) {
        c.A.push_back(s.A[i]);
        c.L.push_back(s.L[i]);
    }
    return c;
}

}  // namespace

double* CaseRecord::value(char kind, int index) {
    if (kind == 'V' && index >= 0 && index <= n) return &V[static_cast<size_t>(index)];
    if (index < 1 || index > 2 * n) return nullptr;
    if (kind == 'A') return &A[static_cast<size_t>(index - 1)];
    if (kind == 'L') return &L[static_cast<size_t>(index - 1)];
    return nullptr;
}

std::string CaseRecord::value_names() const {
    if (n == 0) return "V0 only (a closed box has no ducts)";
    const std::string last = std::to_string(2 * n);
    return "V0..V" + std::to_string(n) + ", A1..A" + last + ", L1..L" + last;
}

Status read_case_records(RunFiles& run, Model& parameters, std::vector<CaseRecord>& records) {
    LFSIM_TRY(read_parameters(parameters, run));
    // The records as read: the model of each is built when it is needed (case_record_model).
    std::vector<CaseRecord> all;
    Model s = parameters;
    for (int record = 1;; ++record) {
        bool record_read = false;
        LFSIM_TRY(read_case(s, run, record, record_read));
        if (!record_read) break;
        all.push_back(record_of(s));
        if (s.endmark == 0) break;
    }
    records = std::move(all);
    return {};
}

std::string case_record_text(const CaseRecord& c) {
    std::string t = std::to_string(c.label) + "\t" + std::to_string(c.n);
    for (double v : c.V) t += "\t" + shortest_text(v);
    for (double v : c.A) t += "\t" + shortest_text(v);
    for (double v : c.L) t += "\t" + shortest_text(v);
    return t + "\t" + std::to_string(c.endmark) + "\n";
}

Status case_record_model(const Model& parameters, const CaseRecord& c, ResponseModel& model, Model* state) {
    RunFiles run;
    quiet_run(run);
    CaseRecord last = c;
    last.endmark = 0;
    run.cases = TextReader("cases.txt", case_record_text(last));
    Model s = parameters;
    bool record_read = false;
    LFSIM_TRY(build_case_model(s, run, 1, record_read));
    if (!record_read) return Status::fail("cases.txt", "the record could not be read back");
    model = case_response_model(s);
    if (state) *state = s;
    return {};
}

}  // namespace lfsim
