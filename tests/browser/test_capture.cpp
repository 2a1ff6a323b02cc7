// Frame capture: free capture names, the saved picture (stage size, frame, 24-bit bitmap or
// JPEG at the configured quality), refusals, and snap forms whose movie never becomes ready.
#include "browser/options/Settings.h"
#include "browser/preview/SnapFrm.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/vcl/ErrorReport.h"
#include "tests/player/FrameMovie.h"
#include "tests/support/Corpus.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QImage>
#include <QPointer>

#include <gtest/gtest.h>

#include <fstream>

using frametest::WaitUntil;

namespace {

QString Str(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

void Touch(const std::filesystem::path& file)
{
    // A single byte: a file still 1 byte long later proves no capture was written over it.
    std::ofstream(file).put('x');
}

class CaptureTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Settings is global state, so it is saved here and restored in TearDown to keep one
        // test's paths and formats out of the next.
        saved = Settings;
        // SetErrorSink hands back the previous sink, kept in oldSink for TearDown; meanwhile every
        // reported error lands in errors.
        oldSink = SetErrorSink([this](const QString& text) { errors << text; });
        folder = dir / "Capture";
        // The trailing slash matters because expected names are built as CapturePath plus a bare
        // file name.
        Settings.CapturePath = Str(folder) + QLatin1Char('/');
        Settings.ImageFormat = 0;
        // By the cases below, ImageFormat 0 is bitmap and 1 is JPEG; CompressRatio is the JPEG
        // quality read back in JpegCaptureHasTheConfiguredQuality.
        Settings.CompressRatio = 75;
        movie = dir / "frames.swf";
        // The 300 by 200 stage is the size every capture is checked for. The rectangle covers the
        // centre (150, 100), read for the frame colour, but not (20, 20), read for the background.
        frametest::WriteMovie(movie, 300, 200, 5, QRect(100, 50, 100, 100));
    }
    void TearDown() override
    {
        Settings = saved;
        SetErrorSink(oldSink);
        // LoadTimeoutMs is static and shared by all snap forms, and the last test lowers it to
        // 100, so it is reset here.
        TSnapForm::LoadTimeoutMs = 60000;
    }

    // The preview showing `frame`, paused, in a pane of a size unlike the stage's.
    void LoadPreview(int frame)
    {
        // A pane size unlike the stage's makes a capture taken at the pane's size fail the size
        // checks.
        preview.resize(123, 77);
        preview.setMovie(Str(movie));
        // The frame is chosen only after ReadyState reaches 4, so the seek lands in a loaded
        // movie.
        ASSERT_TRUE(WaitUntil([this] { return preview.ReadyState() == 4; }));
        preview.GotoFrame(frame);
        preview.Stop();
    }

    // Snap forms are children of owner and are counted here; a finished capture's form no longer
    // appears among them.
    int SnapForms() const { return owner.findChildren<TSnapForm*>().size(); }

    // Runs the capture command and waits until its form is gone.
    void Capture()
    {
        // StartCapture returns before the picture is saved, so the test waits until no snap form
        // is left before looking for the file.
        StartCapture(&owner, preview, QSize(300, 200));
        ASSERT_TRUE(WaitUntil([this] { return SnapForms() == 0; }));
    }

    swftest::TempDir dir;
    std::filesystem::path folder, movie;
    TSettings saved;
    TErrorSink oldSink;
    QStringList errors;
    QWidget owner;
    TShockwaveFlash preview;
};

TEST_F(CaptureTest, NextCaptureNameTakesTheFirstFreeNumberOfTheFormat)
{
    struct Case {
        const char* what;
        int format;
        std::vector<const char*> present;
        const char* expected;
    };
    const Case cases[] = {
        {"empty folder, bitmap", 0, {}, "CAP0000.BMP"},
        {"after the first", 0, {"CAP0000.BMP"}, "CAP0001.BMP"},
        {"only names of the format count", 0, {"CAP0000.JPG", "CAP0001.JPG"}, "CAP0000.BMP"},
        {"JPEG", 1, {"CAP0000.BMP", "CAP0000.JPG"}, "CAP0001.JPG"},
        {"a gap is filled", 0, {"CAP0000.BMP", "CAP0002.BMP"}, "CAP0001.BMP"},
        {"no format, no extension", 2, {}, "CAP0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied for each case so that files left by the previous case do not take
        // numbers.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const char* name : c.present)
            Touch(folder / name);
        Settings.ImageFormat = c.format;
        EXPECT_EQ(TSnapForm::NextCaptureName(Settings.CapturePath), Settings.CapturePath + QString::fromLatin1(c.expected));
    }
}

TEST_F(CaptureTest, FullFolderWidensTheNumberAndOverwritesNothing)
{
    std::filesystem::create_directories(folder);
    // Every four-digit name from CAP0000 to CAP9999 is taken, each by a 1-byte file.
    for (int n = 0; n <= 9999; ++n)
        Touch(folder / QStringLiteral("CAP%1.BMP").arg(n, 4, 10, QLatin1Char('0')).toStdString());
    // With all four-digit numbers used, the next name widens to five digits, 10000.
    EXPECT_EQ(TSnapForm::NextCaptureName(Settings.CapturePath), Settings.CapturePath + QStringLiteral("CAP10000.BMP"));

    LoadPreview(2);
    Capture();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QImage(Str(folder / "CAP10000.BMP")).size(), QSize(300, 200));
    EXPECT_EQ(std::filesystem::file_size(folder / "CAP9999.BMP"), 1u) << "an old capture was overwritten";
}

TEST_F(CaptureTest, BitmapCaptureIsTheShownFrameAtStageSize)
{
    // Both "deeper" and "still" do not exist yet, so the capture has to create its folder with its
    // parents.
    Settings.CapturePath = Str(folder / "deeper" / "still") + QLatin1Char('/');   // missing parents
    LoadPreview(3);
    Capture();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The preview was stopped in LoadPreview, so capturing left it playing.
    EXPECT_TRUE(preview.Playing()) << "the paused preview plays on";

    const auto first = folder / "deeper" / "still" / "CAP0000.BMP";
    QImage image(Str(first));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(300, 200)) << "stage size, not the pane's 123 by 77";
    EXPECT_EQ(image.pixel(150, 100), frametest::FrameColour(3)) << "the frame the preview showed";
    EXPECT_EQ(image.pixel(20, 20), frametest::kBackground);

    // Bits per pixel: the 16-bit field at offset 28 of a bitmap file.
    QFile file(Str(first));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(30);
    ASSERT_EQ(head.left(2), QByteArray("BM"));
    // Byte 28 is the low half and byte 29 the high half of the little-endian field; 24 means 24
    // bits per pixel.
    EXPECT_EQ(uint8_t(head[28]) | (uint8_t(head[29]) << 8), 24);

    // The second capture also starts from a paused preview, and its file takes the next free
    // number, 0001.
    preview.Stop();
    Capture();
    EXPECT_TRUE(std::filesystem::exists(folder / "deeper" / "still" / "CAP0001.BMP"));
}

TEST_F(CaptureTest, JpegCaptureHasTheConfiguredQuality)
{
    // Without ImageMagick's identify the images are still checked, and the test is only marked
    // skipped at the end.
    const bool haveIdentify = swftest::HaveProgram("identify");
    LoadPreview(1);
    Settings.ImageFormat = 1;
    int n = 0;
    for (int quality : {75, 90}) {
        SCOPED_TRACE(quality);
        Settings.CompressRatio = quality;
        Capture();
        // n follows the captures made in this folder: quality 75 writes CAP0000.JPG and 90 writes
        // CAP0001.JPG.
        const auto file = folder / QStringLiteral("CAP%1.JPG").arg(n++, 4, 10, QLatin1Char('0')).toStdString();
        QImage image(Str(file), "JPEG");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(300, 200));
        const QColor centre = image.pixelColor(150, 100);
        // JPEG is lossy, so the frame colour at the centre is checked within loose bounds rather
        // than exactly.
        EXPECT_GT(centre.red(), 200);
        EXPECT_LT(centre.blue(), 60);
        if (haveIdentify) {
            // identify's %Q prints the JPEG quality, which must equal the configured
            // CompressRatio.
            const auto q = swftest::RunCommand("identify -format %Q " + swftest::ShellQuote(file.string()));
            ASSERT_TRUE(q);
            EXPECT_EQ(*q, std::to_string(quality));
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    if (!haveIdentify)
        GTEST_SKIP() << "ImageMagick's identify is not installed: quality not read back";
}

TEST_F(CaptureTest, RefusalsSaveNothing)
{
    // No movie: nothing happens at all.
    StartCapture(&owner, preview, QSize(300, 200));
    EXPECT_EQ(SnapForms(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder));

    // A stage of size 0 says why and leaves no form behind.
    LoadPreview(1);
    for (const QSize stage : {QSize(0, 0), QSize(300, 0), QSize(0, 200)}) {
        // The trace encodes width times 1000 plus height; for example, 300 by 0 gives 300000.
        SCOPED_TRACE(stage.width() * 1000 + stage.height());
        try {
            StartCapture(&owner, preview, stage);
            ADD_FAILURE() << "a stage of size 0 was accepted";
        } catch (const std::exception& e) {
            // The refusal's message has to mention "stage" to say why nothing was saved.
            EXPECT_NE(std::string(e.what()).find("stage"), std::string::npos) << e.what();
        }
        EXPECT_EQ(SnapForms(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(CaptureTest, SnapFormWhoseMovieNeverBecomesReadyIsFreed)
{
    TSnapForm::LoadTimeoutMs = 100;
    // A QPointer turns null once its form deletes itself, which is what the waits below watch for.
    QPointer<TSnapForm> waiting = new TSnapForm(&owner);   // never given a movie
    waiting->SetClientSize(QSize(300, 200));
    QPointer<TSnapForm> broken = new TSnapForm(&owner);
    broken->SetClientSize(QSize(300, 200));
    // A missing file makes the load fail outright, unlike the other form, which never gets a movie
    // at all.
    broken->Flash->setMovie(Str(dir / "missing.swf"));

    // The 5000 ms limit leaves ample room over the 100 ms timeout set above.
    EXPECT_TRUE(WaitUntil([&] { return broken.isNull(); }, 5000)) << "a movie that fails to load";
    EXPECT_TRUE(WaitUntil([&] { return waiting.isNull(); }, 5000)) << "a movie that never loads";
    // Each abandoned form reports one error through the sink set up in SetUp, and neither creates
    // the capture folder.
    EXPECT_EQ(errors.size(), 2) << "each says why nothing was saved";
    EXPECT_FALSE(std::filesystem::exists(folder));
}

} // namespace
