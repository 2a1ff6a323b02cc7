/*
 * Turns the header cached for a movie into the messages of the compress and decompress commands.
 * ConversionRefusal compares the three-letter signature and the version, and returns an empty
 * string when the conversion may go ahead. ConversionDone words the result once the file has
 * changed.
 */
#include "browser/fileops/Conversion.h"

#include <cstring>

namespace {

QString Signature(const TSWFHeader& header)
{
    // strnlen reads at most 3 characters, so a signature with no terminating zero gives 3
    // characters and nothing past the field is read.
    return QString::fromLatin1(header.Signature, int(strnlen(header.Signature, 3)));
}

} // namespace

QString ConversionRefusal(const QString& fileName, const TSWFHeader& header, bool compress)
{
    const QString signature = Signature(header);
    if (signature != QLatin1String("FWS") && signature != QLatin1String("CWS") && signature != QLatin1String("ZWS"))
        return QStringLiteral("%1 is not a Flash movie").arg(fileName);
    if (compress) {
        if (signature != QLatin1String("FWS"))
            return QStringLiteral("%1 is already compressed").arg(fileName);
        // Only a plain "FWS" movie gets here. A version 5 movie is refused with "version 5" in the
        // text.
        if (header.Version < 6)
            return QStringLiteral("%1 is not compressed: it is a version %2 movie, and only version 6 and later "
                                  "can be compressed")
                .arg(fileName)
                .arg(header.Version);
        return QString();
    }
    // For decompression, "FWS" and "ZWS" are both refused, so only a "CWS" movie yields the empty
    // string.
    if (signature == QLatin1String("FWS"))
        return QStringLiteral("%1 is not compressed").arg(fileName);
    if (signature == QLatin1String("ZWS"))
        return QStringLiteral("%1 is compressed with LZMA, which is left as it is").arg(fileName);
    return QString();
}

QString ConversionDone(const QString& fileName, bool compress, int sizeInKB)
{
    return QStringLiteral("%1 %2: %3 KB")
        .arg(fileName, compress ? QStringLiteral("compressed") : QStringLiteral("decompressed"))
        .arg(sizeInKB);
}
