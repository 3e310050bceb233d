#include "simulation/history_files.hpp"

namespace lfsim {

namespace {

void column_names(TextSink& out, const char* first, const char* pattern, int count) {
    out.write(first);
    for (int i = 0; i < count; ++i) out.put(pattern, {i});
}

}  // namespace

void write_history_headers(const ModelState& s, RunFiles& run) {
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

void write_history_row(const ModelState& s, RunFiles& run) {
    std::string& x = run.displacement.raw();
    std::string& v = run.velocity.raw();
    std::string& xw = run.displacement_n.raw();
    std::string& vw = run.velocity_n.raw();

    append_fixed6(x, s.tempo);
    x.push_back(',');
    append_fixed6(x, s.forte);
    append_fixed6(xw, s.tempo);
    xw.push_back(',');
    append_fixed6(xw, s.sumx);
    append_fixed6(v, s.tempo);
    v.push_back(',');
    append_fixed6(v, s.forte);
    append_fixed6(vw, s.tempo);
    vw.push_back(',');
    append_fixed6(vw, s.sumv);
    for (int i = 0; i < s.ND; ++i) {
        x.push_back(',');
        append_fixed6(x, s.xc[i] * 1000);
        xw.push_back(',');
        append_fixed6(xw, s.xc[i] * s.R[i] * 1000);
        v.push_back(',');
        append_fixed6(v, s.vc[i]);
        vw.push_back(',');
        append_fixed6(vw, s.vc[i] * s.R[i]);
    }
    x.push_back('\n');
    v.push_back('\n');
    xw.push_back(',');
    append_fixed6(xw, s.forte);
    xw.push_back('\n');
    vw.push_back(',');
    append_fixed6(vw, s.forte);
    vw.push_back('\n');

    run.displacement.commit();
    run.velocity.commit();
    run.displacement_n.commit();
    run.velocity_n.commit();
}

}  // namespace lfsim
