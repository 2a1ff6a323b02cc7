/*
 * Holds a fixed table of shell class ids and their display names, and uses it to rewrite shell
 * parsing names into readable paths. FillSpecialFolders loads the table into two parallel lists,
 * which FriendlyPath then takes as its arguments.
 */
#include "browser/listing/SpecialFolders.h"

void FillSpecialFolders(QStringList& ids, QStringList& names)
{
    static const char* const table[][2] = {
        {"::{21EC2020-3AEA-1069-A2DD-08002B30309D}", "Control Panel"},
        {"::{992CFFA0-F557-101A-88EC-00DD010CCC48}", "Dial-Up Networking"},
        {"::{BFB23B42-E3F0-101B-8488-00AA003E56F8}", "Internet Explorer"},
        {"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", "My Computer"},
        {"::{208D2C60-3AEA-1069-A2D7-08002B30309D}", "Network Neighborhood"},
        {"::{2227A280-3AEA-1069-A2DE-08002B30309D}", "Printer and Faxes"},
        {"::{645FF040-5081-101B-9F08-00AA002F954E}", "Recycle Bin"},
        {"::{D6277990-4C6A-11CF-8D87-00AA0060F5BF}", "Scheduled Tasks"},
        {"::{450D8FBA-AD25-11D0-98A8-0800361B1103}", "My Documents"},
        {"::{FF393560-C2A7-11CF-BFF4-444553540000}", "URLHistory Folder"},
        {"::{7007ACC7-3202-11D1-AAD2-00805FC1270E}", "Network Connections"},
        {"::{640167B4-59B0-47A6-B335-A6B3C0695AEA}", "Protable Media Devices"},
        {"::{E211B736-43FD-11D1-9EFB-0000F8757FCD}", "Scanners and Cameras"},
    };
    // Both lists are cleared first, so a second call leaves one copy of the table, not two.
    ids.clear();
    names.clear();
    for (const auto& row : table) {
        ids << QString::fromLatin1(row[0]);
        names << QString::fromLatin1(row[1]);
    }
}

QString FriendlyPath(const QString& parsingName, const QStringList& ids, const QStringList& names)
{
    // A name without "::{" holds no class id and comes back unchanged.
    if (!parsingName.contains(QLatin1String("::{")))
        return parsingName;
    QString text = parsingName;
    // Only rows present in both lists are used, so lists of unequal length are not read past their
    // end.
    const qsizetype rows = std::min(ids.size(), names.size());
    for (qsizetype i = 0; i < rows; ++i) {
        // Found exactly, then replaced in any case, as the shell's names may vary in
        // case between the parts of one path.
        if (text.contains(ids[i], Qt::CaseSensitive))
            text.replace(ids[i], names[i], Qt::CaseInsensitive);
    }
    return text;
}
