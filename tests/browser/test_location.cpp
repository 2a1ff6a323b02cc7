// The Open Location dialog: what a typed text is, what OK does with it, and the
// refusal for a text that names nothing.

#include "test_mainwindow_fixture.h"

#include "browser/listing/OpenDlg.h"
#include "platform/shell/MyComputerFolder.h"
#include "platform/shell/ShellExecute.h"
#include "platform/shell/ShellFolder.h"

#include "platform/vcl/FormScale.h"
#include "text_fits.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

namespace {

// Opening write-only creates an empty file, and the file closes when f goes out of scope.
void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Records what a message box showed. CloseNextMessageBox fills it in just before closing the box.
struct TSeenBox {
    bool shown = false;
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
};

// Reads and closes the message box that the next modal loop shows.
void CloseNextMessageBox(TSeenBox& seen)
{
    // A zero-delay timer fires once events are processed, which happens inside the box's modal
    // loop; by then activeModalWidget is the box. If no box is modal at that moment, nothing is
    // recorded and shown stays false. seen must outlive the timer.
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.shown = true;
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        seen.parent = box->parentWidget();
        // Closing ends the box's modal loop, so the click that raised the box can return.
        box->close();
    });
}

// Installs hooks that record opened URLs and reported errors instead of acting on them, and puts
// the previous hooks back in TearDown.
class LocationTest : public testing::Test {
protected:
    QTemporaryDir tmp;
    QString root;
    QList<QUrl> opened;
    QStringList folders;
    QStringList errors;
    TShellOpener oldOpener;
    TErrorSink oldSink;
    // Set only by the test that installs a chooser. TearDown restores it in every test, so
    // elsewhere it is restored as a default-constructed value.
    TOpenFileChooser oldChooser;

    void SetUp() override
    {
        root = QDir::cleanPath(tmp.path());
        oldOpener = SetShellOpener([this](const QUrl& url) { opened << url; });
        oldSink = SetErrorSink([this](const QString& t) { errors << t; });
    }
    void TearDown() override
    {
        SetShellOpener(oldOpener);
        SetErrorSink(oldSink);
        SetOpenFileChooser(oldChooser);
    }
    // The dialog has no parent and is shown without a modal loop, so a click returns at once.
    // Folders it opens are recorded in folders.
    std::unique_ptr<TLocationDialog> Dialog()
    {
        auto dialog = std::make_unique<TLocationDialog>(nullptr);
        dialog->OnOpenFolder = [this](const QString& path) { folders << path; };
        dialog->show();
        return dialog;
    }
};

}  // namespace

TEST_F(LocationTest, ClassifyLocation)
{
    Touch(root + "/movie.swf");
    ASSERT_TRUE(QDir(root).mkdir("folder"));
    // A dangling link and a link to a folder check that classification follows links or their
    // absence.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(root + "/dangling").constData()), 0);
    ASSERT_EQ(::symlink("folder", QFile::encodeName(root + "/linked").constData()), 0);
    const QString cwd = QDir::currentPath();
    // Relative texts are resolved against the current folder, so the current folder is set to root
    // here and restored at the end.
    ASSERT_TRUE(QDir::setCurrent(root));

    // The cases give kind 1 to files, including the dangling link, 2 to folders, 3 to web
    // addresses and -1 to texts that name nothing.
    const struct {
        QString text;
        int kind;
    } cases[] = {
        {root + "/movie.swf", 1},
        {root + "/dangling", 1},
        {"movie.swf", 1},                 // below the current folder
        {root + "/folder", 2},
        {root + "/folder/", 2},
        {root + "/linked", 2},
        {"/", 2},
        {"~", 2},
        {"folder", 2},
        {root + "/missing.swf", -1},
        {"", -1},
        {"C", -1},
        {"C:", -1},                       // no drive letters here
        {"C:\\", -1},
        {"www", -1},
        {"www.", 3},
        {"www.example.com", 3},
        {"WwW.Example.com/movie.swf", 3},
        {"http://example.com/a.swf", 3},
        {"HTTP://EXAMPLE.COM", 3},
        {"https://example.com", 3},
        {"http:/example.com", -1},
        {"ftp://example.com/a.swf", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyLocation(c.text), c.kind) << c.text.toStdString();
    // The leading "~" becomes the home folder and ".." is folded away. A relative name gets the
    // current folder in front of it.
    EXPECT_EQ(ExpandLocation("~/x/../y"), HomePath() + "/y");
    EXPECT_EQ(ExpandLocation("folder"), root + "/folder");
    QDir::setCurrent(cwd);
}

TEST_F(LocationTest, EveryCaptionShowsWholeAtTheDefaultAndALargerFont)
{
    // 0 keeps the default font. 12 and 16 points are set through a TAppFontSize that is held only
    // for that pass.
    for (int points : {0, 12, 16}) {
        SCOPED_TRACE(points);
        std::unique_ptr<TAppFontSize> font;
        if (points)
            font = std::make_unique<TAppFontSize>(points);
        auto dialog = Dialog();
        // Lets the layout settle before the captions are measured.
        QApplication::processEvents();
        const QStringList faults = TextsThatDoNotFit(dialog.get());
        EXPECT_TRUE(faults.isEmpty()) << faults.join("; ").toStdString();
    }
}

TEST_F(LocationTest, RefusalNamesTheTextAndKeepsTheDialogOpen)
{
    auto dialog = Dialog();
    // Three refused texts: an ftp address, a missing path and an empty text.
    for (const QString& text : {QString("ftp://example.com/a.swf"), root + "/missing", QString()}) {
        SCOPED_TRACE(text.toStdString());
        dialog->cbLocation->setEditText(text);
        TSeenBox seen;
        // Armed before the click, because the click blocks in the box's modal loop until the timer
        // closes the box.
        CloseNextMessageBox(seen);
        dialog->Button1->click();
        ASSERT_TRUE(seen.shown);
        // The typed text appears verbatim inside the message and as the box's title.
        EXPECT_EQ(seen.text, "Moviscope cannot find '" + text
                                 + "', Please make sure you typed the name correctly and then try it again.");
        EXPECT_EQ(seen.title, text);
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
        EXPECT_EQ(seen.parent, dialog.get());
        EXPECT_TRUE(dialog->isVisible());
        // The dialog is not accepted, stays visible, and keeps the text so it can be corrected.
        EXPECT_EQ(dialog->result(), 0);
        EXPECT_EQ(dialog->cbLocation->currentText(), text) << "left for correction";
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(folders.isEmpty());
}

TEST_F(LocationTest, OkOpensFilesFoldersAndAddresses)
{
    Touch(root + "/movie.swf");
    ASSERT_TRUE(QDir(root).mkdir("folder"));
    const struct {
        QString text;
        QUrl opened;
        QString folder;
    } cases[] = {
        {root + "/movie.swf", QUrl::fromLocalFile(root + "/movie.swf"), ""},
        {root + "/folder/", QUrl(), root + "/folder"},
        {"~", QUrl(), HomePath()},
        {"www.example.com/a.swf", QUrl("http://www.example.com/a.swf"), ""},
        {"HTTPS://example.com/a.swf", QUrl("https://example.com/a.swf"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        opened.clear();
        folders.clear();
        auto dialog = Dialog();
        dialog->cbLocation->setEditText(c.text);
        dialog->Button1->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
        // Exactly one call is expected, either to the opener or to the folder callback, never
        // both.
        EXPECT_EQ(opened, c.opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{c.opened});
        EXPECT_EQ(folders, c.folder.isEmpty() ? QStringList{} : QStringList{c.folder});
    }
}

TEST_F(LocationTest, EnterActsAsOkAndAFailingFolderKeepsTheDialog)
{
    Touch(root + "/movie.swf");
    auto dialog = Dialog();
    dialog->cbLocation->setEditText(root + "/movie.swf");
    // Return goes to the combo's line edit rather than the dialog, to show that the edit passes
    // the key on as OK.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog->cbLocation->lineEdit(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    auto again = Dialog();
    // A folder callback that throws: the dialog routes the message to the error sink and stays
    // open instead of accepting.
    again->OnOpenFolder = [](const QString&) { throw TShellError("Cannot read the folder"); };
    again->cbLocation->setEditText(root);
    again->Button1->click();
    EXPECT_EQ(errors, QStringList{"Cannot read the folder"});
    EXPECT_TRUE(again->isVisible());
}

TEST_F(LocationTest, BrowsePutsThePickedFileIntoTheBox)
{
    QString chosen, filter;
    // The chooser records the filter it is given and returns chosen. An empty result counts as
    // cancelled and leaves the typed text in place.
    oldChooser = SetOpenFileChooser([&](QWidget*, const QString& f) {
        filter = f;
        return chosen;
    });
    auto dialog = Dialog();
    dialog->cbLocation->setEditText("typed");
    dialog->Button3->click();   // cancelled
    EXPECT_EQ(dialog->cbLocation->currentText(), "typed");
    EXPECT_EQ(filter, "Shockwave Flash Movies (*.swf);;Application files (*.exe);;All Files (*)");
    chosen = root + "/picked.swf";
    dialog->Button3->click();
    EXPECT_EQ(dialog->cbLocation->currentText(), chosen);
    EXPECT_TRUE(opened.isEmpty()) << "Browse only fills the box";

    // The design's form, its sizes scaled to the font.
    const TDesignScale scale(dialog.get());
    EXPECT_EQ(dialog->objectName(), "LocationDialog");
    EXPECT_EQ(dialog->windowTitle(), "Open");
    EXPECT_EQ(dialog->size(), scale.Size({342, 128}));
    EXPECT_EQ(dialog->cbLocation->geometry(), scale.Rect({48, 54, 269, 22}));
    // The combo starts with no history entries.
    EXPECT_EQ(dialog->cbLocation->count(), 0);
    EXPECT_EQ(dialog->Label3->buddy(), dialog->cbLocation);
    EXPECT_EQ(dialog->Button1->text(), "OK");
    EXPECT_EQ(dialog->Button2->text(), "Cancel");
    EXPECT_EQ(dialog->Button3->text(), "Browse");
    // Cancel rejects the dialog.
    dialog->Button2->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

// Through the main window: the command places the dialog and a folder typed there is listed.
TEST_F(MainWindowTest, OpenLocationListsATypedFolder)
{
    Create();
    QTemporaryDir folder;
    const QString path = QDir::cleanPath(folder.path());
    // A known window position lets the dialog's placement be checked against it.
    window->move(30, 40);
    QApplication::processEvents();

    QPoint placed;
    QString refusal;
    // This timer runs inside the dialog's modal loop started by the trigger. It makes one refused
    // attempt, with a nested timer to close the message box, then enters a real folder.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TLocationDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        placed = dialog->pos();
        dialog->cbLocation->setEditText("nothing-of-that-name");
        // Armed before the first click, because that click blocks in the message box's loop.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                refusal = box->text();
                box->close();
            }
        });
        dialog->Button1->click();
        // After the box closes, the second click accepts the folder, ending the dialog's loop so
        // that trigger returns.
        dialog->cbLocation->setEditText(path);
        dialog->Button1->click();
    });
    A("OpenLocation1")->trigger();

    // The dialog is placed 32 pixels below the window's top-left corner.
    EXPECT_EQ(placed, window->pos() + QPoint(0, 32));
    EXPECT_EQ(refusal, "Moviscope cannot find 'nothing-of-that-name', Please make sure you typed the name "
                       "correctly and then try it again.");
    // Both the listing and the path box show the typed folder afterwards.
    EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfPath(path));
    EXPECT_EQ(window->cbPath->currentText(), path);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}
