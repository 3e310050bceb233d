#include "sweep/sweep_rows.hpp"

#include "design/network_model.hpp"
#include "io/csv_field.hpp"
#include "io/number_format.hpp"
#include "optimise/design_values.hpp"
#include "response/frequency_response.hpp"
#include "response/response_files.hpp"

namespace lfsim {

namespace {

const char* unit_suffix(const std::string& key) {
    return key == "volume" ? "_l" : key == "area" ? "_cm2" : key == "length" ? "_mm" : "_g";
}

// A message on one line of the table.
std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// The design's response and summary, or why it has none.
void summarise(const SweepPlan& plan, const Design& design, SweepRow& row) {
    row.drive = design.drive;
    const PhysicalModel model = network_model(design).physical;
    const DriverParameters driver = driver_parameters(model.driver, model.air, design.drive);
    const std::vector<ResponsePoint> points = finite_response(model, driver, design.drive, plan.frequencies);
    if (std::string why = unusable_response(points); !why.empty()) {
        row.error = std::move(why);
        return;
    }
    row.summary = summarize(points, model, driver, design.drive);
}

SweepRow row_from_text(const SweepPlan& plan, long long k, std::vector<double> values) {
    SweepRow row;
    row.point = k;
    row.values = std::move(values);
    row.drive = plan.design.drive;
    std::vector<DesignEdit> edits;
    for (size_t i = 0; i < plan.axes.size(); ++i) edits.push_back({plan.axes[i].element, plan.axes[i].key, row.values[i]});
    std::string text;
    Design design;
    Status st = edit_design_text(plan.design_text, plan.design_name, edits, text);
    if (st.ok()) st = read_design(text, plan.design_name, design);
    if (!st.ok()) {
        row.error = one_line(st.failure().what);
        return row;
    }
    summarise(plan, design, row);
    return row;
}

}  // namespace

SweepRow evaluate_sweep_point_from_text(const SweepPlan& plan, long long k) { return row_from_text(plan, k, plan.point(k)); }

SweepRow evaluate_sweep_point(const SweepPlan& plan, long long k) {
    std::vector<double> values = plan.point(k);
    Design design = plan.design;
    std::string unused;
    for (size_t i = 0; i < plan.axes.size(); ++i)
        *design_value(design, plan.axes[i].element, plan.axes[i].key, unused) = values[i];
    // The reader's check of an acoustic length against its end correction, which the area
    // and the length both move.
    for (const DesignDuct& d : design.ducts)
        if (!(d.length > end_correction_mm(d))) return row_from_text(plan, k, std::move(values));
    SweepRow row;
    row.point = k;
    row.values = std::move(values);
    summarise(plan, design, row);
    return row;
}

std::string sweep_header(const SweepPlan& plan) {
    std::string h = "point";
    for (const SweepAxis& a : plan.axes) h += "," + csv_field(a.value + unit_suffix(a.key));
    return h + "," + summary_figure_columns + ",error\n";
}

void append_sweep_row(std::string& line, const SweepRow& row) {
    line += std::to_string(row.point);
    for (double v : row.values) {
        line += ',';
        line += shortest_text(v);
    }
    line += ',';
    if (row.summary) {
        append_summary_figures(line, *row.summary, row.drive);
        line += ",\n";
        return;
    }
    // No figures: as many empty fields as the summary has columns, then why.
    for (const char* c = summary_figure_columns; *c; ++c)
        if (*c == ',') line += ',';
    line += "," + csv_field(row.error) + "\n";
}

}  // namespace lfsim
