// The Options dialog offscreen: loading, the Apply button, enabling rules, the days box, the
// folder pickers and the maintenance buttons, over real database files.
#include "browser/Databases.h"
#include "browser/options/OptionDlg.h"
#include "browser/options/Settings.h"
#include "platform/vcl/ErrorReport.h"
#include "platform/vcl/FormScale.h"
#include "text_fits.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Every field gets a value unlike a blank record, so each control has something distinct to show
// and each saved field can be told apart. The password holds a double quote to check that such
// text survives a round trip. ImageFormat 1 is the value the tests expect to check RadioButton2,
// and KeepDays 30 is the number the days box falls back to when typed text is refused.
TSettings Sample()
{
    TSettings s{};
    s.DownloadPath = "/home/ann/Download/";
    s.UserName = "ann";
    s.Password = "se\"cret";
    s.ProxyServer = "proxy.example.net";
    s.ProxyPort = "3128";
    s.EnableProxy = false;
    s.BypassLocal = true;
    s.CapturePath = "/home/ann/Capture/";
    s.ImageFormat = 1;
    s.CompressRatio = 80;
    s.KeepDays = 30;
    return s;
}

// Each test gets its own temporary directory holding both database files, an error sink that
// collects reported texts, and a dialog built over those databases. The global Settings is reset
// to Sample, so no test sees values another test applied.
class OptionsTest : public testing::Test {
protected:
    // The order matters. The directory must exist before its paths are used, Settings must hold
    // the sample before Open because the dialog reads them when it is built, and the sink is
    // installed first so reports made while the dialog is constructed are caught. OpenDatabases
    // signals success with an empty text.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Settings = Sample();
        ASSERT_TRUE(db.OpenDatabases(dir.filePath("Database/Thumb.mdb"), dir.filePath("Database/mv160.mdb")).isEmpty());
        previousSink = SetErrorSink([this](const QString& text) { reported << text; });
        Open();
    }
    // Putting the earlier sink back keeps the lambda that captures this fixture from being called
    // after the fixture is gone.
    void TearDown() override { SetErrorSink(previousSink); }

    // Tests call this again to build a fresh dialog from whatever Settings hold now; assigning the
    // unique pointer destroys the previous dialog. The folder prompt is replaced so no real dialog
    // opens. Each call records the caption, the instruction, whether an edit box was asked for and
    // the OK text, then returns pickedFolder, where an empty text plays the part of a cancelled
    // prompt.
    void Open()
    {
        dlg = std::make_unique<TOptionDialog>(nullptr, db);
        dlg->FolderPrompt = [this](QWidget*, const QString& caption, const QString& instruction, bool editBox, const QString& okText) {
            prompts << QStringList{caption, instruction, editBox ? "edit" : "no edit", okText};
            return pickedFolder;
        };
    }

    // A missing child is a non-fatal failure that names the object, so the test reports which
    // widget was not found.
    template <typename T>
    T* Find(const char* name)
    {
        T* w = dlg->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // WEB_TABLE lives in the database on the second connection and every other table here on the
    // first. The count is aliased N so it can be fetched by name.
    int Count(const QString& table)
    {
        TADOQuery q(table == "WEB_TABLE" ? db.ADOConnection2 : db.ADOConnection1);
        q.SQL.Add("SELECT count(*) AS N FROM " + table);
        q.Open();
        return q.FieldByName("N").AsInteger();
    }

    QTemporaryDir dir;
    TLibraryDatabases db;
    std::unique_ptr<TOptionDialog> dlg;
    QString pickedFolder;
    // Holds one entry per folder prompt, each with the four values Open records, in call order.
    QList<QStringList> prompts;
    QStringList reported;
    TErrorSink previousSink;
};

// Points 0 leaves the font as it is; 12 and 16 make a TAppFontSize that lives only for that
// iteration. The dialog is rebuilt after the font is set so its layout uses that size. Events are
// processed after each page switch so geometry has settled before the captions on all three pages
// are measured.
TEST_F(OptionsTest, EveryCaptionShowsWholeAtTheDefaultAndALargerFont)
{
    for (int points : {0, 12, 16}) {
        SCOPED_TRACE(points);
        std::unique_ptr<TAppFontSize> font;
        if (points)
            font = std::make_unique<TAppFontSize>(points);
        Open();
        dlg->show();
        for (int page = 0; page < 3; ++page) {
            dlg->PageControl1->setCurrentIndex(page);
            QApplication::processEvents();
            const QStringList faults = TextsThatDoNotFit(dlg.get());
            EXPECT_TRUE(faults.isEmpty()) << "page " << page << ": " << faults.join("; ").toStdString();
        }
        dlg->hide();
    }
}

TEST_F(OptionsTest, OpensWithTheSettingsAndApplyDisabled)
{
    EXPECT_EQ(dlg->windowTitle(), "Options");
    // The design's sizes, scaled to the dialog's font.
    const TDesignScale scale(dlg.get());
    // Sizes and rectangles are given in design units and converted by TDesignScale, so these
    // checks hold at whatever font the dialog was built with.
    EXPECT_EQ(dlg->size(), scale.Size({429, 463}));
    EXPECT_FALSE(Find<QPushButton>("Button3")->isEnabled());
    EXPECT_EQ(Find<QTabWidget>("PageControl1")->currentWidget(), Find<QWidget>("Database"));
    EXPECT_EQ(Find<QTabWidget>("PageControl1")->tabText(2), "   Database Mantainment   ");
    EXPECT_EQ(Find<QPushButton>("Button3")->geometry(), scale.Rect({345, 435, 75, 23}));
    EXPECT_EQ(Find<QLineEdit>("Edit1")->geometry(), scale.Rect({68, 61, 269, 21}));

    // Edit9 and Edit10 show the database file paths passed to OpenDatabases in SetUp, not anything
    // taken from Settings.
    const struct {
        const char* edit;
        QString expected;
    } texts[] = {
        {"Edit1", "/home/ann/Download/"}, {"Edit2", "ann"}, {"Edit3", "se\"cret"}, {"Edit4", "proxy.example.net"},
        {"Edit5", "3128"}, {"Edit8", "/home/ann/Capture/"}, {"Edit9", dir.filePath("Database/Thumb.mdb")},
        {"Edit10", dir.filePath("Database/mv160.mdb")}, {"Edit11", "30"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(Find<QLineEdit>(t.edit)->text(), t.expected) << t.edit;
    EXPECT_TRUE(Find<QLineEdit>("Edit9")->isReadOnly());
    EXPECT_EQ(Find<QLineEdit>("Edit3")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QLineEdit>("Edit2")->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(Find<QRadioButton>("RadioButton2")->isChecked());
    EXPECT_EQ(Find<QSlider>("TrackBar1")->value(), 80);
    EXPECT_EQ(Find<QSpinBox>("UpDown1")->value(), 30);

    // Controls without text of their own carry an accessible name.
    for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit8", "Edit9", "Edit10", "Edit11", "TrackBar1",
                             "UpDown1", "Button4", "Button5", "PageControl1", "Database", "TabSheet1", "TabSheet2"})
        EXPECT_FALSE(Find<QWidget>(name)->accessibleName().isEmpty()) << name;
}

// Each change runs on a newly opened dialog, since Apply disables itself. Apply also writes the
// global Settings, so later entries start from values applied earlier. CheckBox2 is disabled while
// the proxy is off, and a click on a disabled button does nothing, so it must come after
// CheckBox1, whose applied click turns the proxy on. RadioButton1 changes something only because
// the sample starts on the other format.
TEST_F(OptionsTest, EveryChangeEnablesApply)
{
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"Edit1", [&] { dlg->Edit1->setText("x"); }},
        {"Edit5", [&] { dlg->Edit5->setText("8080"); }},
        {"Edit8", [&] { dlg->Edit8->setText("y"); }},
        {"Edit11", [&] { dlg->Edit11->setText("12"); }},
        {"UpDown1 step", [&] { dlg->UpDown1->stepUp(); }},
        {"TrackBar1", [&] { dlg->TrackBar1->setValue(60); }},
        {"CheckBox1", [&] { dlg->CheckBox1->click(); }},
        {"CheckBox2", [&] { dlg->CheckBox2->click(); }},
        {"RadioButton1", [&] { dlg->RadioButton1->click(); }},
    };
    for (const auto& [what, change] : changes) {
        Open();
        ASSERT_FALSE(dlg->Button3->isEnabled()) << what;
        change();
        EXPECT_TRUE(dlg->Button3->isEnabled()) << what;
        dlg->Button3->click();
        EXPECT_FALSE(dlg->Button3->isEnabled()) << what << ": Apply disables itself";
    }
}

// Values applied before Cancel stay in Settings, edits made after Apply are dropped, and Cancel
// leaves the dialog Rejected. OK then both accepts and stores.
TEST_F(OptionsTest, ApplyThenCancelKeepsTheAppliedValues)
{
    dlg->Edit1->setText("/srv/movies/");
    dlg->TrackBar1->setValue(95);
    dlg->Button3->click();
    dlg->Edit1->setText("/not/applied/");
    dlg->Edit2->setText("bob");
    dlg->Button2->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(Settings.DownloadPath, "/srv/movies/");
    EXPECT_EQ(Settings.CompressRatio, 95);
    EXPECT_EQ(Settings.UserName, "ann");

    Open();   // a new opening starts from what is in effect
    EXPECT_EQ(dlg->Edit1->text(), "/srv/movies/");
    dlg->Edit2->setText("carol");
    dlg->Button1->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(Settings.UserName, "carol");
}

// The sample has the proxy off, so the server, the port, the bypass box and their labels open
// disabled, yet OK still writes their values back unchanged. Two clicks on CheckBox1 show that the
// enabling follows the box both ways.
TEST_F(OptionsTest, ProxyFieldsAreDisabledButKeptWhenTheProxyIsOff)
{
    for (const char* name : {"CheckBox2", "Edit4", "Edit5"})
        EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
    EXPECT_FALSE(dlg->LabelPort->isEnabled());
    EXPECT_FALSE(dlg->LabelProxy->isEnabled());
    EXPECT_EQ(dlg->LabelPort->text(), "Port:");
    EXPECT_EQ(dlg->LabelProxy->text(), "Proxy server");
    dlg->Button1->click();
    EXPECT_EQ(Settings.ProxyServer, "proxy.example.net");
    EXPECT_EQ(Settings.ProxyPort, "3128");
    EXPECT_TRUE(Settings.BypassLocal);
    EXPECT_FALSE(Settings.EnableProxy);

    Open();
    dlg->CheckBox1->click();
    for (QWidget* w : std::initializer_list<QWidget*>{dlg->CheckBox2, dlg->Edit4, dlg->Edit5, dlg->LabelPort, dlg->LabelProxy})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    dlg->CheckBox1->click();
    EXPECT_FALSE(dlg->Edit4->isEnabled());
}

// Format 0 checks the bitmap button and disables the compression group, 1 checks the JPEG button,
// and 7 checks neither but leaves compression enabled. Setting the buttons while opening must not
// enable Apply, and OK must not overwrite a format that no button stands for. The last part starts
// from JPEG, and clicking bitmap stores 0.
TEST_F(OptionsTest, ImageFormatDrivesTheCompressionGroup)
{
    const struct {
        int format;
        bool bitmap, jpeg, compressionEnabled;
    } cases[] = {{0, true, false, false}, {1, false, true, true}, {7, false, false, true}};
    for (const auto& c : cases) {
        Settings.ImageFormat = c.format;
        Open();
        EXPECT_EQ(dlg->RadioButton1->isChecked(), c.bitmap) << c.format;
        EXPECT_EQ(dlg->RadioButton2->isChecked(), c.jpeg) << c.format;
        for (QWidget* w : std::initializer_list<QWidget*>{dlg->GroupBox8, dlg->TrackBar1, dlg->LabelSmallest, dlg->LabelMiddle, dlg->LabelBest})
            EXPECT_EQ(w->isEnabled(), c.compressionEnabled) << c.format << " " << w->objectName().toStdString();
        EXPECT_FALSE(dlg->Button3->isEnabled());
        dlg->Button1->click();
        EXPECT_EQ(Settings.ImageFormat, c.format) << "an unknown format stays as it was";
    }
    Settings.ImageFormat = 1;
    Open();
    dlg->RadioButton1->click();
    EXPECT_FALSE(dlg->TrackBar1->isEnabled());
    dlg->Button1->click();
    EXPECT_EQ(Settings.ImageFormat, 0);
}

// KeepDays is reset before each case because Apply writes it. Per these cases only 1 to 100 are
// taken: 45, 100 and 1 are stored, while letters, 0, 150 and an empty box leave 30, and the box is
// rewritten to show 30.
TEST_F(OptionsTest, DaysBoxKeepsItsLastValidNumber)
{
    const struct {
        const char* typed;
        int stored;
    } cases[] = {{"45", 45}, {"abc", 30}, {"150", 30}, {"0", 30}, {"", 30}, {"100", 100}, {"1", 1}};
    for (const auto& c : cases) {
        Settings.KeepDays = 30;
        Open();
        dlg->Edit11->setText(QString::fromLatin1(c.typed));
        dlg->Button3->click();
        EXPECT_EQ(Settings.KeepDays, c.stored) << c.typed;
        EXPECT_EQ(dlg->Edit11->text(), QString::number(c.stored)) << "the box shows what was stored";
    }
    // Letters typed at the keyboard never reach the box.
    Open();
    // Selecting all makes the first accepted key replace the text, so after x is filtered out and
    // 7 is typed the box holds 7 alone.
    dlg->Edit11->selectAll();
    for (const char* key : {"x", "7"}) {
        QKeyEvent press(QEvent::KeyPress, key[0] == 'x' ? Qt::Key_X : Qt::Key_7, Qt::NoModifier, QString::fromLatin1(key));
        QApplication::sendEvent(dlg->Edit11, &press);
    }
    dlg->Button1->click();
    EXPECT_EQ(Settings.KeepDays, 7);
}

// Button4 picks into Edit1 and Button5 into Edit8. A missing trailing slash is added, runs of
// slashes collapse to one, the root stays a single slash, and an empty answer leaves the box
// unchanged. A pick into Edit8 also enables Apply.
TEST_F(OptionsTest, PickedFoldersEndInOneSlash)
{
    const struct {
        QString picked;
        QString shown;
    } cases[] = {
        {"/home/ann/Movies", "/home/ann/Movies/"}, {"/home/ann/Movies/", "/home/ann/Movies/"},
        {"/srv//flash//", "/srv/flash/"},          {"/", "/"},
        {"", "/home/ann/Download/"},   // cancelled: the box keeps its text
    };
    for (const auto& c : cases) {
        Open();
        pickedFolder = c.picked;
        dlg->Button4->click();
        EXPECT_EQ(dlg->Edit1->text(), c.shown) << c.picked.toStdString();
    }
    Open();
    pickedFolder = "/media/usb";
    dlg->Button5->click();
    EXPECT_EQ(dlg->Edit8->text(), "/media/usb/");
    EXPECT_TRUE(dlg->Button3->isEnabled());
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts.last(), QStringList({"Browse for folder", "Choose directory to browse", "edit", "OK"}));
}

// One web row goes in through the second connection, and one image row plus a file row that refers
// to it go in through the first, so the table-clearing buttons have something to remove.
TEST_F(OptionsTest, MaintenanceButtonsActAtOnce)
{
    {
        TADOQuery q(db.ADOConnection2);
        q.SQL.Add("INSERT INTO WEB_TABLE (URL, TITLE, DATE, FLASH_PATH) VALUES ('http://a/', 't', '2026-12-11', '/dl/')");
        q.ExecSQL();
        TADOQuery t(db.ADOConnection1);
        t.SQL.Add("INSERT INTO IMAGE_TABLE (IMAGE) VALUES (x'FFD8')");
        t.ExecSQL();
        t.SQL.Clear();
        t.SQL.Add("INSERT INTO FILE_TABLE (PATH, NAME, MODI_TIME, IMAGE_ID) VALUES ('/m/', '/m/a.swf', 1, 1)");
        t.ExecSQL();
    }
    dlg->Button8->click();   // compact the library database: rows stay, connection open
    // Button6 is pressed as well, and afterwards both connections must still be open with every
    // row present.
    dlg->Button6->click();
    EXPECT_TRUE(db.ADOConnection1.Connected());
    EXPECT_TRUE(db.ADOConnection2.Connected());
    EXPECT_EQ(Count("WEB_TABLE"), 1);
    EXPECT_EQ(Count("FILE_TABLE"), 1);

    // Button9 empties the web table only; Button7 then empties both the file and image tables of
    // the other database.
    dlg->Button9->click();
    EXPECT_EQ(Count("WEB_TABLE"), 0);
    EXPECT_EQ(Count("FILE_TABLE"), 1);
    dlg->Button7->click();
    EXPECT_EQ(Count("FILE_TABLE"), 0);
    EXPECT_EQ(Count("IMAGE_TABLE"), 0);
    // Cancel closes the dialog; no step of the test may have sent text to the error sink.
    dlg->Button2->click();
    EXPECT_TRUE(reported.isEmpty()) << reported.join("; ").toStdString();
}

TEST_F(OptionsTest, AnEngineErrorIsReportedAndTheDialogGoesOn)
{
    // Closing the second connection makes the web-table button fail inside the database engine.
    // Exactly one report must name that database file, and the dialog must still accept and store
    // an edit afterwards.
    db.ADOConnection2.Close();
    dlg->Button9->click();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains("mv160.mdb")) << reported[0].toStdString();
    dlg->Edit2->setText("dave");
    dlg->Button1->click();
    EXPECT_EQ(Settings.UserName, "dave");
}

} // namespace
