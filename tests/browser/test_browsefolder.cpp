// The folder prompt: the caller's texts, named controls, only existing folders, empty on cancel.
#include "browser/BrowseFolder.h"

#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <fstream>

#include <gtest/gtest.h>

namespace {

// Both the typed paths and the expected results go through this one conversion, so the comparisons
// below do not depend on how the path is spelled.
QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Clicks a button of the prompt once it is open, after typing text into its path box.
void WhenOpen(const QString& text, const char* button)
{
    // The timer only fires once an event loop runs, which is inside the modal BrowseForFolder call
    // made after WhenOpen; by then the prompt is the active modal widget.
    QTimer::singleShot(50, [text, button] {
        auto* dialog = qobject_cast<TBrowseFolderDialog*>(QApplication::activeModalWidget());
        // Inside this void lambda, ASSERT_NE returns from the lambda only, not from the test that
        // armed it.
        ASSERT_NE(dialog, nullptr);
        // PathEdit is null when the prompt was built without a path box, so text is typed only
        // when there is one.
        if (dialog->PathEdit)
            dialog->PathEdit->setText(text);
        // The button is looked up by the object names that ShowsTheCallersTextsOnNamedControls
        // checks, "btnOK" or "btnCancel".
        dialog->findChild<QPushButton*>(button)->click();
        // A refused OK leaves the prompt open: cancel it so that the test goes on.
        if (dialog->isVisible())
            dialog->CancelButton->click();
    });
}

}  // namespace

TEST(BrowseFolderTest, ShowsTheCallersTextsOnNamedControls)
{
    // The fourth argument asks for a path box; it is false here, which is why no "edPath" child is
    // expected below.
    TBrowseFolderDialog d(nullptr, "Copy Items", "Choose the folder to copy to", false, "Copy");
    EXPECT_EQ(d.windowTitle(), "Copy Items");
    auto* label = d.findChild<QLabel*>("lblInstruction");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Choose the folder to copy to");
    auto* ok = d.findChild<QPushButton*>("btnOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "Copy");
    EXPECT_NE(d.findChild<QPushButton*>("btnCancel"), nullptr);
    auto* tree = d.findChild<QTreeView*>("FolderTree");
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(tree->accessibleName().isEmpty());
    EXPECT_EQ(d.findChild<QLineEdit*>("edPath"), nullptr) << "no path box was asked for";
    // Home is expanded, nothing chosen yet.
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    ASSERT_NE(model, nullptr);
    // With the home folder expanded but no current item, SelectedPath is empty and OK starts
    // disabled.
    EXPECT_TRUE(tree->isExpanded(model->index(QDir::homePath())));
    EXPECT_TRUE(d.SelectedPath().isEmpty());
    EXPECT_FALSE(ok->isEnabled());
    // Folders only.
    EXPECT_FALSE(model->filter() & QDir::Files);
}

TEST(BrowseFolderTest, OnlyExistingFoldersCanBeChosen)
{
    swftest::TempDir dir;
    // A real subfolder and a plain file give the cases below one existing folder and one existing
    // non-folder to type.
    std::filesystem::create_directory(dir / "sub");
    { std::ofstream(dir / "file.txt") << "x"; }
    TBrowseFolderDialog d(nullptr, "Browse For Folder", "Choose directory to export sound", true, "OK");
    auto* edit = d.findChild<QLineEdit*>("edPath");
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->accessibleName().isEmpty());
    struct Case { QString typed; QString chosen; };
    // A trailing slash is dropped and "~" becomes the home folder. Missing, relative, empty or
    // non-folder paths choose nothing.
    const Case cases[] = {
        {Q(dir / "sub"), Q(dir / "sub")},
        {Q(dir / "sub") + "/", Q(dir / "sub")},
        {Q(dir / "missing"), ""},
        {Q(dir / "file.txt"), ""},
        {"relative/path", ""},
        {"", ""},
        {"~", QDir::homePath()},
    };
    for (const Case& c : cases) {
        edit->setText(c.typed);
        EXPECT_EQ(d.SelectedPath(), c.chosen) << c.typed.toStdString();
        // OK is enabled exactly when the typed text names an existing folder.
        EXPECT_EQ(d.OKButton->isEnabled(), !c.chosen.isEmpty()) << c.typed.toStdString();
    }
    // Choosing in the tree fills the path box.
    auto* model = qobject_cast<QFileSystemModel*>(d.FolderTree->model());
    // Making the model's index for "sub" current stands in for a click in the tree, and the path
    // box then shows it without a trailing slash.
    d.FolderTree->setCurrentIndex(model->index(Q(dir / "sub")));
    EXPECT_EQ(edit->text(), Q(dir / "sub"));
    EXPECT_EQ(d.SelectedPath(), Q(dir / "sub"));
}

TEST(BrowseFolderTest, TheTreeTakingTheFocusKeepsATypedPath)
{
    swftest::TempDir dir;
    TBrowseFolderDialog d(nullptr, "Browse For Folder", "Choose", true, "OK");
    d.PathEdit->setText(Q(dir.Path()));
    // A view with no current item made its first row current on focus-in, writing "/" here.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    // The event is sent straight to the tree, so no window has to be shown or activated for the
    // focus handling to run.
    QApplication::sendEvent(d.FolderTree, &focusIn);
    EXPECT_EQ(d.PathEdit->text(), Q(dir.Path()));
    EXPECT_EQ(d.SelectedPath(), Q(dir.Path()));
}

TEST(BrowseFolderTest, ModalPromptReturnsTheFolderOrEmpty)
{
    swftest::TempDir dir;
    // WhenOpen is armed first because BrowseForFolder blocks until the prompt closes.
    WhenOpen(Q(dir.Path()), "btnOK");
    EXPECT_EQ(BrowseForFolder(nullptr, "Browse For Folder", "Choose", true, "OK"), Q(dir.Path()));

    WhenOpen(Q(dir.Path()), "btnCancel");
    EXPECT_EQ(BrowseForFolder(nullptr, "Browse For Folder", "Choose", true, "OK"), QString());

    // A missing folder leaves OK refused, so WhenOpen's fallback cancels the prompt and the call
    // returns empty.
    WhenOpen(Q(dir / "missing"), "btnOK");
    EXPECT_EQ(BrowseForFolder(nullptr, "Browse For Folder", "Choose", true, "OK"), QString());
}
