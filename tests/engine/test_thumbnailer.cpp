// The thumbnailer program: a whole movie gives a picture; a damaged or missing one gives no
// picture, exit status 1 and a message that names the file and what is wrong with it.
#include "tests/support/SwfWriter.h"
#include "tests/support/TempDir.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace swftest;

TEST(Thumbnailer, DamagedMoviesExitWithTheirProblem)
{
    TempDir dir;
    SwfWriter w(8);
    w.Stage(0, 2000, 0, 1000).SetBackgroundColor(200, 30, 30);
    // A hundred background-colour tags lengthen the plain movie well past 200 bytes, so the copy
    // cut to 200 loses most of its body.
    for (int i = 0; i < 100; ++i)
        w.Tag(9, {200, 30, 30});
    w.ShowFrame().End();
    const Bytes plain = w.Build(Packing::Plain);
    const Bytes zlib = w.Build(Packing::Zlib);
    Bytes cut = plain;
    cut.resize(200);
    Bytes zlibBad = zlib;
    // Bytes 8 and 9 are the first two bytes of the zlib stream after the 8-byte header. Zeroing
    // them breaks the zlib header, so inflating fails at once.
    zlibBad[8] = zlibBad[9] = 0;
    const struct {
        const char* name;
        Bytes bytes;
        std::string said;   // empty: a picture is written
    } cases[] = {
        {"whole.swf", plain, ""},
        {"lzma.swf", w.Build(Packing::Lzma), ""},
        {"cut.swf", cut, "cut.swf is cut off after 200 of " + std::to_string(plain.size()) + " bytes"},
        {"bad.swf", zlibBad, "bad.swf has a damaged compressed body"},
        {"text.swf", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'}, "text.swf is not a Flash movie"},
        {"missing.swf", {}, "missing.swf does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path movie = dir / c.name;
        // missing.swf is never written, so the program is handed a path with no file behind it.
        if (std::string(c.name) != "missing.swf")
            WriteFileBytes(movie, c.bytes);
        const QString picture = QString::fromStdString((dir / "out.png").string());
        // Any picture left by an earlier successful case is removed, so the no-picture check below
        // sees only this run's output.
        QFile::remove(picture);
        QProcess run;
        run.start(QStringLiteral(MOVISCOPE_BIN_DIR "/moviscope-thumbnailer"),
                  {QString::fromStdString(movie.string()), picture});
        // The wait is 30000 ms, so a hang fails the case instead of blocking the suite.
        ASSERT_TRUE(run.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(run.readAllStandardError()).trimmed();
        if (c.said.empty()) {
            EXPECT_EQ(run.exitCode(), 0) << err.toStdString();
            const QImage image(picture);
            ASSERT_FALSE(image.isNull());
            // The 2000 by 1000 twip stage at 20 twips a pixel gives 100 by 50, and the centre
            // pixel shows the background colour.
            EXPECT_EQ(image.size(), QSize(100, 50));
            EXPECT_EQ(image.pixelColor(50, 25), QColor(200, 30, 30));
        } else {
            EXPECT_EQ(run.exitCode(), 1);
            EXPECT_EQ(err.toStdString(), "moviscope-thumbnailer: " + c.said);
            EXPECT_FALSE(QFileInfo::exists(picture)) << "no picture for a damaged movie";
        }
    }
}

TEST(Thumbnailer, TraceShowsEveryFrameFromTheFirst)
{
    // frame 1 traces "one", frame 2 "two": the first frame is played before anything else runs,
    // and its lines must not be lost
    auto traceAction = [](const std::string& text) {
        // A DoAction body: Push (0x96) with a 16-bit little-endian length covering the type byte,
        // the text and its NUL, then type 0 for a string, then Trace (0x26) and the end byte. For
        // 'one' the length is 5.
        Bytes b{0x96};
        const uint16_t n = uint16_t(text.size() + 2);
        b.push_back(uint8_t(n & 0xFF));
        b.push_back(uint8_t(n >> 8));
        b.push_back(0);
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
        b.push_back(0x26);
        b.push_back(0);
        return b;
    };
    TempDir dir;
    SwfWriter w(6);
    w.FrameCount(2);
    w.Tag(12, traceAction("one")).ShowFrame();
    w.Tag(12, traceAction("two")).ShowFrame().End();
    const fs::path movie = dir / "trace.swf";
    WriteFileBytes(movie, w.Build(Packing::Plain));
    QProcess run;
    run.start(QStringLiteral(MOVISCOPE_BIN_DIR "/moviscope-thumbnailer"),
              {"--trace", "--frame", "2", QString::fromStdString(movie.string())});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_EQ(QString::fromLocal8Bit(run.readAllStandardOutput()).toStdString(), "one\ntwo\n");
}
