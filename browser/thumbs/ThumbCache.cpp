/*
 * Keeps movie thumbnails in memory and moves them to and from the database. Each picture is stored
 * as a 24-bit BMP appended to ThumbStream and described by a TThumbImageRec in ThumbImages. It is
 * named by a TImageIndexItem in ThumbRecords, which holds the file's path and DOS-packed
 * modification stamp. FByName maps each path to all of its record positions. LoadFolderThumbs
 * reads a folder's stored JPEG rows into this cache. BuildThumbQueue matches shown entries against
 * the cache by path and current stamp, and queues readable movies that still lack a picture.
 * StoreThumbs writes queued pictures back in one transaction. FUnreadable remembers failed files
 * per stamp, so they are retried only after they change.
 */
#include "browser/thumbs/ThumbCache.h"

#include "browser/JpegImage.h"
#include "browser/listing/Listing.h"
#include "platform/db/ADOQuery.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace {

constexpr int ThumbJpegQuality = 75;

// Writes the low byte first. For example, 54 written as 4 bytes gives 0x36 0x00 0x00 0x00.
void PutLE(QByteArray& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

// The date goes in the high 16 bits (year minus 1980 in 7 bits, month in 4, day in 5) and the time
// in the low 16 (hour in 5, minute in 6, seconds/2 in 5). For example, 2000-03-15 10:20:31 gives
// date 10240+96+15 = 10351 and time 20480+640+15 = 21135.
int32_t DosDateTime(const QDateTime& localTime)
{
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    // Invalid dates and dates before 1980 all pack as month 1, day 1 of 1980, which is 33 in the
    // date half.
    if (!d.isValid() || d.year() < 1980)
        return int32_t((1u << 5 | 1u) << 16);   // 1980-01-01 00:00
    // Years past 2107 do not fit the 7-bit year field.
    const uint32_t year = uint32_t(std::min(d.year(), 2107) - 1980);
    const uint32_t date = year << 9 | uint32_t(d.month()) << 5 | uint32_t(d.day());
    const uint32_t time = uint32_t(t.hour()) << 11 | uint32_t(t.minute()) << 5 | uint32_t(t.second() / 2);
    return int32_t(date << 16 | time);
}

int32_t FileModiTime(const QString& path)
{
    const QFileInfo info(path);
    // -1 means there is no stamp. FindThumb and UnreadableReason treat it as no match.
    if (!info.exists())
        return -1;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return -1;
    return DosDateTime(modified.toLocalTime());
}

bool HasSwfSignature(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    char sig[3];
    // A file shorter than three bytes is not a movie.
    if (file.read(sig, 3) != 3)
        return false;
    // ZWS (LZMA bodies) is a movie the engine draws as well.
    return (sig[0] == 'F' || sig[0] == 'C' || sig[0] == 'Z') && sig[1] == 'W' && sig[2] == 'S';
}

QByteArray BmpImageOf(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    // Rows are padded to a multiple of 4 bytes. For example, width 10 gives 30 pixel bytes and a
    // stride of 32.
    const int stride = (w * 3 + 3) & ~3;
    const uint32_t pixelBytes = uint32_t(stride) * uint32_t(h);
    QByteArray out;
    out.reserve(54 + int(pixelBytes));
    // The 14-byte file header plus the 40-byte info header put the pixels at offset 54.
    out.append("BM", 2);
    PutLE(out, 54 + pixelBytes, 4);
    PutLE(out, 0, 4);
    PutLE(out, 54, 4);
    PutLE(out, 40, 4);            // BITMAPINFOHEADER
    PutLE(out, uint32_t(w), 4);
    PutLE(out, uint32_t(h), 4);   // positive: rows bottom-up
    PutLE(out, 1, 2);
    PutLE(out, 24, 2);
    PutLE(out, 0, 4);             // no compression
    PutLE(out, pixelBytes, 4);
    PutLE(out, 2835, 4);          // 72 dpi
    PutLE(out, 2835, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    QByteArray row(stride, '\0');
    // Rows are written from the bottom up and each pixel is reordered to B, G, R. The reused row
    // buffer is written only in its first 3*w bytes, so its padding stays zero.
    for (int y = h - 1; y >= 0; --y) {
        const uchar* src = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = char(src[3 * x + 2]);
            row[3 * x + 1] = char(src[3 * x + 1]);
            row[3 * x + 2] = char(src[3 * x]);
        }
        out.append(row);
    }
    return out;
}

QImage ImageOfBmp(const QByteArray& bmp)
{
    return QImage::fromData(bmp, "BMP");
}

int TThumbCache::AddThumb(const QString& fileName, int32_t modiTime, const QImage& picture)
{
    const QByteArray bmp = BmpImageOf(picture);
    TThumbImageRec image;
    // Offset marks where this BMP starts in ThumbStream, which only grows here.
    image.Offset = ThumbStream.size();
    image.Size = bmp.size();
    image.Width = picture.width();
    image.Height = picture.height();
    ThumbStream.append(bmp);
    ThumbImages.push_back(image);

    TImageIndexItem record;
    record.FileName = fileName;
    record.ModiTime = modiTime;
    record.ImageNo = int32_t(ThumbImages.size()) - 1;
    ThumbRecords.push_back(record);
    const int position = int(ThumbRecords.size()) - 1;
    // A path can collect several records, and FindThumb chooses among them. The value returned is
    // the record position, not ImageNo.
    FByName[fileName].push_back(position);
    return position;
}

QImage TThumbCache::Picture(int recordNo) const
{
    if (recordNo < 0 || recordNo >= Count())
        return QImage();
    const int imageNo = ThumbRecords[size_t(recordNo)].ImageNo;
    if (imageNo < 0 || imageNo >= int(ThumbImages.size()))
        return QImage();
    const TThumbImageRec& rec = ThumbImages[size_t(imageNo)];
    // fromRawData makes a view over ThumbStream without copying it. The QImage decoded from it
    // holds its own pixels.
    return ImageOfBmp(QByteArray::fromRawData(ThumbStream.constData() + rec.Offset, qsizetype(rec.Size)));
}

int TThumbCache::FindThumb(const QString& path) const
{
    // The file's stamp is read from disk only for paths that have a record.
    if (!FByName.contains(path))
        return -1;
    return FindThumb(path, FileModiTime(path));
}

// Takes the record with the highest stamp and returns its ImageNo only if that stamp equals the
// current one. For example, with stamps A < B and current stamp A, the newest is B, so the result
// is -1.
int TThumbCache::FindThumb(const QString& path, int32_t currentStamp) const
{
    const auto it = FByName.constFind(path);
    if (it == FByName.constEnd() || currentStamp == -1)
        return -1;
    // Stamps compare unsigned: dates from 2044 on set the top bit.
    int best = -1;
    uint32_t bestStamp = 0;
    for (const int position : *it) {
        const uint32_t stamp = uint32_t(ThumbRecords[size_t(position)].ModiTime);
        if (best < 0 || stamp > bestStamp) {
            best = position;
            bestStamp = stamp;
        }
    }
    if (best < 0 || bestStamp != uint32_t(currentStamp))
        return -1;
    return ThumbRecords[size_t(best)].ImageNo;
}

void TThumbCache::LoadFolderThumbs(TADOQuery& query, const QString& folder)
{
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(QStringLiteral("SELECT FILE_TABLE.NAME,FILE_TABLE.MODI_TIME,IMAGE_TABLE.IMAGE"));
    query.SQL.Add(QStringLiteral("FROM FILE_TABLE, IMAGE_TABLE"));
    query.SQL.Add(QStringLiteral("WHERE FILE_TABLE.IMAGE_ID=IMAGE_TABLE.IMAGE_ID AND FILE_TABLE.PATH=:Folder"));
    query.Parameters.ParamByName(QStringLiteral("Folder")).Value = folder;
    query.Open();
    // The query is closed on every way out, including exceptions from FieldByName or Next.
    struct TCloser {
        TADOQuery& q;
        ~TCloser() { q.Close(); }
    } closer{query};
    if (query.IsEmpty())
        return;
    while (!query.Eof()) {
        const QString name = query.FieldByName(QStringLiteral("NAME")).AsString();
        const int32_t stamp = query.FieldByName(QStringLiteral("MODI_TIME")).AsInteger();
        QImage picture;
        try {
            picture = DecodeJpeg(query.FieldByName(QStringLiteral("IMAGE")).AsBytes());
        } catch (const std::runtime_error&) {
            // One damaged row must not cost the folder its other pictures; without a record
            // the movie is simply rendered and stored again.
            ++FDamagedRows;
        }
        // A row whose JPEG failed to decode leaves picture null, so nothing is added for it.
        if (!picture.isNull())
            AddThumb(name, stamp, picture);
        query.Next();
    }
}

bool TThumbCache::BuildThumbQueue(TListing& listing)
{
    // The queue is rebuilt from the whole shown list on every call.
    ThumbQueue.clear();
    for (int i = 0; i < listing.ShownCount(); ++i) {
        TShellItem& item = listing.FShownItems[size_t(i)];
        if (item.ThumbIndex != -1 || !IsSwfName(item.Path))
            continue;
        // The stamp is read once and serves both the cache lookup and the unreadable check.
        const int32_t stamp = FileModiTime(item.Path);
        const int n = FindThumb(item.Path, stamp);
        if (n != -1) {
            item.ThumbIndex = n;
        } else if (!UnreadableReason(item.Path, stamp).isEmpty()) {
            continue;   // tried before, unchanged since
        } else if (HasSwfSignature(item.Path)) {
            TShellIndexItem entry;
            entry.Path = item.Path;
            // ListIndex is the entry's shown-list position now, and holds only while that list
            // stays unchanged.
            entry.ListIndex = i;
            ThumbQueue.push_back(entry);
        } else {
            // A file without the signature is marked with MovieProblem's text, or with a default
            // message when MovieProblem returns nothing.
            const std::string problem = MovieProblem(std::filesystem::path(QFile::encodeName(item.Path).toStdString()));
            MarkUnreadable(item.Path, stamp,
                           problem.empty() ? QFileInfo(item.Path).fileName() + QStringLiteral(" is not a Flash movie")
                                           : QString::fromStdString(problem));
        }
    }
    return !ThumbQueue.empty();
}

void TThumbCache::MarkUnreadable(const QString& path, int32_t stamp, const QString& reason)
{
    // A new mark replaces any earlier reason for the same path.
    FUnreadable.insert(path, {stamp, reason});
}

QString TThumbCache::UnreadableReason(const QString& path) const
{
    return FUnreadable.contains(path) ? UnreadableReason(path, FileModiTime(path)) : QString();
}

QString TThumbCache::UnreadableReason(const QString& path, int32_t currentStamp) const
{
    const auto it = FUnreadable.constFind(path);
    // A reason counts only while the file keeps the stamp it was marked with.
    if (it == FUnreadable.constEnd() || it->first != currentStamp)
        return QString();
    return it->second;
}

void TThumbCache::StoreThumbs(TADOQuery& query)
{
    TADOConnection& connection = query.Connection();
    // One transaction covers every queued picture.
    connection.BeginTrans();
    try {
        for (const TShellIndexItem& entry : ThumbQueue) {
            // Entries without a RecordNo inside ThumbRecords are skipped.
            if (entry.RecordNo < 0 || entry.RecordNo >= Count())
                continue;
            const TImageIndexItem& record = ThumbRecords[size_t(entry.RecordNo)];
            const QByteArray jpeg = EncodeJpeg(Picture(entry.RecordNo), ThumbJpegQuality);
            // The folder is the path up to and including its last slash. This is the PATH value
            // that LoadFolderThumbs selects by.
            const QString folder = entry.Path.left(entry.Path.lastIndexOf(QLatin1Char('/')) + 1);
            // The stamp the picture was made from: a file changed since then must not pass
            // its new stamp to the old picture.
            const int32_t stamp = record.ModiTime;

            query.Close();
            query.SQL.Clear();
            query.SQL.Add(QStringLiteral("SELECT * FROM IMAGE_TABLE"));
            query.Open();
            // Appends a new image row. IMAGE_ID is read back from the posted row and links the
            // FILE_TABLE row to it.
            query.Append();
            query.FieldByName(QStringLiteral("IMAGE")).SetAsBytes(jpeg);
            query.Post();
            const int imageId = query.FieldByName(QStringLiteral("IMAGE_ID")).AsInteger();
            query.Close();

            query.SQL.Clear();
            query.SQL.Add(QStringLiteral("INSERT INTO FILE_TABLE (PATH, NAME, MODI_TIME, IMAGE_ID) "
                                         "VALUES (:PathName, :FileName, :ModiTime, :ImageID)"));
            query.Parameters.ParamByName(QStringLiteral("PathName")).Value = folder;
            // NAME holds the full path, because FByName and FindThumb look pictures up by full
            // path.
            query.Parameters.ParamByName(QStringLiteral("FileName")).Value = entry.Path;
            query.Parameters.ParamByName(QStringLiteral("ModiTime")).Value = int(stamp);
            query.Parameters.ParamByName(QStringLiteral("ImageID")).Value = imageId;
            query.ExecSQL();
            query.Close();
        }
    } catch (...) {
        // What was stored before the error stays stored.
        query.Close();
        try {
            // The work done so far is committed, and rolled back only if the commit itself fails.
            // The original error is then rethrown either way.
            connection.CommitTrans();
        } catch (...) {
            connection.RollbackTrans();
        }
        throw;
    }
    connection.CommitTrans();
}
