// The thumbnail cache: stamps, the movie signature, lookups by newest stamp, the picture
// buffer, and the round trip through the thumbnail database.

#include "browser/Databases.h"
#include "browser/JpegImage.h"
#include "browser/listing/Listing.h"
#include "browser/thumbs/ThumbCache.h"
#include "database/Definitions.h"
#include "platform/db/ADOQuery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Tests the thumbnail cache from its stamps up to the database. Stamps are DOS-style date and time
// words, which the local Packed helper builds independently so the cache's own packing can be
// compared with it; FileModiTime derives one from a file on disk. TThumbCache keeps records of
// path, stamp and image number over one shared buffer of BMP images; FindThumb returns the record
// whose stamp is newest for a path, and only if it equals the file's stamp. StoreThumbs writes
// queued entries to IMAGE_TABLE and FILE_TABLE as JPEG, LoadFolderThumbs reads back one folder's
// rows and skips damaged pictures, and BuildThumbQueue picks the shown movies that still need a
// picture.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Opening read-write keeps the file's bytes; only the modification time is changed.
void SetModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

QImage Solid(QRgb colour, int w = ThumbPictureSize, int h = ThumbPictureSize)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

int32_t Packed(int y, int mo, int d, int h, int mi, int s)
{
    // Year minus 1980, month and day make the high 16 bits, hour, minute and half the seconds the
    // low 16. For 2021-03-04 05:06:08: (41<<9)|(3<<5)|4 = 21092 and (5<<11)|(6<<5)|4 = 10436, so
    // the stamp is 21092<<16 | 10436.
    return int32_t(uint32_t(((y - 1980) << 9) | (mo << 5) | d) << 16 | uint32_t((h << 11) | (mi << 5) | (s / 2)));
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    // Compares each colour channel within the tolerance and ignores alpha, which allows for the
    // loss of a JPEG round trip.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace

TEST(ThumbStamp, PacksLocalTimeAsDosDateAndTime)
{
    struct Case {
        QDateTime when;
        int32_t expected;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 11), QTime(15, 39, 38)), Packed(2026, 12, 11, 15, 39, 38)},
        // Two-second resolution: odd seconds round down.
        {QDateTime(QDate(2026, 12, 11), QTime(15, 39, 39)), Packed(2026, 12, 11, 15, 39, 38)},
        {QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0)), Packed(1980, 1, 1, 0, 0, 0)},
        // Before the format's first day: its first day.
        {QDateTime(QDate(1975, 6, 1), QTime(12, 0, 0)), Packed(1980, 1, 1, 0, 0, 0)},
        {QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58)), Packed(2107, 12, 31, 23, 59, 58)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DosDateTime(c.when), c.expected) << c.when.toString(Qt::ISODate).toStdString();
    // From 2044 on the year sets the top bit: the stamp is negative as a 32-bit integer.
    EXPECT_LT(DosDateTime(QDateTime(QDate(2050, 1, 1), QTime(0, 0))), 0);
}

TEST(ThumbStamp, FileStampIsItsLocalModificationTimeOrMinusOne)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/m.swf";
    WriteFile(path, "FWS");
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 8), Qt::LocalTime);
    SetModified(path, when);
    // Seconds 8 are stored as 4 two-second steps; a file that does not exist gives -1 instead of a
    // stamp.
    EXPECT_EQ(FileModiTime(path), Packed(2021, 3, 4, 5, 6, 8));
    EXPECT_EQ(FileModiTime(dir.path() + "/missing.swf"), -1);
}

TEST(ThumbSignature, OnlyFilesStartingWithAMovieSignature)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool expected;
    } cases[] = {
        {"plain.swf", QByteArray("FWS\x06", 4), true},
        {"zlib.swf", QByteArray("CWS\x0a", 4), true},
        {"lzma.swf", QByteArray("ZWS\x0d", 4), true},
        {"exact.swf", "CWS", true},
        {"lower.swf", "fws\x06", false},
        {"gif.swf", "GIF89a", false},
        {"short.swf", "FW", false},
        {"empty.swf", "", false},
        {"text.swf", "<html>", false},
    };
    for (const Case& c : cases) {
        WriteFile(dir.path() + "/" + c.name, c.bytes);
        // The file name never decides: every case ends in .swf, and only the first bytes are read.
        // The three upper-case three-byte starts pass, even with nothing after them, while lower
        // case, other formats, too-short and empty files fail.
        EXPECT_EQ(HasSwfSignature(dir.path() + "/" + c.name), c.expected) << c.name;
    }
    EXPECT_FALSE(HasSwfSignature(dir.path() + "/missing.swf"));
    // A directory named like a movie has no contents to read and must fail as well.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.swf"));
    EXPECT_FALSE(HasSwfSignature(dir.path() + "/folder.swf"));
}

TEST(ThumbCacheLookup, NewestStampWinsAndMustMatchTheFile)
{
    TThumbCache cache;
    const QImage pic = Solid(qRgb(1, 2, 3));
    const int32_t old = Packed(2020, 1, 1, 0, 0, 0), now = Packed(2024, 5, 6, 7, 8, 10);
    const int32_t late = Packed(2060, 1, 1, 0, 0, 0);   // negative as int32
    cache.AddThumb("/m/a.swf", old, pic);    // 0
    cache.AddThumb("/m/a.swf", now, pic);    // 1
    // An equal stamp does not replace an earlier record, so lookups for a.swf at this stamp return
    // record 1, not 2.
    cache.AddThumb("/m/a.swf", now, pic);    // 2: equal stamp, the first one wins
    cache.AddThumb("/m/b.swf", now, pic);    // 3
    // This stamp is negative as a signed integer but is still the newest for c.swf, so record 4
    // wins over record 5.
    cache.AddThumb("/m/c.swf", late, pic);   // 4
    cache.AddThumb("/m/c.swf", old, pic);    // 5
    struct Case {
        const char* path;
        int32_t fileStamp;
        int expected;
    } cases[] = {
        {"/m/a.swf", now, 1},
        {"/m/a.swf", old, -1},            // the newest picture is not the file's: stale
        {"/m/a.swf", Packed(2025, 1, 1, 0, 0, 0), -1},
        {"/m/A.swf", now, -1},            // case counts
        {"/m/b.swf", now, 3},
        {"/m/b.swf", -1, -1},             // the file is gone
        {"/m/c.swf", late, 4},            // stamps past 2043 still compare as later
        {"/m/c.swf", old, -1},
        {"/m/none.swf", now, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cache.FindThumb(c.path, c.fileStamp), c.expected) << c.path << " " << c.fileStamp;
}

TEST(ThumbCacheLookup, LooksTheFileStampUp)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/m.swf";
    WriteFile(path, "FWS");
    SetModified(path, QDateTime(QDate(2022, 2, 2), QTime(2, 2, 2)));
    TThumbCache cache;
    cache.AddThumb(path, FileModiTime(path), Solid(qRgb(9, 9, 9)));
    // The one-argument FindThumb reads the file's current stamp itself.
    EXPECT_EQ(cache.FindThumb(path), 0);
    // Touched: a new stamp, the picture no longer counts.
    SetModified(path, QDateTime(QDate(2022, 2, 2), QTime(2, 2, 4)));
    EXPECT_EQ(cache.FindThumb(path), -1);
    QFile::remove(path);
    EXPECT_EQ(cache.FindThumb(path), -1);
}

TEST(ThumbCachePictures, BmpImagesFollowEachOtherInOneBuffer)
{
    TThumbCache cache;
    const QImage a = Solid(qRgb(255, 0, 0));
    QImage b = Solid(qRgb(0, 0, 255), 33, 17);   // odd width: rows are padded
    b.setPixel(0, 0, qRgb(0, 255, 0));
    b.setPixel(32, 16, qRgb(255, 255, 0));
    // AddThumb returns the number of the new record, counting from 0.
    EXPECT_EQ(cache.AddThumb("/a.swf", 1, a), 0);
    EXPECT_EQ(cache.AddThumb("/b.swf", 2, b), 1);

    ASSERT_EQ(cache.ThumbImages.size(), 2u);
    ASSERT_EQ(cache.ThumbRecords.size(), 2u);
    const TThumbImageRec& r0 = cache.ThumbImages[0];
    const TThumbImageRec& r1 = cache.ThumbImages[1];
    EXPECT_EQ(r0.Offset, 0);
    // Images lie back to back: each one starts where the previous one ends, and the last ends
    // exactly at the end of the buffer.
    EXPECT_EQ(r1.Offset, r0.Size);
    EXPECT_EQ(r1.Offset + r1.Size, cache.ThumbStream.size());
    EXPECT_EQ(r1.Width, 33);
    EXPECT_EQ(r1.Height, 17);
    EXPECT_EQ(cache.ThumbRecords[1].ImageNo, 1);
    // Each image is a complete 24-bit BMP file.
    const QByteArray second = cache.ThumbStream.mid(r1.Offset, r1.Size);
    EXPECT_TRUE(second.startsWith("BM"));
    // Byte 28 of a BMP file holds the bits per pixel.
    EXPECT_EQ(uint8_t(second[28]), 24);
    // A 54-byte header plus padded rows: 33 pixels × 3 bytes = 99, rounded up to a multiple of 4
    // is 100, and 17 rows give 1700, 1754 bytes in all.
    EXPECT_EQ(r1.Size, 54 + 17 * ((33 * 3 + 3) & ~3));

    const QImage back = cache.Picture(1);
    ASSERT_EQ(back.size(), QSize(33, 17));
    // The green corner must come back at the top left and the yellow one at the bottom right, so
    // the stored row order is undone on reading.
    EXPECT_EQ(back.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(back.pixel(32, 16), qRgb(255, 255, 0));
    EXPECT_EQ(back.pixel(10, 10), qRgb(0, 0, 255));
    EXPECT_EQ(cache.Picture(0).pixel(40, 40), qRgb(255, 0, 0));
    // Numbers outside 0..Count-1 give a null image.
    EXPECT_TRUE(cache.Picture(2).isNull());
    EXPECT_TRUE(cache.Picture(-1).isNull());
}

TEST(ThumbJpeg, EncodesAtTheAskedQualityAndRejectsDamagedFiles)
{
    const QImage picture = Solid(qRgb(200, 40, 90));
    const QByteArray jpeg = EncodeJpeg(picture, 75);
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    // The first luminance quantiser of the standard table (16) at quality 75 is 8.
    const int dqt = jpeg.indexOf("\xFF\xDB");
    ASSERT_GT(dqt, 0);
    // After the two marker bytes come two length bytes and one precision and table byte, so the
    // first table entry sits at offset 5.
    EXPECT_EQ(uint8_t(jpeg[dqt + 5]), 8);
    const QImage back = DecodeJpeg(jpeg);
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_TRUE(Near(back.pixel(40, 40), picture.pixel(40, 40), 6));

    // Empty input, text and a JPEG cut to its first third must each throw instead of yielding a
    // partial picture.
    for (const QByteArray& bad : {QByteArray(), QByteArray("not a picture"), jpeg.left(jpeg.size() / 3)})
        EXPECT_THROW(DecodeJpeg(bad), std::runtime_error) << bad.size();
}

class ThumbDatabaseTest : public testing::Test {
protected:
    QTemporaryDir dir;
    TADOConnection connection;
    // The query is bound to the connection, so it must stay declared after it.
    TADOQuery query{connection};

    // Each test gets a new database file built from the thumbnail definition inside its own
    // temporary folder.
    void SetUp() override { OpenDatabase(connection, dir.path() + "/Thumb.mdb", ThumbDatabaseDefinition()); }

    int Rows(const QString& table)
    {
        // The query is closed before its SQL is replaced, and closed again after the count is
        // read, so later callers find it closed.
        query.Close();
        query.SQL.Clear();
        query.SQL.Add("SELECT COUNT(*) AS N FROM " + table);
        query.Open();
        const int n = query.FieldByName("N").AsInteger();
        query.Close();
        return n;
    }
    void InsertRow(const QString& folder, const QString& name, int stamp, const QByteArray& image)
    {
        query.Close();
        query.SQL.Clear();
        query.SQL.Add("SELECT * FROM IMAGE_TABLE");
        query.Open();
        // The image row is appended and posted through the open dataset, and its IMAGE_ID is read
        // only after Post, then used to link the file row.
        query.Append();
        query.FieldByName("IMAGE").SetAsBytes(image);
        query.Post();
        const int id = query.FieldByName("IMAGE_ID").AsInteger();
        query.Close();
        query.SQL.Clear();
        query.SQL.Add("INSERT INTO FILE_TABLE (PATH, NAME, MODI_TIME, IMAGE_ID) VALUES (:P, :N, :M, :I)");
        query.Parameters.ParamByName("P").Value = folder;
        query.Parameters.ParamByName("N").Value = name;
        query.Parameters.ParamByName("M").Value = stamp;
        query.Parameters.ParamByName("I").Value = id;
        query.ExecSQL();
    }
};

TEST_F(ThumbDatabaseTest, StoredPicturesComeBackForTheirFolderOnly)
{
    TThumbCache first;
    // A folder name with quotes goes through as a value like any other.
    const QString folder = "/movies/it's \"here\"/";
    first.AddThumb(folder + "a.swf", 100, Solid(qRgb(250, 0, 0)));
    first.AddThumb(folder + "b.swf", 200, Solid(qRgb(0, 250, 0)));
    first.AddThumb("/elsewhere/c.swf", 300, Solid(qRgb(0, 0, 250)));
    // Each queue entry gives a path, a list position and a record number; x.swf has record -1,
    // meaning no picture was ever made for it.
    first.ThumbQueue = {{folder + "a.swf", 0, 0}, {folder + "x.swf", 1, -1}, {folder + "b.swf", 2, 1},
                        {"/elsewhere/c.swf", 3, 2}};
    first.StoreThumbs(query);
    // The entry that was never rendered is not stored.
    EXPECT_EQ(Rows("FILE_TABLE"), 3);
    EXPECT_EQ(Rows("IMAGE_TABLE"), 3);

    query.Close();
    query.SQL.Clear();
    query.SQL.Add("SELECT PATH, NAME, MODI_TIME FROM FILE_TABLE WHERE NAME=:N");
    query.Parameters.ParamByName("N").Value = folder + "b.swf";
    query.Open();
    // PATH holds the folder with its trailing slash, while NAME holds the full path of the file.
    EXPECT_EQ(query.FieldByName("PATH").AsString(), folder);
    EXPECT_EQ(query.FieldByName("MODI_TIME").AsInteger(), 200);
    query.Close();

    TThumbCache second;
    // Only rows whose PATH is the asked folder are read, and the query is left closed afterwards.
    second.LoadFolderThumbs(query, folder);
    EXPECT_FALSE(query.Active());
    ASSERT_EQ(second.Count(), 2);
    EXPECT_EQ(second.FindThumb(folder + "a.swf", 100), 0);
    EXPECT_EQ(second.FindThumb(folder + "b.swf", 200), 1);
    EXPECT_EQ(second.FindThumb("/elsewhere/c.swf", 300), -1);
    const QImage a = second.Picture(second.FindThumb(folder + "a.swf", 100));
    EXPECT_EQ(a.size(), QSize(ThumbPictureSize, ThumbPictureSize));
    // The picture came back through JPEG, so its colour is compared with a tolerance rather than
    // exactly.
    EXPECT_TRUE(Near(a.pixel(40, 40), qRgb(250, 0, 0), 8));

    // A folder without rows reads nothing and leaves the query closed.
    TThumbCache empty;
    empty.LoadFolderThumbs(query, "/nothing/");
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_FALSE(query.Active());
}

TEST_F(ThumbDatabaseTest, DamagedStoredPictureIsLeftOutAndTheRestLoads)
{
    const QString folder = "/f/";
    InsertRow(folder, "/f/a.swf", 1, EncodeJpeg(Solid(qRgb(10, 200, 10)), 75));
    // This row starts like a JPEG but carries nothing decodable.
    InsertRow(folder, "/f/b.swf", 2, QByteArray("\xFF\xD8garbage", 9));
    InsertRow(folder, "/f/c.swf", 3, EncodeJpeg(Solid(qRgb(10, 10, 200)), 75));
    TThumbCache cache;
    cache.LoadFolderThumbs(query, folder);
    EXPECT_EQ(cache.DamagedRows(), 1);
    EXPECT_EQ(cache.FindThumb("/f/a.swf", 1), 0);
    EXPECT_EQ(cache.FindThumb("/f/b.swf", 2), -1);
    // The damaged row takes no record, so c.swf becomes record 1 instead of 2.
    EXPECT_EQ(cache.FindThumb("/f/c.swf", 3), 1);
}

TEST_F(ThumbDatabaseTest, RenderedAgainAddsRowsAndTheNewestIsRead)
{
    const QString folder = "/f/";
    InsertRow(folder, "/f/a.swf", 5, EncodeJpeg(Solid(qRgb(255, 0, 0)), 75));
    InsertRow(folder, "/f/a.swf", 9, EncodeJpeg(Solid(qRgb(0, 0, 255)), 75));
    // Stamps are inserted as 5, 9, 7, so the newest is neither the first row nor the last one.
    InsertRow(folder, "/f/a.swf", 7, EncodeJpeg(Solid(qRgb(0, 255, 0)), 75));
    TThumbCache cache;
    cache.LoadFolderThumbs(query, folder);
    ASSERT_EQ(cache.Count(), 3);
    const int n = cache.FindThumb("/f/a.swf", 9);
    ASSERT_GE(n, 0);
    EXPECT_TRUE(Near(cache.Picture(n).pixel(40, 40), qRgb(0, 0, 255), 8));
    // 7 is not the newest stamp for the path, so the row stored with it never matches a lookup.
    EXPECT_EQ(cache.FindThumb("/f/a.swf", 7), -1);
}

TEST_F(ThumbDatabaseTest, StoringOnAClosedDatabaseThrows)
{
    TThumbCache cache;
    cache.AddThumb("/f/a.swf", 1, Solid(qRgb(1, 1, 1)));
    cache.ThumbQueue = {{"/f/a.swf", 0, 0}};
    // Closing the connection makes StoreThumbs fail; the failure must come out as an exception.
    connection.Close();
    EXPECT_ANY_THROW(cache.StoreThumbs(query));
}

TEST(ThumbQueue, QueuesShownMoviesWithoutAValidPicture)
{
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    WriteFile(d + "cached.swf", "FWS\x06");
    WriteFile(d + "new.swf", "CWS\x06");
    WriteFile(d + "UPPER.SWF", "FWS\x06");
    WriteFile(d + "fake.swf", "this is no movie");
    WriteFile(d + "stale.swf", "FWS\x06");
    WriteFile(d + "notes.txt", "FWS");

    TThumbCache cache;
    cache.AddThumb(d + "cached.swf", FileModiTime(d + "cached.swf"), Solid(qRgb(1, 1, 1)));
    // One less than the file's stamp makes this record stale from the start.
    cache.AddThumb(d + "stale.swf", FileModiTime(d + "stale.swf") - 1, Solid(qRgb(1, 1, 1)));

    TListing listing;
    // Each item's list position is its index in this array: sub 0, cached.swf 1, on up to gone.swf
    // 7, which is never written to disk.
    const char* names[] = {"sub", "cached.swf", "new.swf", "UPPER.SWF", "fake.swf", "stale.swf", "notes.txt", "gone.swf"};
    for (const char* name : names) {
        TShellItem item;
        item.Path = d + name;
        item.IsFolder = QString(name) == "sub";
        listing.FShownItems.push_back(item);
    }
    // An entry that already shows a picture is left alone.
    TShellItem shown;
    shown.Path = d + "new.swf";
    shown.ThumbIndex = 0;
    listing.FShownItems.push_back(shown);

    // A leftover entry must be dropped when the queue is built again, not kept in front of the new
    // ones.
    cache.ThumbQueue = {{"/left/over.swf", 7, -1}};
    ASSERT_TRUE(cache.BuildThumbQueue(listing));
    std::vector<std::pair<QString, int>> queued;
    for (const TShellIndexItem& e : cache.ThumbQueue) {
        queued.emplace_back(e.Path, e.ListIndex);
        EXPECT_EQ(e.RecordNo, -1);
    }
    // Queued are entries with a movie signature and no valid picture, whatever the case of their
    // extension: new.swf, UPPER.SWF and the stale file. The folder, the cached file, fake.swf,
    // notes.txt, the missing file and the entry that already shows a picture are left out.
    const std::vector<std::pair<QString, int>> expected = {{d + "new.swf", 2}, {d + "UPPER.SWF", 3}, {d + "stale.swf", 5}};
    EXPECT_EQ(queued, expected);
    EXPECT_EQ(listing.FShownItems[1].ThumbIndex, 0);    // cached
    EXPECT_EQ(listing.FShownItems[4].ThumbIndex, -1);   // no signature: no picture ever
    EXPECT_EQ(listing.FShownItems[8].ThumbIndex, 0);

    TListing nothing;
    // With nothing to queue, BuildThumbQueue returns false and leaves the queue empty.
    EXPECT_FALSE(cache.BuildThumbQueue(nothing));
    EXPECT_TRUE(cache.ThumbQueue.empty());
}
