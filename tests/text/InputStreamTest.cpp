// Compressed input read as a stream: every compression, made by its own
// command-line tool, must give back the very bytes, across block
// boundaries, after a rewind and for concatenated streams; a cut or damaged
// file must fail naming the file; magic bytes decide, never the name.
#include "text/InputStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/Error.h"
#include "tests/support/TestSupport.h"
#include "text/FileFacts.h"
#include "text/LineCounter.h"

namespace lw {
namespace {

using ::testing::HasSubstr;

struct Tool {
    const char* name;     // the command that compresses standard input to standard output
    const char* suffix;   // its file suffix
    TCompression kind;
};

const Tool kTools[] = {
    {"gzip -1 -c", ".gz", TCompression::Gzip},
    {"bzip2 -1 -c", ".bz2", TCompression::Bzip2},
    {"xz -0 -c", ".xz", TCompression::Xz},
    {"zstd -1 -q -c", ".zst", TCompression::Zstd},
};

// Compresses `plain` into `packed` with the tool; false when it is not installed.
bool Compress(const Tool& tool, const std::string& plain, const std::string& packed) {
    const std::string command = std::string(tool.name) + " < '" + plain + "' > '" + packed + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// All of the stream, read in pieces of an odd size.
std::string ReadAll(TInputStream& in, size_t piece = 7777) {
    std::string out, buffer(piece, '\0');
    for (size_t got; (got = in.Read(buffer.data(), piece)) > 0;) out.append(buffer, 0, got);
    return out;
}

// About 3 MiB of N-Triples-like lines: larger than a block of every layer.
std::string BigText() {
    std::string text;
    for (int i = 0; text.size() < (3u << 20); ++i) {
        text += "<http://example.org/s" + std::to_string(i) + "> <http://example.org/p> \"value " +
                std::to_string(i * 7919 % 100003) + "\" .\n";
    }
    return text;
}

class InputStreamTest : public ::testing::TestWithParam<Tool> {
protected:
    std::string Packed(const std::string& name, const std::string& text) {
        const std::string plain = tmp_.File(name + ".plain");
        test::WriteBytes(plain, text);
        const std::string packed = tmp_.File(name + GetParam().suffix);
        if (!Compress(GetParam(), plain, packed)) ADD_FAILURE() << GetParam().name << " is not installed";
        return packed;
    }
    test::TempDir tmp_;
};

INSTANTIATE_TEST_SUITE_P(Tools, InputStreamTest, ::testing::ValuesIn(kTools),
                         [](const auto& info) { return std::string(info.param.suffix + 1); });

TEST_P(InputStreamTest, GivesBackTheBytesAcrossBlocksAndAfterARewind) {
    const std::string text = BigText();
    const std::string packed = Packed("big.nt", text);
    TInputStream in(packed);
    EXPECT_EQ(in.Compression(), GetParam().kind);
    EXPECT_EQ(ReadAll(in), text);
    EXPECT_EQ(in.Read(nullptr, 0), 0u);
    EXPECT_EQ(in.RawPosition(), in.RawSize());
    in.Rewind();
    EXPECT_EQ(ReadAll(in, 1 << 20), text);
    // The text's size is known before reading it (extrapolated beyond a MiB
    // of compressed bytes: these compress far below that).
    EXPECT_EQ(EstimateTextSize(packed), int64_t(text.size()));
}

TEST_P(InputStreamTest, ConcatenatedStreamsReadAsOneAndEmptyOnesAsNothing) {
    const std::string a = Packed("a", "first part\n"), b = Packed("b", "second part\n"), e = Packed("e", "");
    const std::string both = tmp_.File(std::string("both") + GetParam().suffix);
    test::WriteBytes(both, test::ReadBytes(a) + test::ReadBytes(e) + test::ReadBytes(b));
    TInputStream in(both);
    EXPECT_EQ(ReadAll(in), "first part\nsecond part\n");
    TInputStream empty(e);
    EXPECT_EQ(ReadAll(empty), "");
}

TEST_P(InputStreamTest, ACutOrDamagedFileFailsNamingTheFile) {
    const std::string text = BigText();
    const std::string whole = test::ReadBytes(Packed("whole", text));
    const std::string cut = tmp_.File(std::string("cut") + GetParam().suffix);
    test::WriteBytes(cut, whole.substr(0, whole.size() / 2));
    TInputStream cutIn(cut);
    try {
        ReadAll(cutIn);
        ADD_FAILURE() << "a cut file read as whole";
    } catch (const IoError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Cannot read file \"" + cut + "\": "));
    }
    std::string damaged = whole;
    for (size_t i = damaged.size() / 3; i < damaged.size() / 3 + 64; ++i) damaged[i] = char(~damaged[i]);
    const std::string bad = tmp_.File(std::string("bad") + GetParam().suffix);
    test::WriteBytes(bad, damaged);
    TInputStream badIn(bad);
    std::string got;
    try {
        got = ReadAll(badIn);
    } catch (const IoError& e) {
        EXPECT_THAT(e.what(), HasSubstr("Cannot read file \"" + bad + "\": "));
        got.clear();
    }
    EXPECT_NE(got, text) << "damaged data must not read as the text";
}

TEST_P(InputStreamTest, LineCountAndExcerptAreOfTheText) {
    const std::string packed = Packed("lines.nt", "<a> <b> <c> .\n<d> <e> \"f\" .\nlast\n");
    EXPECT_EQ(TTxtFileLineCounter::CountLines(packed), 3);
    EXPECT_EQ(FileExcerpt(packed, 3), "<a> <b> <c> .\r\n<d> <e> \"f\" .\r\nlast\r\n");
}

TEST(InputStream, MagicBytesDecideNotTheName) {
    test::TempDir tmp;
    // Plain text named like a compressed file reads as it is.
    test::WriteBytes(tmp.File("plain.nt.gz"), "<a> <b> <c> .\n");
    TInputStream plain(tmp.File("plain.nt.gz"));
    EXPECT_EQ(plain.Compression(), TCompression::None);
    EXPECT_EQ(ReadAll(plain), "<a> <b> <c> .\n");
    // A Turtle file that begins like bzip2's magic is still Turtle.
    EXPECT_EQ(CompressionOfHead("BZh1:name <http://x/> .\n"), TCompression::None);
    // gzip data with a plain name is decoded.
    test::WriteBytes(tmp.File("data.plain"), "hello\n");
    ASSERT_TRUE(Compress(kTools[0], tmp.File("data.plain"), tmp.File("data.nt")));
    TInputStream packed(tmp.File("data.nt"));
    EXPECT_EQ(packed.Compression(), TCompression::Gzip);
    EXPECT_EQ(ReadAll(packed), "hello\n");
    EXPECT_THROW(TInputStream(tmp.File("missing.nt.gz")), IoError);
}

TEST(InputStream, CompressionSuffixComesOffTheName) {
    const std::pair<const char*, const char*> cases[] = {
        {"people.nt.gz", "people.nt"}, {"dir/x.ttl.BZ2", "dir/x.ttl"}, {"x.nq.xz", "x.nq"},
        {"x.jsonld.zst", "x.jsonld"},  {"people.nt", "people.nt"},     {".gz", ".gz"},
        {"archive.tgz", "archive.tgz"},
    };
    for (const auto& [name, plain] : cases) EXPECT_EQ(WithoutCompressionSuffix(name), plain) << name;
}

}  // namespace
}  // namespace lw
