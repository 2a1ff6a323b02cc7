/*
 * Turns found file paths into list entries and adds them to the listing. Begin sets the start
 * folder and empties the folder cache. MakeResult splits a path at its last slash, gets that
 * folder's object from FolderOf and fills a TShellItem from the folder's data for the file.
 * FolderOf binds each folder below the start folder from its parent's object, recursing up to the
 * start folder, and caches every object by its path with the trailing slash. Append records the
 * entry's folder once in FResultFolders and adds the entry to both lists.
 */
#include "browser/search/SearchResults.h"

#include "platform/shell/ShellFolder.h"

void TSearchResults::Begin(const QString& startFolder)
{
    FStartFolder = startFolder;
    // Call Begin before MakeResult. FolderOf tests paths against FStartFolder, and objects cached
    // under another start folder must not be reused.
    FFolders.clear();
}

ShellFolderPtr TSearchResults::FolderOf(const QString& folderPath)
{
    if (const auto found = FFolders.constFind(folderPath); found != FFolders.constEnd())
        return *found;
    ShellFolderPtr folder;
    // The search starts one character before the end, which skips the trailing slash. For "/a/b/"
    // it finds index 2, so the parent is "/a/" and the child name is "b".
    const qsizetype parentEnd = folderPath.lastIndexOf(QLatin1Char('/'), folderPath.size() - 2);
    // The start folder itself, any path outside it, and any path without a parent slash are bound
    // from the desktop by their full id list instead.
    if (folderPath != FStartFolder && folderPath.startsWith(FStartFolder) && parentEnd >= 0) {
        // Below the start folder: one step down from the parent.
        const ShellFolderPtr parent = FolderOf(folderPath.left(parentEnd + 1));
        folder = parent->BindToChild(folderPath.mid(parentEnd + 1).chopped(1));
    } else {
        // Drops the trailing slash, but a one-character path such as "/" is kept as it is.
        const QString clean = folderPath.size() > 1 ? folderPath.chopped(1) : folderPath;
        folder = FListing.FDesktopFolder->BindToObject(IdListOfPath(clean));
    }
    FFolders.insert(folderPath, folder);
    return folder;
}

TShellItem TSearchResults::MakeResult(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path with no slash names no file, and neither does one ending in a slash, such as "/a/".
    if (slash < 0 || slash == path.size() - 1)
        throw TShellError(QStringLiteral("Not a file path: \"%1\"").arg(path).toStdString());
    const QString folderPath = path.left(slash + 1);
    const QString name = path.mid(slash + 1);

    const ShellFolderPtr parent = FolderOf(folderPath);
    const ShellFolder& folder = *parent;
    const TItemIdList rel = TItemIdList::Of(name);
    TFindData find;
    if (!folder.GetDataFromIDList(rel, find))
        throw TShellError(QStringLiteral("Cannot find \"%1\"").arg(path).toStdString());

    TShellItem item;
    item.RelPIDL = rel;
    item.FullPIDL = folder.IdList().Child(name);
    item.ParentFolder = parent;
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
    // The shown list gets its own copy of the entry. Its ThumbIndex of -1 makes BuildThumbQueue
    // look up or queue the movie again.
    FListing.FShownItems.push_back(FListing.FAllItems.back());
    FListing.FShownItems.back().ThumbIndex = -1;
}
