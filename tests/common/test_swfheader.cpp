// The header reader against hand-made movies, the corpus manifest and the malformed files.
#include "common/SWFFile.h"

#include "tests/support/Corpus.h"
#include "tests/support/SwfWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace fs = std::filesystem;
using namespace swftest;

namespace {

// Signature is not NUL-terminated. Exactly three bytes are copied, so a signature that was never
// set reads as three NUL characters.
std::string Sig(const TSWFHeader& h) { return std::string(h.Signature, 3); }

// Reads into a zero-initialised record, so any field the reader leaves alone shows up as zero. The
// success flag is passed back only when result is given.
TSWFHeader Read(const fs::path& path, bool* result = nullptr)
{
    TSWFHeader h{};
    bool ok = ReadSWFHeader(path, h);
    if (result)
        *result = ok;
    return h;
}

// Scans the record's raw bytes from offset to the end. With offset 0 it checks that nothing at all
// was filled in.
bool AllZeroFrom(const TSWFHeader& h, size_t offset)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&h);
    for (size_t i = offset; i < sizeof h; ++i)
        if (p[i])
            return false;
    return true;
}

class SwfHeaderTest : public testing::Test {
protected:
    TempDir dir;
};

}  // namespace

TEST(GetBitsTest, ReadsMostSignificantBitFirst)
{
    // Bits are counted from the top bit of byte 0. 0xA5 0x0F is 1010 0101 0000 1111, so 8 bits
    // from bit 4 are 0101 0000 = 0x50, and 32 bits from bit 12 take the low nibble of 0x0F and
    // then only 0xFF bytes.
    const uint8_t bytes[] = {0xA5, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(GetBits(bytes, 4, 8), 0x50u);
    EXPECT_EQ(GetBits(bytes, 0, 3), 0x5u);    // 101
    EXPECT_EQ(GetBits(bytes, 0, 0), 0u);
    EXPECT_EQ(GetBits(bytes, 12, 32), 0xFFFFFFFFu);
    EXPECT_EQ(GetBits(bytes, 8, 16), 0x0FFFu);
}

TEST_F(SwfHeaderTest, PlainAndCompressedMovieGiveTheSameFields)
{
    SwfWriter w(6);
    // 11000 by 8000 twips are 550 by 400 pixels at 20 twips a pixel. The rate is 24 + 128/256
    // frames a second.
    w.Stage(0, 11000, 0, 8000, 15).FrameRate(24, 128).FrameCount(120).ShowFrame().End();
    w.WriteFile(dir / "plain.swf");
    w.WriteFile(dir / "packed.swf", Packing::Zlib);
    w.WriteFile(dir / "lzma.swf", Packing::Lzma);

    // With NBits 15 the rate bytes are file bytes 17, 18 and the count bytes 19, 20.
    Bytes raw = ReadFileBytes(dir / "plain.swf");
    // With NBits 15 the rectangle takes 5 + 4 * 15 = 65 bits, padded to 9 bytes, so it ends before
    // byte 17. The rate is stored fraction first, then whole part.
    ASSERT_EQ(raw[17], 128);
    ASSERT_EQ(raw[18], 24);
    ASSERT_EQ(raw[19], 120);

    for (const char* name : {"plain.swf", "packed.swf", "lzma.swf"}) {
        SCOPED_TRACE(name);
        bool ok = false;
        TSWFHeader h = Read(dir / name, &ok);
        const bool packed = std::string(name) != "plain.swf";
        EXPECT_TRUE(ok);
        EXPECT_EQ(Sig(h), std::string(name) == "lzma.swf" ? "ZWS" : packed ? "CWS" : "FWS");
        // Unary + turns the byte-sized fields into int so they compare and print as numbers.
        // Compressed is 1 for both zlib and LZMA.
        EXPECT_EQ(+h.Compressed, packed ? 1 : 0);
        EXPECT_EQ(+h.Version, 6);
        // All three files report the plain file's size, so a packed file's FileLength is the
        // stored uncompressed length, not its size on disk.
        EXPECT_EQ(+h.FileLength, raw.size());
        EXPECT_EQ(+h.XMin, 0);
        EXPECT_EQ(+h.XMax, 11000);
        EXPECT_EQ(+h.YMin, 0);
        EXPECT_EQ(+h.YMax, 8000);
        EXPECT_EQ(+h.FrameRateInt, 24);
        EXPECT_EQ(+h.FrameRateFrac, 128);
        EXPECT_EQ(+h.FrameCount, 120u);
        EXPECT_EQ(HeaderVersionText(h), "VER:6");
        EXPECT_EQ(HeaderCompressionText(h), packed ? "C:Yes" : "C:No");
        EXPECT_EQ(HeaderSizeText(h), "  Width:550  Height:400   Frames:120");
    }
}

TEST_F(SwfHeaderTest, RectEdgeCases)
{
    struct Case { const char* what; int32_t xmin, xmax, ymin, ymax; int nbits; };
    // NBits 31 holds -2^30 to 2^30 - 1 and NBits 15 holds -16384 to 16383, the ends of each signed
    // range. NBits 1 holds only -1 and 0.
    const Case cases[] = {
        {"NBits 0", 0, 0, 0, 0, 0},
        {"negative XMin with NBits 8", -20, 100, -1, 127, 8},
        {"most negative values", -16384, 16383, -16384, 0, 15},
        {"NBits 31", -1073741824, 1073741823, 0, 8000, 31},
        {"NBits 1", -1, 0, -1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SwfWriter w(8);
        // 65535 is the largest 16-bit frame count.
        w.Stage(c.xmin, c.xmax, c.ymin, c.ymax, c.nbits).FrameRate(30, 7).FrameCount(65535).End();
        // Pad past the 22-byte minimum so that NBits 0 files are still long enough.
        w.RawTagBytes(Bytes(16, 0));
        w.WriteFile(dir / "m.swf");
        bool ok = false;
        TSWFHeader h = Read(dir / "m.swf", &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(+h.XMin, c.xmin);
        EXPECT_EQ(+h.XMax, c.xmax);
        EXPECT_EQ(+h.YMin, c.ymin);
        EXPECT_EQ(+h.YMax, c.ymax);
        EXPECT_EQ(+h.FrameRateInt, 30);
        EXPECT_EQ(+h.FrameRateFrac, 7);
        EXPECT_EQ(+h.FrameCount, 65535u);
    }
    // XMin -20 in 8 bits is the byte value 0xEC.
    Bytes rect = Rect(-20, 100, -1, 127, 8);
    // The NBits field takes the first 5 bits, so XMin starts at bit 5. -20 in 8-bit two's
    // complement is 256 - 20 = 236 = 0xEC.
    EXPECT_EQ(GetBits(rect.data(), 5, 8), 0xECu);
}

TEST_F(SwfHeaderTest, NBitsZeroReadsRateAndCountFromTheNextBytes)
{
    SwfWriter w(6);
    // The single byte 0x00 is a rectangle with NBits 0, so the rate sits at bytes 9 and 10 and the
    // count at 11 and 12. 0x0201 has different low and high bytes, so a swapped byte order would
    // show.
    w.RawRect({0x00}).FrameRate(12, 34).FrameCount(0x0201);
    // The 0xEE filler makes the file long enough, and it would show up in any field read from the
    // wrong offset.
    w.RawTagBytes(Bytes(20, 0xEE));
    w.WriteFile(dir / "m.swf");
    TSWFHeader h = Read(dir / "m.swf");
    EXPECT_EQ(+h.XMax, 0);
    EXPECT_EQ(+h.FrameRateFrac, 34);
    EXPECT_EQ(+h.FrameRateInt, 12);
    EXPECT_EQ(+h.FrameCount, 0x0201u);
}

TEST_F(SwfHeaderTest, ShortAndForeignFiles)
{
    SwfWriter w(7);
    w.Stage(0, 12800, 0, 8000, 15).FrameRate(12).FrameCount(2).End();
    Bytes full = w.Build();
    // Padded to 40 bytes so that every cut below is taken from a file that is long enough.
    full.resize(40, 0);

    // 22 bytes: false, only FileLength set.
    WriteFileBytes(dir / "22.swf", Bytes(full.begin(), full.begin() + 22));
    bool ok = true;
    // ok starts true so that the check proves the reader set it to false.
    TSWFHeader h = Read(dir / "22.swf", &ok);
    EXPECT_FALSE(ok);
    // The expected length is built from bytes 4 and 5 alone. The signature stays zero although the
    // file starts with FWS.
    EXPECT_EQ(+h.FileLength, uint32_t(full[4] | full[5] << 8));
    EXPECT_EQ(Sig(h), std::string(3, '\0'));
    EXPECT_EQ(+h.Version, 0);
    EXPECT_EQ(+h.XMax, 0);
    EXPECT_EQ(+h.FrameCount, 0u);

    // 23 bytes with "FWS": true, the missing bytes count as zero.
    Bytes b23(full.begin(), full.begin() + 23);
    WriteFileBytes(dir / "23.swf", b23);
    h = Read(dir / "23.swf", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(+h.XMax, 12800);
    EXPECT_EQ(+h.FrameCount, 2u);

    // Lower-case signature: not recognised.
    Bytes lower = full;
    std::memcpy(lower.data(), "fws", 3);
    WriteFileBytes(dir / "lower.swf", lower);
    h = Read(dir / "lower.swf", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Sig(h), "fws");
    // The signature and version are copied although the signature is not recognised. The stage and
    // counts are not.
    EXPECT_EQ(+h.Version, 7);
    EXPECT_EQ(+h.Compressed, 0);
    EXPECT_EQ(+h.XMax, 0);
    EXPECT_EQ(+h.FrameCount, 0u);

    // Shorter than the 8-byte header: FileLength stays zero.
    WriteFileBytes(dir / "5.swf", Bytes(full.begin(), full.begin() + 5));
    h = Read(dir / "5.swf", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(AllZeroFrom(h, 0));
}

TEST_F(SwfHeaderTest, MissingFileLeavesTheRecordAlone)
{
    TSWFHeader h{};
    // A non-zero marker shows whether the reader wrote to the record.
    h.Version = 99;
    EXPECT_FALSE(ReadSWFHeader(dir / "nothing.swf", h));
    EXPECT_EQ(+h.Version, 99);
}

TEST_F(SwfHeaderTest, DirectoryRaisesFileError)
{
    fs::create_directory(dir / "folder.swf");
    TSWFHeader h{};
    // Unlike a missing file, which gives false, a directory throws.
    EXPECT_THROW(ReadSWFHeader(dir / "folder.swf", h), EFileError);
}

TEST_F(SwfHeaderTest, DamagedZlibBodyRaisesError)
{
    SwfWriter w(7);
    w.End();
    Bytes b = w.Build(Packing::Zlib);
    b.resize(40, 0);
    // Bytes 8 and 9 begin the zlib stream after the 8-byte header. Zeroing them spoils the zlib
    // header, and the raised exception's text is just "Error".
    b[8] = 0;
    b[9] = 0;
    WriteFileBytes(dir / "bad.swf", b);
    TSWFHeader h{};
    try {
        ReadSWFHeader(dir / "bad.swf", h);
        ADD_FAILURE() << "no error raised";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Error");
    }
}

TEST_F(SwfHeaderTest, CompressedHeaderNeedsOnlyTheFirstBytes)
{
    // A large compressed movie whose body is cut after 4 KB still gives the full header.
    SwfWriter w(8);
    w.Stage(-200, 11019, 0, 8000).FrameRate(25).FrameCount(77);
    // 400000 bytes, each the top byte of a linear congruential step, so that zlib cannot shrink
    // them much. ASSERT_GT below checks that the packed file stays over 100000 bytes before it is
    // cut.
    Bytes noise(400000);
    uint32_t x = 12345;
    for (auto& b : noise)
        b = uint8_t((x = x * 1103515245 + 12345) >> 24);
    w.Tag(99, noise).End();
    Bytes packed = w.Build(Packing::Zlib);
    ASSERT_GT(packed.size(), 100000u);
    // 4096 bytes keep only the start of the compressed stream, which must be enough to yield the
    // whole header.
    packed.resize(4096);
    WriteFileBytes(dir / "cut.swf", packed);
    bool ok = false;
    TSWFHeader h = Read(dir / "cut.swf", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(+h.XMin, -200);
    EXPECT_EQ(+h.XMax, 11019);
    EXPECT_EQ(+h.FrameCount, 77u);
    // 11019 twips are 550 pixels: truncated, not rounded.
    EXPECT_EQ(MovieWidth(h), 550);
    // 8000 / 20 = 400.
    EXPECT_EQ(MovieHeight(h), 400);
}

TEST(SwfHeaderCorpus, EveryMovieMatchesTheManifest)
{
    auto corpus = CorpusDir();
    if (!corpus)
        GTEST_SKIP() << "corpus not found (MOVISCOPE_CORPUS_DIR)";
    int checked = 0;
    for (const ManifestRow& row : ReadTsv(*corpus / "manifest.tsv")) {
        // rfind at position 0 is a prefix test. Files under malformed/ are checked by the next
        // test against their own table.
        if (row["path"].rfind("malformed/", 0) == 0)
            continue;
        SCOPED_TRACE(row["path"]);
        bool ok = false;
        TSWFHeader h = Read(*corpus / row["path"], &ok);
        const std::string sig = row["signature"];
        EXPECT_EQ(Sig(h), sig);
        EXPECT_EQ(+h.Version, std::stoi(row["version"]));
        EXPECT_EQ(+h.FileLength, std::stoul(row["stored_length"]));
        if (sig != "FWS" && sig != "CWS") {
            // The reader knows only these two; the rest of the record stays zero.
            EXPECT_FALSE(ok);
            EXPECT_EQ(+h.XMax, 0);
            continue;
        }
        EXPECT_TRUE(ok);
        EXPECT_EQ(+h.Compressed, sig == "CWS" ? 1 : 0);
        EXPECT_EQ(+h.XMin, std::stoi(row["xmin"]));
        EXPECT_EQ(+h.XMax, std::stoi(row["xmax"]));
        EXPECT_EQ(+h.YMin, std::stoi(row["ymin"]));
        EXPECT_EQ(+h.YMax, std::stoi(row["ymax"]));
        // Whole part plus a fraction in 256ths, compared with the manifest's single decimal value.
        EXPECT_DOUBLE_EQ(h.FrameRateInt + h.FrameRateFrac / 256.0, std::stod(row["frame_rate"]));
        EXPECT_EQ(+h.FrameCount, std::stoul(row["frame_count"]));
        ++checked;
    }
    // More than 100 checked movies guards against a manifest that parses but lists almost nothing.
    EXPECT_GT(checked, 100);
}

TEST(SwfHeaderCorpus, MalformedFilesGiveTheirDocumentedResult)
{
    auto corpus = CorpusDir();
    if (!corpus)
        GTEST_SKIP() << "corpus not found (MOVISCOPE_CORPUS_DIR)";
    const fs::path m = *corpus / "malformed";
    // Outcome per file: 1 true, 0 false, 'E' the decompressor's error.
    struct Case { const char* file; char outcome; bool stage; };
    const Case cases[] = {
        {"trunc_0.swf", 0, false},          {"trunc_7.swf", 0, false},
        {"trunc_8.swf", 0, false},          {"trunc_22.swf", 0, false},
        {"trunc_23.swf", 1, true},          {"trunc_mid.swf", 1, true},
        {"trunc_mid_cws.swf", 1, true},     {"cws_bad_zlib_header.swf", 'E', false},
        {"cws_bad_zlib_data.swf", 1, true}, {"cws_len_larger.swf", 1, true},
        {"cws_len_smaller.swf", 1, true},   {"tag_len_past_end.swf", 1, true},
        {"definesound_short.swf", 1, true}, {"streamblock_short.swf", 1, true},
        {"rect_nbits31.swf", 1, true},      {"rect_nbits0.swf", 1, false},
        {"rate_fractional.swf", 1, false},  {"sig_lowercase_fws.swf", 0, false},
        {"zws_lzma.swf", 1, true},
    };
    // Keyed by path so that each malformed file finds its stored_length.
    std::map<std::string, ManifestRow> manifest;
    for (const ManifestRow& row : ReadTsv(*corpus / "manifest.tsv"))
        manifest[row["path"]] = row;
    int listed = 0;
    for (const ManifestRow& row : ReadTsv(m / "expect.tsv"))
        listed += row["file"].empty() ? 0 : 1;
    EXPECT_EQ(listed, int(std::size(cases))) << "expect.tsv lists files this table lacks";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // std::map::operator[] inserts an empty row for a file missing from the manifest. Its
        // empty stored_length is then expected as 0.
        const ManifestRow& row = manifest[std::string("malformed/") + c.file];
        TSWFHeader h{};
        if (c.outcome == 'E') {
            EXPECT_THROW(ReadSWFHeader(m / c.file, h), EZlibError);
            continue;
        }
        bool ok = ReadSWFHeader(m / c.file, h);
        EXPECT_EQ(ok, c.outcome == 1);
        const std::string stored = row["stored_length"];
        EXPECT_EQ(+h.FileLength, stored.empty() ? 0u : std::stoul(stored));
        if (c.stage) {
            EXPECT_EQ(+h.XMax, 12800);
            EXPECT_EQ(+h.YMax, 8000);
            EXPECT_EQ(+h.FrameRateInt, 12);
            EXPECT_EQ(+h.FrameCount, 2u);
        }
        if (!ok) {
            EXPECT_EQ(+h.XMax, 0);
        }
    }
    // rect_nbits0 yields a zero XMax, yet its frame count is still read. rate_fractional's 29 and
    // 248 make 29 + 248/256 = 29.96875 frames a second.
    TSWFHeader h{};
    ReadSWFHeader(m / "rect_nbits0.swf", h);
    EXPECT_EQ(+h.XMax, 0);
    EXPECT_EQ(+h.FrameCount, 2u);
    ReadSWFHeader(m / "rate_fractional.swf", h);
    EXPECT_EQ(+h.FrameRateInt, 29);
    EXPECT_EQ(+h.FrameRateFrac, 248);
}

// What a user is told about a damaged movie: which file, and what is wrong with it.
TEST_F(SwfHeaderTest, MovieProblemSaysWhatIsWrong)
{
    SwfWriter w(8);
    w.Stage(0, 11000, 0, 8000).FrameCount(3);
    // 200 tags of 3 bytes each keep the plain file well past the 300-byte cut below.
    for (int i = 0; i < 200; ++i)   // a body long enough to be cut in the middle
        w.Tag(9, {uint8_t(i), uint8_t(i * 7), uint8_t(i * 13)});
    w.ShowFrame().End();
    const Bytes plain = w.Build(Packing::Plain);
    const Bytes zlib = w.Build(Packing::Zlib);
    const Bytes lzma = w.Build(Packing::Lzma);
    // Both helpers take the bytes by value, so plain, zlib and lzma stay whole for the other
    // cases.
    const auto cut = [](Bytes b, size_t n) { b.resize(n); return b; };
    const auto poke = [](Bytes b, size_t at, uint8_t v) { b[at] = v; return b; };
    // The messages give this plain size as the full length, even for cut compressed files.
    const std::string whole = std::to_string(plain.size());
    const struct {
        const char* name;
        Bytes bytes;
        std::string problem;   // after the file's name; empty for none
        bool prefixOnly;       // the exact counts of a cut compressed body depend on its coder
    } cases[] = {
        {"plain.swf", plain, "", false},
        {"zlib.swf", zlib, "", false},
        {"lzma.swf", lzma, "", false},
        {"text.swf", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, " is not a Flash movie", false},
        {"empty.swf", {}, " is not a Flash movie", false},
        {"lower.swf", poke(plain, 0, 'f'), " is not a Flash movie", false},
        {"head.swf", cut(plain, 5), " is cut off after 5 bytes, within its header", false},
        {"half.swf", cut(plain, 300), " is cut off after 300 of " + whole + " bytes", false},
        {"zlib-half.swf", cut(zlib, zlib.size() / 2), " is cut off after ", true},
        {"lzma-half.swf", cut(lzma, lzma.size() / 2), " is cut off after ", true},
        {"zlib-bad.swf", poke(poke(zlib, 8, 0), 9, 0), " has a damaged compressed body", false},
        {"lzma-bad.swf", poke(lzma, 12, 0xFF), " has a damaged compressed body", false},
    };
    // Each file is written under its own name because the message starts with that name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / c.name, c.bytes);
        const std::string said = MovieProblem(dir / c.name);
        if (c.problem.empty())
            EXPECT_EQ(said, "");
        else if (c.prefixOnly)
            EXPECT_EQ(said.rfind(c.name + c.problem, 0), 0u) << said;
        else
            EXPECT_EQ(said, c.name + c.problem);
        // For a cut compressed body only the start of the message is exact, but the total it names
        // must still be the plain file's size.
        if (c.prefixOnly) {
            EXPECT_NE(said.find(" of " + whole + " bytes"), std::string::npos) << said;
        }
    }
    // A missing file and a directory also get messages, where ReadSWFHeader returns false or
    // throws.
    EXPECT_EQ(MovieProblem(dir / "gone.swf"), "gone.swf does not exist");
    fs::create_directory(dir / "folder.swf");
    EXPECT_EQ(MovieProblem(dir / "folder.swf"), "folder.swf is not a Flash movie");
}
