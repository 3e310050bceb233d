// The designs of a sweep, one per point: the grid of the listed and stepped values (their
// Cartesian product, the first [[vary]] outermost) times the joint sample of the sampled ones
// (innermost), each point the design file with its values written in.
//
// The sample is a Halton sequence (the k-th point's coordinate d is the radical inverse of k in
// the d-th prime base, k from 1 so that no point sits on the corner), turned by a
// Cranley-Patterson shift: a seeded offset for each coordinate, added modulo 1, so that
// different seeds give different, equally even samples; seed 0 leaves the plain sequence.
// Halton needs no table of direction numbers and takes any number of points (not only powers
// of two); its weakness, coordinates that move together in high dimensions, lies far beyond
// the few values a box has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "design/design_file.hpp"
#include "io/file_system.hpp"
#include "io/status.hpp"
#include "sweep/sweep_file.hpp"

namespace lfsim {

// One value that varies, as found in the design.
struct SweepAxis {
    std::string value;  // "rear.volume"
    std::string element, key;
    const char* unit = "";  // "L", "cm²", "mm", "g"
    std::vector<double> values;  // a list or a range in steps; empty when sampled
    double from = 0, to = 0;     // the sampled range
    SweepSpacing spacing = SweepSpacing::linear;
    bool sampled() const { return values.empty(); }
};

// The most designs a sweep may hold: a table of some 30 GB.
inline constexpr long long max_sweep_points = 100000000;

struct SweepPlan {
    std::string name;         // NAME of sweep_NAME.csv
    std::string design_name;  // the design file as messages name it
    std::string design_text;
    Design design;            // as its file gives it
    std::vector<SweepAxis> axes;  // in the order of the sweep file
    long long samples = 1;  // points of the joint sample; 1 without one
    int seed = 1;
    std::vector<double> frequencies;
    // Of the sweep file's and the design file's texts: shares of one sweep carry the same.
    std::uint64_t identity = 0;
    long long count = 0;  // designs

    // The values of design k (0 <= k < count), in the order of axes.
    std::vector<double> point(long long k) const;
};

// The plan of the sweep file's settings on the design file's text (design_name is what messages
// call it); sweep_name and sweep_text are the sweep file's, for messages and the identity. Every
// value that varies must be one the design has, and every value of its list, range or sample
// within what the design file accepts for that key; the design must be read and respond.
Status make_sweep_plan(const SweepSettings& settings, const std::string& sweep_name, const std::string& sweep_text,
                       const std::string& design_name, const std::string& design_text, SweepPlan& plan);

// The sweep file at sweep_path (as messages name it) and the design file it names, relative to
// its folder, read from files and made into a plan: what lfsim sweep does before its first
// design. folder receives the sweep file's folder, where its tables are written.
Status load_sweep_plan(FileSystem& files, const std::string& sweep_path, SweepPlan& plan, std::string& folder);

// The radical inverse of k in base b: its digits mirrored about the point, in [0, 1).
double radical_inverse(std::uint64_t k, unsigned base);
// The coordinate of sample point j (from 0) in dimension d (from 0), seed as the plan's, in [0, 1).
double halton_coordinate(long long j, size_t d, int seed);

}  // namespace lfsim
