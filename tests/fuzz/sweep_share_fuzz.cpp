// A share of a sweep: any text is either a share (its points each once, in order, as many as
// its index of its count holds) or an error naming the file; a share of one is merged into its
// header and its rows as they were.
#include <charconv>

#include "fuzz_support.hpp"
#include "sweep/sweep_shares.hpp"

using namespace lfsim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SweepShare share;
    Status read = read_sweep_share(text, "share.csv", share);
    if (!read.ok()) {
        fuzz::check_failure_of(read, "share.csv");
        return 0;
    }
    fuzz::check(share.count >= 1 && share.index >= 0 && share.index < share.count, "a share outside its count");
    fuzz::check(static_cast<long long>(share.rows.size()) == share_size(share.points, share.index, share.count),
                "a share with other rows than its points");
    for (size_t r = 0; r < share.rows.size(); ++r) {
        const std::string& row = share.rows[r];
        long long point = -1;
        std::from_chars(row.data(), row.data() + row.size(), point);
        fuzz::check(point == share.index + static_cast<long long>(r) * share.count, "a row of another point", row);
        fuzz::check(row.back() == '\n', "a row without its line break", row);
    }
    fuzz::check(share.table.find('/') == std::string::npos, "a table name that is a path", share.table);
    if (share.count == 1) {
        std::string table, merged;
        Status st = merge_sweep_shares({share}, table, merged);
        fuzz::check(st.ok(), "a share of one that does not merge");
        std::string expected = share.header;
        for (const std::string& row : share.rows) expected += row;
        fuzz::check(merged == expected && table == share.table, "a merge of one share that changes it");
    }
    return 0;
}
