#include "sweep/sweep_shares.hpp"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <map>

namespace lfsim {

namespace {

constexpr const char* share_start = "# lfsim sweep share ";

// The whole number at text[at...] followed by `then`; advances at past both.
bool take_number(const std::string& text, size_t& at, const char* then, long long& n) {
    const char* begin = text.data() + at;
    auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), n);
    if (ec != std::errc() || ptr == begin) return false;
    at += static_cast<size_t>(ptr - begin);
    const std::string t(then);
    if (text.compare(at, t.size(), t) != 0) return false;
    at += t.size();
    return true;
}

std::string hex(std::uint64_t v) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016" PRIx64, v);
    return buffer;
}

std::string rerun(const SweepShare& s, long long index) {
    return "lfsim sweep SWEEP.toml --task-index " + std::to_string(index) + " --task-count " + std::to_string(s.count);
}

}  // namespace

std::string sweep_table_name(const std::string& name) { return "sweep_" + name + ".csv"; }

std::string sweep_share_name(const std::string& name, long long index, long long count) {
    return "sweep_" + name + ".part-" + std::to_string(index) + "-of-" + std::to_string(count) + ".csv";
}

long long share_size(long long points, long long index, long long count) {
    return index < points ? (points - index + count - 1) / count : 0;
}

std::string sweep_share_line(const SweepPlan& plan, long long index, long long count) {
    return share_start + std::to_string(index) + " of " + std::to_string(count) + " of " +
           sweep_table_name(plan.name) + ": " + std::to_string(plan.count) + " points, plan " + hex(plan.identity) + "\n";
}

Status read_sweep_share(const std::string& text, const std::string& file, SweepShare& share) {
    SweepShare s;
    s.file = file;
    const auto not_a_share = [&] {
        return Status::fail(file, "line 1: is not a share of a sweep: its first line must be '" + std::string(share_start) +
                                      "I of N of sweep_NAME.csv: P points, plan HEX', as lfsim sweep --task-index I "
                                      "--task-count N writes it; give the files sweep_NAME.part-I-of-N.csv");
    };
    size_t at = std::string(share_start).size();
    if (text.compare(0, at, share_start) != 0) return not_a_share();
    if (!take_number(text, at, " of ", s.index) || !take_number(text, at, " of ", s.count)) return not_a_share();
    const size_t colon = text.find(": ", at);
    const size_t first_end = text.find('\n');
    if (colon == std::string::npos || first_end == std::string::npos || colon > first_end) return not_a_share();
    s.table = text.substr(at, colon - at);
    // The name the merge writes: a file of its own folder, never a path.
    if (s.table.size() < 11 || s.table.rfind("sweep_", 0) != 0 || s.table.compare(s.table.size() - 4, 4, ".csv") != 0 ||
        s.table.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.") != std::string::npos)
        return not_a_share();
    at = colon + 2;
    if (!take_number(text, at, " points, plan ", s.points)) return not_a_share();
    const std::string plan = text.substr(at, first_end - at);
    if (plan.size() != 16 || plan.find_first_not_of("0123456789abcdef") != std::string::npos) return not_a_share();
    s.identity = std::strtoull(plan.c_str(), nullptr, 16);
    if (s.count < 1 || s.index < 0 || s.index >= s.count || s.points < 0) return not_a_share();
    const size_t header_end = text.find('\n', first_end + 1);
    if (header_end == std::string::npos)
        return Status::fail(file, "line 2: has no header row; the share is cut short: run it again with " +
                                      rerun(s, s.index));
    s.header = text.substr(first_end + 1, header_end - first_end);
    long long expected = s.index;
    int line = 3;
    for (size_t from = header_end + 1; from < text.size(); ++line) {
        const size_t end = text.find('\n', from);
        long long point = -1;
        size_t p = from;
        if (end == std::string::npos || !take_number(text, p, ",", point) || point != expected)
            return Status::fail(file, "line " + std::to_string(line) + ": is not the row of point " +
                                          std::to_string(expected) + " (each row a line starting with its point, " +
                                          "every " + std::to_string(s.count) + "th from " + std::to_string(s.index) +
                                          "); the share is damaged or cut short: run it again with " + rerun(s, s.index));
        s.rows.push_back(text.substr(from, end + 1 - from));
        expected += s.count;
        from = end + 1;
    }
    if (static_cast<long long>(s.rows.size()) != share_size(s.points, s.index, s.count))
        return Status::fail(file, "holds " + std::to_string(s.rows.size()) + " rows of the " +
                                      std::to_string(share_size(s.points, s.index, s.count)) +
                                      " of its share; it is cut short: run it again with " + rerun(s, s.index));
    share = std::move(s);
    return {};
}

Status merge_sweep_shares(const std::vector<SweepShare>& shares, std::string& table, std::string& merged) {
    if (shares.empty()) return Status::fail("--merge", "names no share; give the files sweep_NAME.part-I-of-N.csv, or their folder");
    const SweepShare& first = shares.front();
    std::map<long long, const SweepShare*> by_index;
    for (const SweepShare& s : shares) {
        const auto differs = [&](const std::string& what) {
            return Status::fail(s.file, "is a share of " + what + ", and " + first.file +
                                            " of another; merge the shares of one sweep run with one sweep file");
        };
        if (s.table != first.table) return differs(s.table);
        if (s.count != first.count)
            return Status::fail(s.file, "is share " + std::to_string(s.index) + " of " + std::to_string(s.count) +
                                            ", and " + first.file + " one of " + std::to_string(first.count) +
                                            "; every share of a sweep must be run with the same --task-count");
        if (s.points != first.points || s.identity != first.identity || s.header != first.header)
            return differs("a sweep of other values or another design (its plan differs)");
        auto [it, fresh] = by_index.emplace(s.index, &s);
        if (!fresh)
            return Status::fail(s.file, "is share " + std::to_string(s.index) + " of " + std::to_string(s.count) +
                                            ", as " + it->second->file + " is; give each share once");
    }
    std::string missing;
    long long absent = 0;
    for (long long i = 0; i < first.count; ++i)
        if (!by_index.count(i)) {
            missing += (absent++ == 0 ? "" : ", ") + std::to_string(i);
        }
    if (absent > 0)
        return Status::fail(first.table, std::string(absent == 1 ? "share " : "shares ") + missing + " of " +
                                             std::to_string(first.count) + (absent == 1 ? " is" : " are") +
                                             " missing; run " + (absent == 1 ? "it" : "each") + " with " +
                                             (absent == 1 ? rerun(first, std::stoll(missing))
                                                          : "lfsim sweep SWEEP.toml --task-index I --task-count " +
                                                                std::to_string(first.count)) +
                                             " and merge again");
    std::string out = first.header;
    for (long long k = 0; k < first.points; ++k)
        out += by_index[k % first.count]->rows[static_cast<size_t>(k / first.count)];
    table = first.table;
    merged = std::move(out);
    return {};
}

}  // namespace lfsim
