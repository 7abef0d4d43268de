// The rows a prefetcher hands over: all of them, in order, a failure in its
// place, and a prefetcher dropped early stops its source.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <tuple>

#include "engine/RowPrefetcher.h"

namespace lw {
namespace {

struct Case {
    int rows;
    size_t blockRows;
    size_t maxBlocks;
    int failAt;  // the source throws instead of giving this row; -1: never
};

class RowPrefetcherTest : public ::testing::TestWithParam<Case> {};

TEST_P(RowPrefetcherTest, HandsOverEveryRowInOrderAndAFailureInItsPlace) {
    const Case c = GetParam();
    int produced = 0;
    TRowPrefetcher prefetcher(
        [&](TRowPrefetcher::Row& row) {
            if (produced == c.failAt) throw std::runtime_error("bad row " + std::to_string(produced));
            if (produced == c.rows) return false;
            row.Values.assign({std::to_string(produced), "x" + std::to_string(produced)});
            ++produced;
            return true;
        },
        c.blockRows, c.maxBlocks);
    TRowPrefetcher::Row row;
    int seen = 0;
    try {
        while (prefetcher.Pop(row)) {
            ASSERT_EQ(row.Values, (std::vector<std::string>{std::to_string(seen), "x" + std::to_string(seen)}));
            ++seen;
        }
        EXPECT_EQ(c.failAt, -1) << "the failure was lost";
        EXPECT_EQ(seen, c.rows);
        EXPECT_FALSE(prefetcher.Pop(row)) << "the end stays the end";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(seen, c.failAt) << "every row before the failure, none after";
        EXPECT_EQ(std::string(e.what()), "bad row " + std::to_string(c.failAt));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RowPrefetcherTest,
                         ::testing::Values(Case{0, 4, 2, -1}, Case{1, 4, 2, -1}, Case{4, 4, 2, -1},
                                           Case{1001, 7, 3, -1}, Case{5000, 256, 8, -1}, Case{0, 4, 2, 0},
                                           Case{9, 4, 2, 8}, Case{1000, 7, 1, 500}));

TEST(RowPrefetcherStop, DroppedEarlyTheSourceStopsWithinTheQueueBound) {
    std::atomic<int> produced{0};
    {
        TRowPrefetcher prefetcher(
            [&](TRowPrefetcher::Row& row) {
                row.Values.assign(1, "r");
                ++produced;
                return true;  // endless
            },
            10, 2);
        TRowPrefetcher::Row row;
        for (int i = 0; i < 25; ++i) ASSERT_TRUE(prefetcher.Pop(row));
    }
    // 25 taken, at most two blocks waiting, one being filled, one in the caller's hands.
    EXPECT_LE(produced.load(), 25 + 4 * 10);
}

}  // namespace
}  // namespace lw
