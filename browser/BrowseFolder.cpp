/*
 * Builds the folder prompt and keeps OK enabled only while SelectedPath gives an existing absolute
 * folder. A selection in the tree writes its path into the path box when there is one. The box,
 * when present, is the only source of SelectedPath; without it the tree's selected row is. Every
 * selection change or typed edit reruns UpdateOK, and the accept handler checks SelectedPath again
 * before closing. BrowseForFolder runs the dialog modally and reads SelectedPath after acceptance.
 */
#include "browser/BrowseFolder.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TBrowseFolderDialog::TBrowseFolderDialog(QWidget* owner, const QString& caption,
                                         const QString& instruction, bool editBox,
                                         const QString& okText)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("BrowseFolderDialog"));
    setWindowTitle(caption);
    setSizeGripEnabled(true);
    resize(340, 400);

    auto* layout = new QVBoxLayout(this);
    Instruction = new QLabel(instruction, this);
    Instruction->setObjectName(QStringLiteral("lblInstruction"));
    Instruction->setWordWrap(true);
    layout->addWidget(Instruction);

    FModel = new QFileSystemModel(this);
    // Folders and drives only: no files, and no "." or "..".
    FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FModel->setRootPath(QDir::rootPath());

    FolderTree = new QTreeView(this);
    FolderTree->setObjectName(QStringLiteral("FolderTree"));
    FolderTree->setAccessibleName(QStringLiteral("Folders"));
    FolderTree->setModel(FModel);
    FolderTree->setHeaderHidden(true);
    // Hides every column after the name, so the tree shows folder names alone.
    for (int c = 1; c < FModel->columnCount(); ++c)
        FolderTree->hideColumn(c);
    FolderTree->setUniformRowHeights(true);
    layout->addWidget(FolderTree, 1);

    // Home takes the place of My Computer: expanded, nothing selected.
    const QModelIndex home = FModel->index(QDir::homePath());
    // Expands home and each ancestor up to the root, since a child row is visible only while all
    // its parents are open.
    for (QModelIndex i = home; i.isValid(); i = i.parent())
        FolderTree->expand(i);
    FolderTree->scrollTo(home);
    // Home is the current item without being selected: a view with no current item makes its
    // first row current when it takes the focus, which wrote "/" over a typed path.
    FolderTree->selectionModel()->setCurrentIndex(home, QItemSelectionModel::NoUpdate);

    if (editBox) {
        PathEdit = new QLineEdit(this);
        PathEdit->setObjectName(QStringLiteral("edPath"));
        PathEdit->setAccessibleName(QStringLiteral("Folder path"));
        layout->addWidget(PathEdit);
        connect(PathEdit, &QLineEdit::textChanged, this, &TBrowseFolderDialog::UpdateOK);
    }

    auto* buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    OKButton->setObjectName(QStringLiteral("btnOK"));
    OKButton->setDefault(true);
    CancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    CancelButton->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    // Closes only on a valid path, so an accept with no usable folder leaves the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!SelectedPath().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FolderTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TBrowseFolderDialog::TreeSelectionChanged);
    UpdateOK();
}

QModelIndex TBrowseFolderDialog::SelectedFolder() const
{
    const QModelIndexList rows = FolderTree->selectionModel()->selectedRows();
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

void TBrowseFolderDialog::TreeSelectionChanged()
{
    const QModelIndex folder = SelectedFolder();
    // Without the path box, or with no row selected, the text stays as it was; UpdateOK still
    // runs.
    if (PathEdit && folder.isValid())
        PathEdit->setText(QDir::toNativeSeparators(FModel->filePath(folder)));
    UpdateOK();
}

QString TBrowseFolderDialog::SelectedPath() const
{
    QString path;
    if (PathEdit) {
        path = PathEdit->text().trimmed();
        // "~" becomes the home folder, and "~/Movies" becomes home plus "/Movies". "~user" stays
        // as typed and then fails the absolute check.
        if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
            path = QDir::homePath() + path.mid(1);
    } else if (const QModelIndex folder = SelectedFolder(); folder.isValid()) {
        path = FModel->filePath(folder);
    }
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    // A relative path such as "movies", a file or a missing folder gives an empty result.
    if (!info.isAbsolute() || !info.isDir())
        return {};
    // cleanPath removes ".." parts, repeated separators and a trailing slash: "/home/a/../b/"
    // gives "/home/b".
    return QDir::cleanPath(info.absoluteFilePath());
}

void TBrowseFolderDialog::UpdateOK() { OKButton->setEnabled(!SelectedPath().isEmpty()); }

QString BrowseForFolder(QWidget* owner, const QString& caption, const QString& instruction,
                        bool editBox, const QString& okText)
{
    TBrowseFolderDialog dialog(owner, caption, instruction, editBox, okText);
    // Cancel, Escape or closing the window gives an empty string.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.SelectedPath();
}
