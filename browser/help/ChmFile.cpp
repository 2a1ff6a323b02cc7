/*
 * Wraps one chmlib handle. Open first checks that the path is a readable regular file, then opens
 * it and reads the "#SYSTEM" record for the contents file, default topic and title. When that
 * record names no contents object that exists, the first ".hhc" object is used instead. Public
 * lookups pass the path through ChmObjectPath, while ReadObject takes a path exactly as given.
 * Close resets the handle and all cached names, so every query returns empty or false until the
 * next successful Open.
 */
#include "browser/help/ChmFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chm_lib.h>
#include <cstring>

namespace {

// Topics and pictures of a help file are small; a larger object is taken as damage rather
// than read into memory.
constexpr quint64 MaxObjectSize = 64u * 1024 * 1024;

} // namespace

// Example: "dir\sub\..\x.htm#top" loses its fragment, its backslashes become slashes
// ("dir/sub/../x.htm"), it gains a leading slash, and cleanPath gives "/dir/x.htm". An empty path
// gives "/".
QString ChmObjectPath(const QString& path)
{
    QString p = path;
    const int hash = p.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        p.truncate(hash);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return QDir::cleanPath(p);
}

TChmFile::~TChmFile()
{
    Close();
}

bool TChmFile::Open(const QString& path)
{
    // Closing first means a failed open leaves the object closed instead of still pointing at the
    // previous file.
    Close();
    // chmlib takes anything it can open; a folder or an unreadable file is refused first.
    QFile probe(path);
    if (!QFileInfo(path).isFile() || !probe.open(QIODevice::ReadOnly))
        return false;
    probe.close();
    FHandle = chm_open(QFile::encodeName(path).constData());
    if (!FHandle)
        return false;
    FFileName = path;
    ReadSystemRecord();
    return true;
}

void TChmFile::Close()
{
    if (FHandle)
        chm_close(FHandle);
    FHandle = nullptr;
    FFileName.clear();
    FContentsFile.clear();
    FDefaultTopic.clear();
    FTitle.clear();
}

bool TChmFile::Contains(const QString& path) const
{
    if (!FHandle)
        return false;
    chmUnitInfo ui{};
    const QByteArray p = ChmObjectPath(path).toUtf8();
    return chm_resolve_object(FHandle, p.constData(), &ui) == CHM_RESOLVE_SUCCESS;
}

QByteArray TChmFile::Read(const QString& path) const
{
    return ReadObject(ChmObjectPath(path).toUtf8());
}

QByteArray TChmFile::ReadObject(const QByteArray& path) const
{
    if (!FHandle)
        return {};
    chmUnitInfo ui{};
    if (chm_resolve_object(FHandle, path.constData(), &ui) != CHM_RESOLVE_SUCCESS)
        return {};
    // A zero-length object or one over MaxObjectSize gives the same empty result as a missing one.
    // The buffer is sized from the resolved length and then cut to what was actually retrieved;
    // for example, a length of 5000 with 4096 bytes retrieved returns 4096 bytes.
    if (ui.length == 0 || ui.length > MaxObjectSize)
        return {};
    QByteArray bytes(qsizetype(ui.length), Qt::Uninitialized);
    const LONGINT64 got = chm_retrieve_object(FHandle, &ui, reinterpret_cast<unsigned char*>(bytes.data()),
                                              0, LONGINT64(ui.length));
    if (got <= 0)
        return {};
    bytes.truncate(qsizetype(got));
    return bytes;
}

QStringList TChmFile::Objects() const
{
    QStringList paths;
    if (!FHandle)
        return paths;
    // A lambda without captures converts to the C callback chmlib expects, and the list reaches it
    // through the context pointer. Index 1 is the character after the leading slash, so "/#SYSTEM"
    // is skipped; "/" itself and folder entries ending in "/" are skipped too.
    const auto collect = [](chmFile*, chmUnitInfo* ui, void* context) -> int {
        const QString path = QString::fromUtf8(ui->path);
        // Names starting with '#' or '$' are the format's own records.
        if (path.size() > 1 && path[1] != QLatin1Char('#') && path[1] != QLatin1Char('$')
            && !path.endsWith(QLatin1Char('/')))
            static_cast<QStringList*>(context)->append(path);
        return CHM_ENUMERATOR_CONTINUE;
    };
    chm_enumerate(FHandle, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, collect, &paths);
    return paths;
}

void TChmFile::ReadSystemRecord()
{
    // "#SYSTEM": a version word, then entries of a 16-bit code, a 16-bit length and the data.
    const QByteArray sys = ReadObject("/#SYSTEM");
    // Stops at the first NUL within the given length, so a terminating NUL and anything after it
    // are left out.
    const auto text = [](const char* data, int length) {
        return QString::fromLatin1(data, int(qstrnlen(data, uint(length))));
    };
    // Starts after the 4-byte version word. Example: an entry at offset 4 with code 3 and length
    // 10 sets the title from bytes 8 to 17, and the next entry starts at 18. The loop ends when
    // fewer than 4 bytes remain for a header or when a length runs past the end, so a truncated
    // record keeps the complete entries before it.
    for (qsizetype at = 4; at + 4 <= sys.size();) {
        const auto* p = reinterpret_cast<const uchar*>(sys.constData() + at);
        const int code = p[0] | (p[1] << 8);
        const int length = p[2] | (p[3] << 8);
        at += 4;
        if (at + length > sys.size())
            break;
        const char* data = sys.constData() + at;
        if (code == 0)
            FContentsFile = ChmObjectPath(text(data, length));
        else if (code == 2)
            FDefaultTopic = ChmObjectPath(text(data, length));
        else if (code == 3)
            FTitle = text(data, length);
        at += length;
    }
    // A named contents file that is missing from the archive is discarded, and the objects are
    // searched in file order for the first ".hhc", ignoring case.
    if (FContentsFile.isEmpty() || !Contains(FContentsFile)) {
        FContentsFile.clear();
        for (const QString& path : Objects())
            if (path.endsWith(QLatin1String(".hhc"), Qt::CaseInsensitive)) {
                FContentsFile = path;
                break;
            }
    }
}
