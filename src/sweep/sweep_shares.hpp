// A sweep in shares: share I of N holds the rows of the points k with k mod N = I, in
// increasing k, under a first line that says which share of which sweep it is; the shares of
// one sweep join into exactly the table one run writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/status.hpp"
#include "sweep/sweep_plan.hpp"

namespace lfsim {

std::string sweep_table_name(const std::string& name);  // "sweep_vented.csv"
// "sweep_vented.part-2-of-8.csv"
std::string sweep_share_name(const std::string& name, long long index, long long count);
// The points of share index of count: index, index + count, ... below points.
long long share_size(long long points, long long index, long long count);

// "# lfsim sweep share 2 of 8 of sweep_vented.csv: 1000 points, plan 0123456789abcdef\n"
std::string sweep_share_line(const SweepPlan& plan, long long index, long long count);

struct SweepShare {
    std::string file;  // as messages name it
    std::string table;  // the table it is a share of: "sweep_vented.csv"
    long long index = 0, count = 0, points = 0;
    std::uint64_t identity = 0;
    std::string header;             // with its line break
    std::vector<std::string> rows;  // each with its line break, in the order of their points
};

// Reads a share's text, checking that it holds exactly its points, each once, in order.
Status read_sweep_share(const std::string& text, const std::string& file, SweepShare& share);

// The table the shares make together: every share of one sweep (same table, count, points,
// plan and header), each index once, none missing. table receives its name.
Status merge_sweep_shares(const std::vector<SweepShare>& shares, std::string& table, std::string& merged);

}  // namespace lfsim
