#include "input/case_record.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace lfsim {

namespace {

std::string shortest(double v) {
    char buf[64];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return std::string(buf, end);
}

// Reads the fields of one record, naming the record and the field in every failure.
struct RecordReader {
    TextReader& in;
    int record_index;
    int label = 0;
    bool label_read = false;
    int field = 0;

    std::string where() const {
        std::string w = "record " + std::to_string(record_index);
        if (label_read) w += " (case " + std::to_string(label) + ")";
        return w;
    }
    Status fail(ReadError error, const std::string& found, const std::string& what, bool whole) const {
        std::string prefix = where() + (error == ReadError::missing ? " is cut short: " : ": ");
        return Status::fail(in.name(), prefix + "field " + std::to_string(field) + " (" + what + ") " +
                                           describe(error, found, whole));
    }
    Status whole(int& target, const std::string& what) {
        ++field;
        Read<int> r = in.read_int();
        if (!r.ok()) return fail(r.error, r.found, what, true);
        target = r.value;
        return {};
    }
    // Volumes, areas and lengths divide or scale the model: only positive finite values fit.
    Status size(double& target, const std::string& what) {
        ++field;
        Read<double> r = in.read_real();
        if (!r.ok()) return fail(r.error, r.found, what, false);
        if (!(std::isfinite(r.value) && r.value > 0))
            return Status::fail(in.name(), where() + ": field " + std::to_string(field) + " (" + what +
                                               ") must be positive and finite (found " + shortest(r.value) + ")");
        target = r.value;
        return {};
    }
};

}  // namespace

Status read_case(Model& s, RunFiles& run, int record_index, bool& record_read) {
    TextReader& in = run.cases;
    record_read = false;
    if (in.at_end()) {
        if (record_index == 1) return Status::fail(in.name(), "holds no case record");
        // The previous record promised another one; the file says otherwise.
        run.warn(in.name(), "record " + std::to_string(record_index - 1) + " (case " + std::to_string(s.case_number) +
                                ") has end mark " + std::to_string(s.endmark) +
                                ", but no record follows; the run ends after it");
        return {};
    }

    // Read the whole record into locals first, so that a faulty record changes nothing.
    RecordReader r{in, record_index};
    int label = 0, count = 0, endmark = 0;
    LFSIM_TRY(r.whole(label, "case label"));
    r.label = label;
    r.label_read = true;
    LFSIM_TRY(r.whole(count, "number of sub-chambers"));
    if (count < 0 || count > max_subchambers)
        return Status::fail(in.name(), r.where() + ": field 2 (number of sub-chambers) is " + std::to_string(count) +
                                           "; it must be from 0 to " + std::to_string(max_subchambers));
    int masses = 2 * count + 1;
    MassVector V{}, A{}, L{};
    for (int i = 0; i <= count; ++i) LFSIM_TRY(r.size(V[i], "volume of chamber " + std::to_string(i)));
    for (int i = 1; i < masses; ++i) LFSIM_TRY(r.size(A[i], "area of duct mass " + std::to_string(i)));
    for (int i = 1; i < masses; ++i) LFSIM_TRY(r.size(L[i], "length of duct " + std::to_string(i)));
    LFSIM_TRY(r.whole(endmark, "end mark"));

    record_read = true;
    s.case_number = label;
    s.n = count;
    s.ND = masses;
    for (int i = 0; i <= s.n; ++i) s.V[i] = V[i];
    for (int i = 1; i < s.ND; ++i) s.A[i] = A[i];
    for (int i = 1; i < s.ND; ++i) s.L[i] = L[i];
    s.endmark = endmark;

    s.C[0] = s.f0 * two_pi * s.m0 * 0.001 / s.Qm;
    s.dia[0] = 0;
    for (int i = 1; i < s.ND; ++i) s.dia[i] = 2 * std::sqrt(s.A[i] / pi) / 100;
    for (int i = 1; i < s.ND; ++i) s.C[i] = s.L[i] * s.cd * 0.001 * s.dia[i];
    return {};
}

void write_case_label(const Model& s, TextSink& case_out) { case_out.put("case%d,", s.case_number); }

void write_case_log(const Model& s, TextSink& log) {
    log.put("Number of subchambers(n) :\n\t%d\n", s.n);
    log.put("Number of moving masses(ND) :\n\t%d\n", s.ND);
    log.write("Chamber volume (raw values)\n\n");
    for (int i = 0; i <= s.n; ++i) log.put("\t%d :\t%f[litre]\n", i, s.V[i]);
    log.write("\nArea of masses(raw values)\n\n");
    for (int i = 0; i <= s.n; ++i) log.put("\t%d :\t%f[cm2]\n", i, s.A[i]);
    log.write("\nLength of ducts(raw values)\n\n");
    for (int i = 1; i <= s.n; ++i) log.put("\t%d :\t%f[mm]\n", i, s.L[i]);
    log.write("\n");
}

}  // namespace lfsim
