// Read access to a compiled HTML help file (.chm) through chmlib: its objects by path, the
// names of its table of contents, default topic and title.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct chmFile;

class TChmFile {
public:
    TChmFile() = default;
    ~TChmFile();
    TChmFile(const TChmFile&) = delete;
    TChmFile& operator=(const TChmFile&) = delete;

    // Opens the file, closing any open one; false when it is missing or not a help file.
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return FHandle != nullptr; }
    QString FileName() const { return FFileName; }

    // Object paths are absolute inside the file ("/A3.htm"); a path without the leading
    // slash is taken as absolute too. Lookups ignore case, as the format does.
    bool Contains(const QString& path) const;
    // The object's bytes; empty when it is missing or larger than the reader accepts.
    QByteArray Read(const QString& path) const;
    // Paths of the ordinary objects (topics, pictures, contents), in file order.
    QStringList Objects() const;

    // From the file's system record, with the usual fall-backs: the first ".hhc" object,
    // and the first topic of the contents.
    QString ContentsFile() const { return FContentsFile; }
    QString DefaultTopic() const { return FDefaultTopic; }
    QString Title() const { return FTitle; }

private:
    void ReadSystemRecord();
    QByteArray ReadObject(const QByteArray& path) const;   // the exact path, no clean-up

    chmFile* FHandle = nullptr;
    QString FFileName;
    QString FContentsFile, FDefaultTopic, FTitle;
};

// "/dir/x.htm" for "dir/x.htm", "/dir/x.htm#part" or "/dir/./x.htm": the object path a
// reference inside the file stands for.
QString ChmObjectPath(const QString& path);
