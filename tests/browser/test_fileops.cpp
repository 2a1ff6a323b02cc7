// The file commands and Send to: the rules as plain functions, then the main window's commands
// on real folders below a temporary home with its own XDG folders.

#include "test_mainwindow_fixture.h"

#include "browser/BrowseFolder.h"
#include "browser/fileops/FileClipboard.h"
#include "browser/fileops/ShortCut.h"
#include "browser/listing/Listing.h"
#include "platform/shell/FileOperation.h"
#include "platform/shell/ShellExecute.h"
#include "platform/shell/ShellFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>

namespace {

// ------------------------------------------------------------------ the rules

TEST(FileRules, InstructionTexts)
{
    // A single item is quoted by name and followed by "click"; several items are counted and
    // followed by a capitalised "Click". The test pins both texts exactly.
    EXPECT_EQ(CopyMoveInstruction(false, {"intro"}),
              "Select the place where you want to copy 'intro'. Then click Copy Button.");
    EXPECT_EQ(CopyMoveInstruction(true, {"intro"}),
              "Select the place where you want to move 'intro'. Then click Move Button.");
    EXPECT_EQ(CopyMoveInstruction(false, {"a", "b", "c"}),
              "Select the place where you want to copy these 3 items. Then Click Copy Button.");
    EXPECT_EQ(CopyMoveInstruction(true, {"a", "b", "c"}),
              "Select the place where you want to move these 3 items. Then Click Move Button.");
    EXPECT_EQ(CopyMoveWords(true).Caption, "Move Items");
    EXPECT_EQ(CopyMoveWords(false).Caption, "Copy Items");
}

TEST(FileRules, RenamedPaths)
{
    // An empty result means the rename is refused.
    struct Case {
        const char* path;
        const char* typed;
        bool folder;
        const char* result;   // empty: refused
    } cases[] = {
        {"/m/intro.swf", "clip", false, "/m/clip.swf"},
        {"/m/intro.swf", "clip.swf", false, "/m/clip.swf"},        // not clip.swf.swf
        {"/m/intro.swf", "Clip.SWF", false, "/m/Clip.SWF"},
        {"/m/intro.swf", "clip.txt", false, "/m/clip.txt.swf"},    // the extension is carried over
        {"/m/readme", "notes", false, "/m/notes"},
        {"/m/Clips.2004", "Clips 2005", true, "/m/Clips 2005"},    // a folder takes the whole text
        {"/m/intro.swf", "", false, ""},
        {"/m/intro.swf", "  ", false, ""},
        {"/m/intro.swf", "a/b", false, ""},
        {"/m/Games", "..", true, ""},
    };
    // The path must match, and Error must be empty exactly when a path is expected (*c.result != 0
    // holds for a non-empty expected result).
    for (const Case& c : cases) {
        const TRenameTarget t = RenamedPath(c.path, c.typed, c.folder);
        EXPECT_EQ(t.Path, QString(c.result)) << c.path << " <- " << c.typed;
        EXPECT_EQ(t.Error.isEmpty(), *c.result != 0) << c.typed;
    }
}

// Files take part even when they do not exist. Folders take part only when they exist and are
// given without a trailing slash, and neither the root nor MyComputerClassId takes part.
TEST(FileRules, TakingPart)
{
    QTemporaryDir dir;
    const auto entry = [](const QString& path, bool folder) {
        TShellItem e;
        e.Path = path;
        e.IsFolder = folder;
        return e;
    };
    EXPECT_TRUE(TakesPart(entry(dir.path() + "/missing.swf", false)));   // files always
    EXPECT_TRUE(TakesPart(entry(dir.path(), true)));
    EXPECT_FALSE(TakesPart(entry(dir.path() + "/", true)));
    EXPECT_FALSE(TakesPart(entry("/", true)));
    EXPECT_FALSE(TakesPart(entry(MyComputerClassId, true)));
    EXPECT_FALSE(TakesPart(entry(dir.path() + "/gone", true)));
}

// With six movies the subject and the body name only the first four and end with "...", while all
// six are still attached.
TEST(FileRules, MailOfSixMovies)
{
    QStringList files;
    for (const char* n : {"a", "b", "c", "d", "e", "f"})
        files << QStringLiteral("/m/%1.swf").arg(n);
    const TMailMessage m = ComposeMail(files);
    EXPECT_EQ(m.Subject, "Emailing:a.swf,b.swf,c.swf,d.swf...");
    EXPECT_EQ(m.Attachments, files);
    EXPECT_EQ(m.Body,
              "The message is ready to be sent with the following file or link attachments:\r\n"
              "a.swf,b.swf,c.swf,d.swf...\r\n\r\n\r\nNote: To protect against computer viruses, e-mail programs "
              "may prevent sending or receiving certain types of  file attachments.  Check your e-mail security "
              "settings to determine how attachments are handled.");
    // Two files fit completely, so there is no ellipsis.
    EXPECT_EQ(ComposeMail({"/m/a.swf", "/m/b.swf"}).Subject, "Emailing:a.swf,b.swf");
}

// Only the last extension is dropped, even from a folder name, and a trailing slash is ignored.
// For example "a.b.swf" becomes "a.b.desktop".
TEST(FileRules, ShortcutNamesAndEntries)
{
    EXPECT_EQ(ShortcutFileName("/m/intro.swf"), "intro.desktop");
    EXPECT_EQ(ShortcutFileName("/m/Clips.2004"), "Clips.desktop");
    EXPECT_EQ(ShortcutFileName("/m/Games/"), "Games.desktop");
    EXPECT_EQ(ShortcutFileName("/m/a.b.swf"), "a.b.desktop");

    // The name holds quotes and a dollar sign to check escaping; the two empty arguments and the
    // working folder "/m/" are passed through as shown.
    const QString text = DesktopEntryText("/m/my \"best\" $1.swf", "", "", "/m/");
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nName=my \"best\" $1.swf\n"));
    // Quoted for the Exec rules, then the backslashes escaped once more for the file.
    EXPECT_TRUE(text.contains("\nExec=xdg-open \"/m/my \\\\\"best\\\\\" \\\\$1.swf\"\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nPath=/m/\n"));
}

// ------------------------------------------------------------------ the window

// Records what the dialogs were asked and answers from a script.
class FakeDialogs : public TFileOpDialogs {
public:
    // When false, every delete confirmation is answered No.
    bool confirm = true;
    TOverwriteAnswer answer = TOverwriteAnswer::Replace;
    QStringList errors;
    // Counts how many times the delete confirmation was shown.
    int confirmations = 0;
    bool ConfirmDelete(const QStringList&) override
    {
        ++confirmations;
        return confirm;
    }
    TOverwriteAnswer AskOverwrite(const QString&, const QString&) override { return answer; }
    void ShowError(const QString&, const QString& text) override { errors << text; }
    void BeginProgress(const QString&) override {}
    void UpdateProgress(const TFileOpProgress&) override {}
    // Never cancels, so each operation runs to its end.
    bool CancelRequested() override { return false; }
    void EndProgress() override {}
};

// A file that cannot be opened reads as "<missing>", so a comparison fails with readable text.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first. ASSERT_TRUE in a void function only returns from Write, so the
// test goes on.
void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

class FileCommandsTest : public MainWindowTest {
protected:
    QTemporaryDir root;
    QString home, movies, other;
    // Installed through SetFileOpDialogs in SetUp, before the window is created. TearDown puts
    // oldDialogs back.
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<TFileOpDialogs> oldDialogs;
    // emplace keeps the first value saved for a name, so calling SetEnv twice for one variable
    // still restores the value from before the test.
    std::map<QByteArray, QByteArray> oldEnv;

    void SetEnv(const char* name, const QString& value)
    {
        oldEnv.emplace(name, qgetenv(name));
        qputenv(name, QFile::encodeName(value));
    }
    // Builds root/home with Desktop and Documents, root/Movies with six movies and the folder
    // Clips.2004, and an empty root/Other. It then points HOME and the XDG variables at them
    // before Create, so the window resolves those folders inside the temporary root.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        home = root.path() + "/home";
        movies = root.path() + "/Movies";
        other = root.path() + "/Other";
        QDir().mkpath(home + "/Desktop");
        QDir().mkpath(home + "/Documents");
        QDir().mkpath(other);
        Write(root.path() + "/config/user-dirs.dirs",
              "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
        SetEnv("HOME", home);
        SetEnv("XDG_CONFIG_HOME", root.path() + "/config");
        SetEnv("XDG_DATA_HOME", root.path() + "/data");
        // Each movie holds its own name as its bytes, so Read shows which file ended up where.
        for (const char* n : {"intro", "a", "b", "c", "d", "e"})
            Write(movies + "/" + n + ".swf", n);
        QDir().mkpath(movies + "/Clips.2004");
        oldDialogs = SetFileOpDialogs(dialogs);
        Create();
        List(movies);
    }
    // Restores each variable saved by SetEnv to its earlier value.
    void TearDown() override
    {
        MainWindowTest::TearDown();
        SetFileOpDialogs(oldDialogs);
        for (const auto& [name, value] : oldEnv)
            qputenv(name.constData(), value);
    }
    // Processing events after BrowseTo lets the listing fill in before the test reads it.
    void List(const QString& folder)
    {
        window->BrowseTo(IdListOfPath(folder));
        QApplication::processEvents();
    }
    // Matches either the display name or the full path, which is how "/" is found in the My
    // Computer listing. Returns -1 when nothing matches.
    int Row(const QString& name)
    {
        for (int i = 0; i < window->FListing.ShownCount(); ++i)
            if (window->ShownItem(i)->DisplayName == name || window->ShownItem(i)->Path == name)
                return i;
        return -1;
    }
    QStringList Shown()
    {
        QStringList names;
        for (int i = 0; i < window->FListing.ShownCount(); ++i)
            names << window->ShownItem(i)->DisplayName;
        return names;
    }
    // Clears the selection and then adds each named row. A missing name fails the test and ends
    // Select early.
    void Select(const QStringList& names)
    {
        QItemSelectionModel* s = window->ListView->selectionModel();
        s->clearSelection();
        for (const QString& name : names) {
            const int row = Row(name);
            ASSERT_GE(row, 0) << name.toStdString();
            s->setCurrentIndex(window->FListModel->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // The action must exist and be enabled; a disabled command counts as a failure, not as a
    // silent no-op.
    void Trigger(const char* name)
    {
        QAction* a = A(name);
        ASSERT_TRUE(a && a->isEnabled()) << name;
        a->trigger();
        QApplication::processEvents();
    }
    // Lists hidden entries too, sorted without regard to case, so the comparisons do not depend on
    // the file system's order.
    QStringList Files(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    }
};

TEST_F(FileCommandsTest, CutAndPasteMovesCopyAndPasteCopies)
{
    Select({"a.swf", "b.swf"});
    // The action named Copy1 is the Cut command; Cut only records the paths.
    Trigger("Copy1");   // "Cut"
    EXPECT_EQ(window->FClipboard.FClipboardPaths, (QStringList{movies + "/a.swf", movies + "/b.swf"}));
    EXPECT_TRUE(window->FClipboard.FClipboardIsCut);
    EXPECT_TRUE(QFileInfo::exists(movies + "/a.swf"));   // nothing moves yet

    List(other);
    // Pasting a cut moves the files, and the target folder is listed again afterwards.
    Trigger("Paste1");
    EXPECT_EQ(Files(other), (QStringList{"a.swf", "b.swf"}));
    EXPECT_FALSE(QFileInfo::exists(movies + "/a.swf"));
    EXPECT_EQ(Shown(), (QStringList{"a.swf", "b.swf"}));   // the target listed again
    EXPECT_EQ(window->FClipboard.FClipboardPaths.size(), 2);   // paste keeps the clipboard

    List(movies);
    Select({"intro.swf"});
    Trigger("Copy3");   // "Copy" of the item menu
    EXPECT_FALSE(window->FClipboard.FClipboardIsCut);
    List(other);
    Trigger("Paste3");
    EXPECT_EQ(Read(other + "/intro.swf"), "intro");
    EXPECT_EQ(Read(movies + "/intro.swf"), "intro");
    EXPECT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join('\n').toStdString();
}

// The cut file stays in place, and only one error is shown.
TEST_F(FileCommandsTest, PasteOfACutIntoItsOwnFolderIsRefused)
{
    Select({"intro.swf"});
    Trigger("Cut1");
    Trigger("Paste2");   // the background menu's "&Paste"
    EXPECT_EQ(dialogs->errors,
              QStringList{"Cannot move 'intro.swf': The destination folder is the same as the source folder."});
    EXPECT_EQ(Read(movies + "/intro.swf"), "intro");
}

TEST_F(FileCommandsTest, VolumeRootsAndVirtualFoldersTakeNoPart)
{
    window->BrowseTo(MyComputerIdList());
    QApplication::processEvents();
    ASSERT_GT(window->FListing.ShownCount(), 1);
    // Selects every entry of My Computer, then copies them.
    Trigger("SelectAll1");
    Trigger("Copy2");
    // "/" and the mounted volumes' roots are left out; home is an ordinary folder.
    EXPECT_FALSE(window->FClipboard.FClipboardPaths.contains("/"));
    EXPECT_TRUE(window->FClipboard.FClipboardPaths.contains(QDir::cleanPath(home)))
        << window->FClipboard.FClipboardPaths.join(' ').toStdString();
    for (const QString& p : window->FClipboard.FClipboardPaths)
        EXPECT_FALSE(p.endsWith('/')) << p.toStdString();

    // Nothing that takes part: Cut empties the clipboard, Delete does nothing.
    Select({"/"});
    Trigger("Copy1");
    EXPECT_TRUE(window->FClipboard.IsEmpty());
    Trigger("Delete1");
    EXPECT_EQ(dialogs->confirmations, 0);
}

TEST_F(FileCommandsTest, DeleteGoesToTheTrashAfterTheConfirmation)
{
    Select({"intro.swf"});
    dialogs->confirm = false;
    // ToolButton10 deletes; the first confirmation is answered No and the file stays.
    Trigger("ToolButton10");
    EXPECT_TRUE(QFileInfo::exists(movies + "/intro.swf"));

    dialogs->confirm = true;
    // After the first delete the listing was read again, so the selection has to be made anew.
    Select({"intro.swf"});   // the listing was read again
    Trigger("Delete1");
    EXPECT_EQ(dialogs->confirmations, 2);
    EXPECT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(movies + "/intro.swf"));
    // The trash lives under XDG_DATA_HOME: the file goes to Trash/files and its record to
    // Trash/info.
    EXPECT_EQ(Read(root.path() + "/data/Trash/files/intro.swf"), "intro");
    EXPECT_TRUE(Read(root.path() + "/data/Trash/info/intro.swf.trashinfo").startsWith("[Trash Info]\n"));
    EXPECT_EQ(Row("intro.swf"), -1);
}

class RenameTest : public FileCommandsTest {
protected:
    // Opens the editor with a command and accepts the typed text with Enter.
    void Rename(const char* command, const QString& name, const QString& typed)
    {
        Select({name});
        Trigger(command);
        // FEditing is set as soon as the inline editor opens. FEditIndex is the row being edited.
        ASSERT_TRUE(window->FEditing);
        QAbstractItemView* view = window->CurrentListView();
        auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(window->FListModel->index(window->FEditIndex, 0)));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), name);
        editor->setText(typed);
        // Enter accepts the typed text and runs the rename.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        QApplication::processEvents();
    }
};

TEST_F(RenameTest, RenameOfIntroToClip)
{
    Rename("Rename1", "intro.swf", "clip");
    EXPECT_FALSE(QFileInfo::exists(movies + "/intro.swf"));
    EXPECT_EQ(Read(movies + "/clip.swf"), "intro");
    // FEditIndex still points at the renamed row, and that row's entry carries the new path, name
    // and id list.
    const int row = window->FEditIndex;
    EXPECT_EQ(window->ShownItem(row)->Path, movies + "/clip.swf");
    EXPECT_EQ(window->ShownItem(row)->DisplayName, "clip.swf");
    EXPECT_EQ(window->ShownItem(row)->FullPIDL, IdListOfPath(movies + "/clip.swf"));
    EXPECT_FALSE(window->FEditing);

    // Typed with its extension, the name does not get it twice; a folder takes the whole text.
    Rename("Rename2", "clip.swf", "final.swf");
    EXPECT_EQ(Read(movies + "/final.swf"), "intro");
    // ToolButton11 renames as well; for a folder the dot in "Clips.2004" is not treated as an
    // extension.
    Rename("ToolButton11", "Clips.2004", "Clips 2005");
    EXPECT_TRUE(QFileInfo(movies + "/Clips 2005").isDir()) << Files(movies).join(',').toStdString();
    EXPECT_TRUE(dialogs->errors.isEmpty()) << dialogs->errors.join('\n').toStdString();
}

TEST_F(RenameTest, RefusedRenamesKeepFileAndEntry)
{
    struct Case {
        const char* typed;
        const char* message;
    } cases[] = {
        {"a", "Cannot rename 'intro.swf': An entry named 'a.swf' already exists. Specify a different name."},
        {"x/y", "A name cannot contain the character \"/\"."},
        {"", "You must type a name."},
    };
    for (const Case& c : cases) {
        dialogs->errors.clear();
        // Each case renames intro.swf again. A refused rename must keep both the file and the
        // entry, so later cases still find intro.swf.
        Rename("Rename1", "intro.swf", c.typed);
        EXPECT_EQ(dialogs->errors, QStringList{c.message}) << c.typed;
        EXPECT_EQ(Read(movies + "/intro.swf"), "intro");
        EXPECT_EQ(Read(movies + "/a.swf"), "a");
        ASSERT_GE(Row("intro.swf"), 0);
        EXPECT_EQ(window->ShownItem(Row("intro.swf"))->Path, movies + "/intro.swf");
    }
}

TEST_F(RenameTest, EscapeCancelsAndANewSelectionInThumbnailsEndsTheRename)
{
    Select({"intro.swf"});
    Trigger("Rename1");
    // The editor is found through the row of intro.swf instead of FEditIndex.
    auto* editor = qobject_cast<QLineEdit*>(window->ListView->indexWidget(window->FListModel->index(Row("intro.swf"), 0)));
    ASSERT_NE(editor, nullptr);
    editor->setText("other");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape ends the edit without renaming anything.
    QApplication::sendEvent(editor, &escape);
    QApplication::processEvents();
    EXPECT_FALSE(window->FEditing);
    EXPECT_EQ(Files(movies).filter("other"), QStringList());

    // FViewMode and the applied view are both set to 4. In that view, moving the current index to
    // another row ends the edit on its own.
    window->FViewMode = 4;
    window->ApplyViewMode(4);
    Select({"intro.swf"});
    Trigger("Rename1");
    ASSERT_TRUE(window->FEditing);
    window->ListView->selectionModel()->setCurrentIndex(window->FListModel->index(Row("a.swf"), 0),
                                                        QItemSelectionModel::ClearAndSelect);
    EXPECT_FALSE(window->FEditing);
}

TEST_F(FileCommandsTest, SelectNoneAllInvert)
{
    const int count = window->FListing.ShownCount();
    Select({"a.swf", "b.swf"});
    // N10 inverts the selection, so two selected rows out of count leave count - 2 selected.
    Trigger("N10");   // "Select Invert"
    const auto selected = [this] { return window->ListView->selectionModel()->selectedRows().size(); };
    EXPECT_EQ(selected(), count - 2);
    EXPECT_FALSE(window->ListView->selectionModel()->isRowSelected(Row("a.swf"), {}));
    Trigger("SelectAll1");
    EXPECT_EQ(selected(), count);
    // SelectNoe1 is the action's name as spelled; it clears the selection.
    Trigger("SelectNoe1");
    EXPECT_EQ(selected(), 0);
}

// Runs the folder prompt's test when it opens, then cancels it.
void OnFolderPrompt(std::function<void(TBrowseFolderDialog*)> test)
{
    // A zero timer fires once the event loop runs again, which Trigger's processEvents or the
    // prompt's own modal loop provides. There it finds the open prompt as the active modal widget.
    // A failed ASSERT only leaves the lambda.
    QTimer::singleShot(0, [test] {
        auto* dialog = qobject_cast<TBrowseFolderDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        test(dialog);
        // Rejecting cancels the prompt, so nothing is copied or moved.
        dialog->reject();
    });
}

TEST_F(FileCommandsTest, CopyAndMoveToFolderPromptWithTheirTexts)
{
    QString title, instruction, ok;
    const auto record = [&](TBrowseFolderDialog* d) {
        title = d->windowTitle();
        instruction = d->Instruction->text();
        ok = d->OKButton->text();
    };
    Select({"intro.swf"});
    // Each single-shot timer handles one prompt, so it is armed again before each command.
    OnFolderPrompt(record);
    Trigger("Copyto1");
    EXPECT_EQ(title, "Copy Items");
    EXPECT_EQ(instruction, "Select the place where you want to copy 'intro.swf'. Then click Copy Button.");
    EXPECT_EQ(ok, "Copy");

    Select({"a.swf", "b.swf", "c.swf"});
    OnFolderPrompt(record);
    Trigger("Movieto1");
    EXPECT_EQ(title, "Move Items");
    EXPECT_EQ(instruction, "Select the place where you want to move these 3 items. Then Click Move Button.");
    EXPECT_EQ(ok, "Move");
    // Cancelled: nothing moved.
    EXPECT_EQ(Read(movies + "/a.swf"), "a");
    EXPECT_EQ(Files(other), QStringList());
}

TEST_F(FileCommandsTest, MailRecipientHandsSixMoviesToXdgEmail)
{
    // A recording xdg-email on the PATH.
    const QString bin = root.path() + "/bin";
    // The fake xdg-email prints each argument followed by a "--" line into a .part file and then
    // renames it. The record therefore only appears once it is complete, which is what the wait
    // loop below checks for.
    const QString record = root.path() + "/mail.args";
    Write(bin + "/xdg-email", QStringLiteral("#!/bin/sh\nprintf '%s\\n--\\n' \"$@\" > '%1.part'\nmv '%1.part' '%1'\n")
                                  .arg(record)
                                  .toUtf8());
    // Only the owner may run it, which is enough for the test process.
    QFile::setPermissions(bin + "/xdg-email", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Putting bin first on PATH makes the command find the fake xdg-email first.
    SetEnv("PATH", bin + ":" + qEnvironmentVariable("PATH"));

    Select({"Clips.2004"});
    // A selection that holds only a folder sends no mail, so no record is written before the next
    // command.
    Trigger("Mainrecipient1");   // folders only: nothing
    // Of seven selected entries the folder is dropped and six movies are attached.
    Select({"a.swf", "b.swf", "c.swf", "d.swf", "e.swf", "intro.swf", "Clips.2004"});
    Trigger("ToolButton15");     // "Mail"
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(record) && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);

    // Splitting on the separator gives back the arguments in order, including the multi-line body.
    const QStringList args = QString::fromUtf8(Read(record)).split("\n--\n", Qt::SkipEmptyParts);
    const TMailMessage expected = ComposeMail({movies + "/a.swf", movies + "/b.swf", movies + "/c.swf",
                                               movies + "/d.swf", movies + "/e.swf", movies + "/intro.swf"});
    // Subject and body are passed on as ComposeMail builds them, followed by one --attach for each
    // file.
    QStringList want{"--utf8", "--subject", "Emailing:a.swf,b.swf,c.swf,d.swf...", "--body", expected.Body};
    for (const QString& f : expected.Attachments)
        want << "--attach" << f;
    EXPECT_EQ(args, want);
}

TEST_F(FileCommandsTest, DesktopLinksForAMovieAndAFolder)
{
    Select({"intro.swf", "Clips.2004"});
    // DestopCreateshotcut1 is the action's name as it stands. It makes one link for each selected
    // entry.
    Trigger("DestopCreateshotcut1");
    const QString link = home + "/Desktop/intro.desktop";
    const QString text = QString::fromUtf8(Read(link));
    EXPECT_TRUE(text.contains("\nExec=xdg-open \"" + movies + "/intro.swf\"\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nPath=" + movies + "/\n")) << text.toStdString();
    // The link is also marked executable.
    EXPECT_TRUE(QFileInfo(link).isExecutable());
    const QString folderLink = QString::fromUtf8(Read(home + "/Desktop/Clips.desktop"));
    EXPECT_TRUE(folderLink.contains("\nName=Clips.2004\n")) << folderLink.toStdString();
    EXPECT_TRUE(folderLink.contains("\nExec=xdg-open \"" + movies + "/Clips.2004\"\n"));

    // A second movie of the same name elsewhere replaces the link.
    Write(other + "/intro.swf", "other intro");
    List(other);
    Select({"intro.swf"});
    // The link for the second intro.swf keeps the name intro.desktop and replaces the first link's
    // working folder.
    Trigger("Desktop1");
    EXPECT_TRUE(QString::fromUtf8(Read(link)).contains("\nPath=" + other + "/\n"));
    // Replacing the link adds no third file.
    EXPECT_EQ(Files(home + "/Desktop"), (QStringList{"Clips.desktop", "intro.desktop"}));
}

TEST_F(FileCommandsTest, MyDocumentsGetsACopy)
{
    Select({"intro.swf", "Clips.2004"});
    Trigger("MyDocuments1");
    EXPECT_EQ(Read(home + "/Documents/intro.swf"), "intro");
    EXPECT_TRUE(QFileInfo(home + "/Documents/Clips.2004").isDir());
    // Sending to Documents copies the entries and leaves the originals in place.
    EXPECT_EQ(Read(movies + "/intro.swf"), "intro");
}

TEST_F(FileCommandsTest, OpenWithFlashPlayerOnlyForMovies)
{
    QList<QUrl> opened;
    // Every URL handed to the shell is recorded; the old opener is put back before the assertions.
    const TShellOpener old = SetShellOpener([&](const QUrl& url) { opened << url; });
    Select({"Clips.2004"});
    Trigger("ViewwithFlashPlayer1");
    Select({"intro.swf"});
    Trigger("ViewwithFlashPlayer1");
    SetShellOpener(old);
    // Only the movie was opened; the folder selection did nothing.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(movies + "/intro.swf")});
}

}  // namespace
