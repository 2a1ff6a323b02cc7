// The thumbnail cache of one run: every picture read from the thumbnail database or rendered
// this run, as BMP file images in one growing buffer, with the movie file and stamp each one
// shows. Folders are read from the database once per run; nothing is ever dropped.
// A picture is valid only for the stamp of the file it was made from.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TADOQuery;
class TListing;

struct TThumbImageRec {
    int64_t Offset = 0;   // of the BMP image in ThumbStream
    int64_t Size = 0;
    int32_t Width = 0, Height = 0;
};

struct TImageIndexItem {
    QString FileName;     // the movie's full path
    int32_t ModiTime = -1;
    int32_t ImageNo = -1; // position in ThumbImages (always the record's own position)
};

// A movie waiting for its picture.
struct TShellIndexItem {
    QString Path;
    int32_t ListIndex = -1;  // its entry in FShownItems when it was queued
    int32_t RecordNo = -1;   // its new picture in ThumbRecords, -1 until rendered
};

// The side of a thumbnail picture.
constexpr int ThumbPictureSize = 80;

// The packed DOS date (high 16 bits) and time (low 16 bits) of a local time; times before
// 1980 pack as 1980-01-01 00:00, the earliest the format holds.
int32_t DosDateTime(const QDateTime& localTime);
// DosDateTime of the file's last modification in local time; -1 when it cannot be read.
int32_t FileModiTime(const QString& path);

// True when the file opens and its first three bytes are a movie signature.
bool HasSwfSignature(const QString& path);

// A complete BMP file image of the picture, 24 bits per pixel, and back.
QByteArray BmpImageOf(const QImage& image);
QImage ImageOfBmp(const QByteArray& bmp);

class TThumbCache {
public:
    QByteArray ThumbStream;
    std::vector<TThumbImageRec> ThumbImages;
    std::vector<TImageIndexItem> ThumbRecords;
    QStringList LoadedFolders;
    std::vector<TShellIndexItem> ThumbQueue;

    // Appends a picture and its record; returns the record's position.
    int AddThumb(const QString& fileName, int32_t modiTime, const QImage& picture);
    // The picture of a record, decoded from ThumbStream; null for a bad position.
    QImage Picture(int recordNo) const;
    int Count() const { return int(ThumbRecords.size()); }

    // The newest record of the path (the first of equal stamps), or -1 when there is none or
    // its stamp is not the file's current one.
    int FindThumb(const QString& path) const;
    // FindThumb against a stamp the caller already read.
    int FindThumb(const QString& path, int32_t currentStamp) const;

    // Reads the stored pictures of one folder (ending in "/") into the cache. A row whose
    // picture does not decode is left out (its movie is then rendered again); engine errors
    // are thrown.
    void LoadFolderThumbs(TADOQuery& query, const QString& folder);

    // Fills ThumbQueue with the shown movies that have no valid picture and carry the movie
    // signature, and sets ThumbIndex of those that have one. True when the queue is not empty.
    bool BuildThumbQueue(TListing& listing);

    // Stores the picture of every rendered queue entry: one IMAGE_TABLE row (JPEG, quality
    // 75) and one FILE_TABLE row each, in one transaction per call. Engine errors are thrown;
    // the entries stored before the error stay stored.
    void StoreThumbs(TADOQuery& query);

    // Movies that cannot be drawn, with what is wrong with them, valid for the file's stamp
    // when they were tried: a changed file is tried again.
    void MarkUnreadable(const QString& path, int32_t stamp, const QString& reason);
    // What is wrong with the movie; empty when it is not known to be unreadable.
    QString UnreadableReason(const QString& path) const;
    QString UnreadableReason(const QString& path, int32_t currentStamp) const;

    // Records that skipped a damaged stored picture (for the caller's curiosity and tests).
    int DamagedRows() const { return FDamagedRows; }

private:
    QHash<QString, std::vector<int>> FByName;   // record positions per file name, in order
    QHash<QString, std::pair<int32_t, QString>> FUnreadable;   // path: stamp, reason
    int FDamagedRows = 0;
};
