// The export chain: a compressed movie is decompressed, exported and compressed again on
// worker threads; errors leave the movie as it was, restore the cursor and are reported.
#include "browser/fileops/CompressTrd.h"
#include "browser/fileops/DeCompressTrd.h"
#include "browser/fileops/ExportFrm.h"
#include "platform/vcl/ErrorReport.h"

#include "tests/support/SwfWriter.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstring>

namespace fs = std::filesystem;
using namespace swftest;

namespace {

// Pumps the event loop in slices of at most 10 ms until cond holds or about 10 seconds have
// passed. It returns cond once more at the end, so a timeout comes back as false and the caller's
// assertion fails instead of hanging.
bool SpinUntil(const std::function<bool()>& cond)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // deleteLater outside a running loop (the plain movie's synchronous path) waits for this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return cond();
}

// Turns a filesystem path into a QString with QFile::decodeName, the same local 8-bit decoding Qt
// uses for file names.
QString Q(const fs::path& p) { return QFile::decodeName(p.c_str()); }

// The header starts value-initialized and the return value of ReadSWFHeader is ignored; the tests
// only call this on files they have just written.
TSWFHeader HeaderOf(const fs::path& p)
{
    TSWFHeader h{};
    ReadSWFHeader(p, h);
    return h;
}

// Builds a movie with a stream sound head, 20 frames that each carry one MP3 stream block, and one
// event sound with id 4. A full export of it therefore writes two sound files, MUSIC_0000.MP3 for
// the stream and SOUND_0004.MP3 for the event sound.
SwfWriter SoundMovie(uint8_t version)
{
    SwfWriter w(version);
    const Bytes frames = {0xFF, 0xFB, 0x90, 0x64, 9, 8, 7, 6};
    w.SoundStreamHead(kMp3, 3, true, true, 1152);
    for (int i = 0; i < 20; ++i)
        w.Mp3StreamBlock(1152, 0, frames).ShowFrame();
    w.DefineSound(4, kMp3, 3, true, true, 1152, {0, 0, 0xFF, 0xFB, 0x90, 0x64});
    w.End();
    return w;
}

// Every error reported while a test runs goes into Errors instead of the normal sink. TearDown
// puts the previous sink back, so tests never leak their sink into one another.
class ExportChainTest : public testing::Test {
protected:
    void SetUp() override
    {
        // SetErrorSink returns the sink it replaces, and that is what TearDown restores.
        FOldSink = SetErrorSink([this](const QString& text) { Errors << text; });
    }
    void TearDown() override { SetErrorSink(FOldSink); }

    // Runs one export to its end; false when the coordinator did not close.
    bool RunExport(const fs::path& movie, const TSWFHeader& header)
    {
        // QPointer turns null once the form deletes itself, which is how RunExport sees that the
        // coordinator is really gone and not just closed.
        QPointer<TExportForm> form = new TExportForm(nullptr, header, Q(movie), Q(dir / "out/"));
        bool closed = false;
        QObject::connect(form, &TExportForm::Closed, [&] { closed = true; });
        // Summary is reset first, so a run that reports no success leaves it empty even after an
        // earlier successful run.
        Summary.clear();
        QObject::connect(form, &TExportForm::Exported, [&](const QString& text) { Summary = text; });
        form->StartExport();
        // For a plain movie, Closed can already have fired inside StartExport, so the hourglass is
        // only expected while the export is still running.
        if (!closed) {
            EXPECT_NE(QApplication::overrideCursor(), nullptr) << "no hourglass during the export";
        }
        // Needs both the Closed signal and the form's deletion; the deferred delete is flushed by
        // SpinUntil.
        const bool ok = SpinUntil([&] { return closed && form.isNull(); });
        // The cursor must be restored on every path, errors included.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "cursor not restored";
        return ok;
    }

    // Sounds go to a folder below the output folder, named after the movie's base name "m".
    fs::path SoundFolder() const { return dir / "out" / "m"; }

    TempDir dir;
    QStringList Errors;
    QString Summary;   // what the export told the status bar

private:
    TErrorSink FOldSink;
};

}  // namespace

TEST_F(ExportChainTest, CompressedMovieIsDecompressedExportedAndCompressedAgain)
{
    const fs::path m = dir / "m.swf";
    // Packing::Zlib writes the compressed form, so the chain must decompress first.
    SoundMovie(8).WriteFile(m, Packing::Zlib);
    const Bytes original = ReadFileBytes(m);

    ASSERT_TRUE(RunExport(m, HeaderOf(m)));
    // Sound files exist only if the walk saw the plain movie.
    EXPECT_TRUE(fs::exists(SoundFolder() / "MUSIC_0000.MP3"));
    EXPECT_TRUE(fs::exists(SoundFolder() / "SOUND_0004.MP3"));
    // After the export the movie has been compressed again and is byte for byte the file it was
    // before.
    EXPECT_EQ(ReadFileBytes(m), original);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join("; ").toStdString();
    // Said once the movie is compressed again: the folder and how many files.
    EXPECT_EQ(Summary, QStringLiteral("2 sound files written to ") + Q(SoundFolder() / ""));
}

TEST_F(ExportChainTest, PlainMovieIsExportedAtOnceAndLeftAlone)
{
    const fs::path m = dir / "m.swf";
    SoundMovie(6).WriteFile(m);
    const Bytes original = ReadFileBytes(m);
    ASSERT_TRUE(RunExport(m, HeaderOf(m)));
    EXPECT_TRUE(fs::exists(SoundFolder() / "MUSIC_0000.MP3"));
    EXPECT_EQ(ReadFileBytes(m), original);
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(ExportChainTest, CompressedVersionFiveMovieStaysPlain)
{
    const fs::path m = dir / "m.swf";
    SoundMovie(5).WriteFile(m, Packing::Zlib);
    ASSERT_TRUE(RunExport(m, HeaderOf(m)));
    EXPECT_TRUE(fs::exists(SoundFolder() / "MUSIC_0000.MP3"));
    // A version 5 movie is decompressed for the export but not compressed again. What is left on
    // disk is exactly the plain build of the same movie.
    EXPECT_EQ(ReadFileBytes(m), SoundMovie(5).Build());
    EXPECT_TRUE(Errors.isEmpty());
    EXPECT_EQ(Summary, QStringLiteral("2 sound files written to ") + Q(SoundFolder() / "")
                           + QStringLiteral("; the movie is left uncompressed (version 5, below 6)"));
}

TEST_F(ExportChainTest, FailedDecompressionStopsTheChain)
{
    struct Case { const char* what; Bytes file; };
    // The SWF header takes 8 bytes, so zeroing bytes 8 and 9 breaks the start of the zlib stream.
    Bytes damaged = SoundMovie(8).Build(Packing::Zlib);
    damaged[8] = 0;
    damaged[9] = 0;
    // The length field of the header claims 100000 bytes, far more than the body inflates to.
    Bytes shortBody = SoundMovie(8).StoredLength(100000).Build(Packing::Zlib);
    const Case cases[] = {{"damaged zlib body", damaged},
                          {"body shorter than its stored length", shortBody},
                          {"the file is plain after all", SoundMovie(8).Build()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Errors.clear();
        fs::remove_all(dir / "out");
        const fs::path m = dir / "m.swf";
        WriteFileBytes(m, c.file);
        // The header is built by hand and claims a compressed version 8 movie whatever the file
        // holds. That is why the plain third case still enters the decompression step.
        TSWFHeader h{};
        std::memcpy(h.Signature, "CWS", 3);
        h.Version = 8;
        h.Compressed = 1;
        ASSERT_TRUE(RunExport(m, h));
        // Never compressed a second time, never walked.
        EXPECT_EQ(ReadFileBytes(m), c.file);
        EXPECT_FALSE(fs::exists(SoundFolder() / "MUSIC_0000.MP3"));
        // Each failure is reported exactly once, and the chain stops there.
        EXPECT_EQ(Errors.size(), 1);
        EXPECT_TRUE(Summary.isEmpty()) << "an error is not a success";
    }
}

TEST_F(ExportChainTest, ErrorInTheWalkStillCompressesTheMovieAgain)
{
    const fs::path m = dir / "m.swf";
    SoundMovie(8).WriteFile(m, Packing::Zlib);
    const Bytes original = ReadFileBytes(m);
    // The sound folder cannot be made: a file has its name.
    fs::create_directories(dir / "out");
    // A one-byte file sits at the sound folder's path, so making that folder fails during the
    // walk.
    WriteFileBytes(SoundFolder(), {1});

    ASSERT_TRUE(RunExport(m, HeaderOf(m)));
    // Even after the walk's error, the movie is compressed again to its original bytes.
    EXPECT_EQ(ReadFileBytes(m), original);
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].contains("Cannot create folder")) << Errors[0].toStdString();
    EXPECT_TRUE(Summary.isEmpty()) << "an error is not a success";
}

TEST(CompressThreadTest, ResultsAndSwallowedErrorsReachTheEndHandler)
{
    TempDir dir;
    const fs::path m = dir / "m.swf";
    SoundMovie(7).WriteFile(m);
    const Bytes plain = ReadFileBytes(m);

    struct Outcome { bool done = false; bool result = false; QString error; };
    // Starts the thread and waits until OnTerminate has recorded done, the typed result and
    // FatalException. The handler writes into o by reference, which is valid because run only
    // returns after SpinUntil.
    auto run = [](TThread* t, auto result) {
        Outcome o;
        t->OnTerminate = [&o, result](TThread* self) {
            o.done = true;
            o.result = result(self);
            o.error = self->FatalException();
        };
        t->Start();
        SpinUntil([&] { return o.done; });
        return o;
    };
    // Result lives on the concrete thread classes, so the handler casts the TThread back.
    auto compressed = [](TThread* t) { return static_cast<TCompressThread*>(t)->Result(); };
    auto decompressed = [](TThread* t) { return static_cast<TDeCompressThread*>(t)->Result(); };

    Outcome o = run(new TCompressThread(Q(m), HeaderOf(m)), compressed);
    EXPECT_TRUE(o.done && o.result && o.error.isEmpty());
    // A compressed movie's signature starts with 'C'.
    EXPECT_EQ(ReadFileBytes(m)[0], 'C');

    o = run(new TDeCompressThread(Q(m), HeaderOf(m)), decompressed);
    EXPECT_TRUE(o.done && o.result);
    EXPECT_EQ(ReadFileBytes(m), plain);

    // Refused: the header says it is already plain.
    o = run(new TDeCompressThread(Q(m), HeaderOf(m)), decompressed);
    // The header was read from the now plain file, so decompression is refused without any error.
    EXPECT_TRUE(o.done && !o.result && o.error.isEmpty());

    // An error in the body is swallowed; the handler still runs and can read it.
    fs::create_directory(dir / "folder.swf");
    // A directory named like a movie cannot be compressed; it is given m's header so only the body
    // fails.
    o = run(new TCompressThread(Q(dir / "folder.swf"), HeaderOf(m)), compressed);
    EXPECT_TRUE(o.done && !o.result);
    // The error raised in the body is not thrown out of the thread; it is kept and read through
    // FatalException in the handler.
    EXPECT_FALSE(o.error.isEmpty());
}
