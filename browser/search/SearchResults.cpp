#include "browser/search/SearchResults.h"

#include "platform/shell/ShellFolder.h"

TShellItem TSearchResults::MakeResult(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash == path.size() - 1)
        throw TShellError(QStringLiteral("Not a file path: \"%1\"").arg(path).toStdString());
    const QString folderPath = path.left(slash + 1);
    const QString name = path.mid(slash + 1);

    if (!FLastFolder || folderPath != FLastFolderPath) {
        FLastFolder.reset();
        const QString clean = slash == 0 ? QStringLiteral("/") : path.left(slash);
        FLastFolder = FListing.FDesktopFolder->BindToObject(IdListOfPath(clean));
        FLastFolderPath = folderPath;
    }
    const ShellFolder& folder = *FLastFolder;
    const TItemIdList rel = TItemIdList::Of(name);
    TFindData find;
    if (!folder.GetDataFromIDList(rel, find))
        throw TShellError(QStringLiteral("Cannot find \"%1\"").arg(path).toStdString());

    TShellItem item;
    item.RelPIDL = rel;
    item.FullPIDL = folder.IdList().Child(name);
    item.ParentFolder = FLastFolder;
    item.Location = folderPath;
    item.DisplayName = folder.ChildDisplayName(name, SHGDN_NORMAL);
    item.Path = folder.ChildDisplayName(name, SHGDN_FORPARSING);
    item.Attributes = find.dwFileAttributes;
    item.IsFolder = (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    item.IsHidden = (find.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    item.IconIndex = folder.ChildIconIndex(name, item.IsFolder, false);
    item.DetailsPending = true;
    item.HeaderPending = true;
    return item;
}

void TSearchResults::Append(TShellItem item)
{
    // File names differ by case here, so folders do too.
    if (!FListing.FResultFolders.contains(item.Location))
        FListing.FResultFolders << item.Location;
    FListing.FAllItems.push_back(std::move(item));
    FListing.FShownItems.push_back(FListing.FAllItems.back());
    FListing.FShownItems.back().ThumbIndex = -1;
}
