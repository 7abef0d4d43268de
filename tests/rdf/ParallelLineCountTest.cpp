// Counting an N-Triples or N-Quads file in blocks on several threads gives
// what one reader gives: the same count and the same bad statements, in the
// same order, with the line numbers of the whole file, wherever the blocks
// are cut; and no count where blank nodes may fold or the file cannot be cut.
#include <gtest/gtest.h>

#include "rdf/ParallelLineCount.h"
#include "tests/support/TestSupport.h"

namespace lw {
namespace {

struct TSingle {
    int64_t rows = 0;
    std::vector<TRdfSkippedStatement> skipped;
};

TSingle CountWithOneReader(const std::string& file, TRdfSyntax syntax) {
    struct Counter : TRdfSink {
        int64_t rows = 0;
        void Statement(const TRdfQuad&) override { ++rows; }
    } counter;
    TSingle out;
    TN3Reader reader(syntax, counter);
    reader.SetSkipHandler([&](const TRdfSkippedStatement& s) { out.skipped.push_back(s); });
    reader.OpenFile(file);
    reader.ReadAll();
    out.rows = counter.rows;
    return out;
}

std::string Lines(int from, int to, bool quads) {
    std::string text;
    for (int i = from; i < to; ++i)
        text += "<http://e/s" + std::to_string(i) + "> <http://e/p> \"value " + std::to_string(i) + "\"" +
                (quads ? " <http://e/g>" : "") + " .\n";
    return text;
}

struct TCase {
    const char* name;
    TRdfSyntax syntax;
    std::string text;
};

class ParallelLineCountTest : public ::testing::TestWithParam<TCase> {};

TEST_P(ParallelLineCountTest, SameCountAndBadStatementsAsOneReader) {
    const TCase& c = GetParam();
    test::TempDir dir;
    const std::string file = dir.File("data.nt");
    test::WriteBytes(file, c.text);
    const TSingle single = CountWithOneReader(file, c.syntax);
    ASSERT_GT(single.rows, 0);
    // Blocks cut at many different places, small and large, 2 and 3 workers.
    for (size_t block : {37u, 64u, 100u, 256u, 1000u, 2000u}) {
        for (unsigned workers : {2u, 3u}) {
            TSkippedStatements skipped;
            auto count = TParallelLineCount::Count(file, c.syntax, "", skipped, workers, block);
            ASSERT_TRUE(count) << "block " << block;
            EXPECT_EQ(*count, single.rows) << "block " << block << ", workers " << workers;
            TSkippedStatements::Cursor cursor;
            const auto got = skipped.Take(cursor);
            ASSERT_EQ(got.size(), single.skipped.size()) << "block " << block;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].Line, single.skipped[i].Line) << "block " << block;
                EXPECT_EQ(got[i].Column, single.skipped[i].Column) << "block " << block;
                EXPECT_EQ(got[i].Message, single.skipped[i].Message) << "block " << block;
                EXPECT_EQ(got[i].Text, single.skipped[i].Text) << "block " << block;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ParallelLineCountTest,
    ::testing::Values(
        TCase{"ntriples_plain", TRdfSyntax::NTriples, Lines(0, 300, false)},
        // Bad lines on both sides of where blocks are cut, comments, blank
        // lines, CRLF and a byte that is not UTF-8.
        TCase{"ntriples_bad_lines_near_cuts", TRdfSyntax::NTriples,
              "\xEF\xBB\xBF# a comment\n" + Lines(0, 3, false) + "<http://e/broken> <http://e/p> \"no end .\n" +
                  Lines(3, 40, false) + "\n\n<http://e/a> <http://e/p> <not absolute> .\r\n" + Lines(40, 41, false) +
                  "<http://e/b> <http://e/p> \"bad \xFF byte\" .\n" + Lines(41, 90, false) + "garbage\n" +
                  Lines(90, 91, false) + "<http://e/last> <http://e/p> \"no newline at the end\" ."},
        TCase{"nquads_with_graphs_and_blank_nodes", TRdfSyntax::NQuads,
              Lines(0, 50, true) + "_:b1 <http://e/p> _:b2 _:g .\n<http://e/x> <http://e/p> .\n" + Lines(50, 120, true)}),
    [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.name); });

TEST(ParallelLineCount, NoCountWhereBlankNodesMayFoldOrTheFileCannotBeCut) {
    test::TempDir dir;
    TSkippedStatements skipped;
    struct {
        const char* name;
        std::string text;
        unsigned workers;
    } cases[] = {
        {"blank.nt", Lines(0, 100, false) + "<http://e/s> <http://e/p> _:b .\n_:b <http://e/q> \"x\" .\n", 2},
        {"utf16.nt", "\xFF\xFE<\0h\0" + Lines(0, 100, false), 2},
        {"one-worker.nt", Lines(0, 100, false), 1},
        {"one-block.nt", Lines(0, 1, false), 2},
    };
    for (const auto& c : cases) {
        test::WriteBytes(dir.File(c.name), c.text);
        EXPECT_FALSE(TParallelLineCount::Count(dir.File(c.name), TRdfSyntax::NTriples, "", skipped, c.workers, 256))
            << c.name;
    }
    EXPECT_EQ(skipped.Count(), 0u);
}

}  // namespace
}  // namespace lw
