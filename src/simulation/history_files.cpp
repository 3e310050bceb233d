#include "simulation/history_files.hpp"

namespace lfsim {

namespace {

void column_names(TextSink& out, const char* first, const char* pattern, int count) {
    out.write(first);
    for (int i = 0; i < count; ++i) out.put(pattern, {i});
}

}  // namespace

void write_history_headers(const ModelState& s, RunFiles& run) {
    // Rows of an earlier simulation still being formatted go first.
    run.history_blocks.finish();
    column_names(run.displacement, "time[s],force[N]", ",x[%d]", s.ND);
    column_names(run.velocity, "time[s],force[N]", ",v[%d]", s.ND);
    column_names(run.displacement_n, "time[s],sum_x[mm]", ",x_n[%d]", s.ND);
    column_names(run.velocity_n, "time[s],sum_v[m/s]", ",v_n[%d]", s.ND);

    if (s.choice == 0) {
        run.displacement.put(",%f[Hz]\n", {s.F});
        run.velocity.put(",%f[Hz]\n", {s.F});
        run.displacement_n.put(",force[N],%f[Hz]\n", {s.F});
        run.velocity_n.put(",force[N],%f[Hz]\n", {s.F});
        return;
    }
    // The raw files call every excitation but the sine "random", the sweep included.
    run.displacement.write(",random\n");
    run.velocity.write(",random\n");
    if (s.choice == 1) {
        run.displacement_n.put(",force[N],sweep rate[Hz/s]=%f,final frequency[Hz]=%f\n", {s.phi, s.F});
        run.velocity_n.write(",force[N],sweep rate[Hz/s],final frequency[Hz]\n");
    } else if (s.choice == 2) {
        run.displacement_n.write(",force[N],random\n");
        run.velocity_n.write(",force[N],random\n");
    }
}

namespace {

// The four rows of one step, onto the ends of the four texts.
void append_rows(std::string& x, std::string& v, std::string& xw, std::string& vw, double tempo, double forte,
                 double sumx, double sumv, const double* xc, const double* vc, const MassVector& R, int ND) {
    append_fixed6(x, tempo);
    x.push_back(',');
    append_fixed6(x, forte);
    append_fixed6(xw, tempo);
    xw.push_back(',');
    append_fixed6(xw, sumx);
    append_fixed6(v, tempo);
    v.push_back(',');
    append_fixed6(v, forte);
    append_fixed6(vw, tempo);
    vw.push_back(',');
    append_fixed6(vw, sumv);
    for (int i = 0; i < ND; ++i) {
        x.push_back(',');
        append_fixed6(x, xc[i] * 1000);
        xw.push_back(',');
        append_fixed6(xw, xc[i] * R[i] * 1000);
        v.push_back(',');
        append_fixed6(v, vc[i]);
        vw.push_back(',');
        append_fixed6(vw, vc[i] * R[i]);
    }
    x.push_back('\n');
    v.push_back('\n');
    xw.push_back(',');
    append_fixed6(xw, forte);
    xw.push_back('\n');
    vw.push_back(',');
    append_fixed6(vw, forte);
    vw.push_back('\n');
}

// About this many numbers in a block: large enough to keep a thread busy for a while, small
// enough that the blocks in flight stay a few MiB.
constexpr int block_values = 1 << 15;

}  // namespace

void write_history_row(const ModelState& s, RunFiles& run) {
    append_rows(run.displacement.raw(), run.velocity.raw(), run.displacement_n.raw(), run.velocity_n.raw(), s.tempo,
                s.forte, s.sumx, s.sumv, s.xc.data(), s.vc.data(), s.R, s.ND);
    run.displacement.commit();
    run.velocity.commit();
    run.displacement_n.commit();
    run.velocity_n.commit();
}

HistoryBlocks::HistoryBlocks(const ModelState& s, RunFiles& run)
    : run_(run),
      ND_(s.ND),
      per_step_(4 + 2 * s.ND),
      block_steps_(block_values / (4 + 2 * s.ND)),
      R_(std::make_shared<const MassVector>(s.R)) {}

HistoryBlocks::~HistoryBlocks() {
    if (values_ && !values_->empty()) hand_over();
}

void HistoryBlocks::capture(const ModelState& s) {
    if (!values_) {
        values_ = std::make_shared<std::vector<double>>();
        values_->reserve(static_cast<size_t>(block_steps_) * per_step_);
    }
    std::vector<double>& v = *values_;
    v.push_back(s.tempo);
    v.push_back(s.forte);
    v.push_back(s.sumx);
    v.push_back(s.sumv);
    v.insert(v.end(), s.xc.begin(), s.xc.begin() + ND_);
    v.insert(v.end(), s.vc.begin(), s.vc.begin() + ND_);
    if (static_cast<int>(v.size()) >= block_steps_ * per_step_) hand_over();
}

void HistoryBlocks::hand_over() {
    std::shared_ptr<const std::vector<double>> values = std::move(values_);
    values_.reset();
    const int ND = ND_;
    const int per_step = per_step_;
    std::shared_ptr<const MassVector> R = R_;
    run_.history_blocks.submit(
        run_.workers(), {&run_.displacement, &run_.velocity, &run_.displacement_n, &run_.velocity_n},
        [values, R, ND, per_step](std::vector<std::string>& texts) {
            const size_t steps = values->size() / per_step;
            // The rows run to about 11 characters a number.
            for (std::string& t : texts) t.reserve(steps * (3 + ND) * 11);
            for (size_t k = 0; k < steps; ++k) {
                const double* step = values->data() + k * per_step;
                append_rows(texts[0], texts[1], texts[2], texts[3], step[0], step[1], step[2], step[3], step + 4,
                            step + 4 + ND, *R, ND);
            }
        });
}

}  // namespace lfsim
