// The print form and the print commands: FitToPage's rectangle, the page a PDF printer gets,
// the prompt without a printer, and forms whose movie never becomes ready.
#include "common/PrnFrm.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/vcl/ErrorReport.h"
#include "tests/player/FrameMovie.h"
#include "tests/support/Corpus.h"
#include "tests/support/TempDir.h"

#include <QAbstractButton>
#include <QFile>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using frametest::WaitUntil;

namespace {

// The growth exactly as written down: one device pixel at a time.
QRect FitToPageByLoop(int w, int h, int W, int H)
{
    // Reference version of FitToPage. It grows the width i from w one pixel at a time while i
    // stays within W and the truncated height i * r stays within H, then centres the result with
    // truncation. For 279 by 214 on 4800 by 6600, r is about 0.767, so growth stops at i = 4800
    // with c = trunc(3681.7) = 3681, and top = trunc(2919 / 2.0) = 1459, which is the first row of
    // the table. A w of 0 would make r infinite, so the callers here start w at 1.
    const double r = double(h) / double(w);
    int i = w;
    // The loop only grows, never shrinks: a bitmap already wider than W or taller than H keeps its
    // own size and gets a negative left or top.
    while (i + 1 <= W && std::trunc((i + 1) * r) <= H)
        ++i;
    const int c = int(std::trunc(i * r));
    // std::trunc rounds toward zero, so a margin of -300 / 2.0 stays -150 and a margin of -0.5
    // would become 0, not -1.
    const int left = int(std::trunc((W - i) / 2.0));
    const int top = int(std::trunc((H - c) / 2.0));
    return QRect(left, top, i, c);
}

// One row of the parameterised table: the description printed on failure, the bitmap's width and
// height, the page's width and height, and the rectangle FitToPage must return.
struct FitCase {
    const char* what;
    int w, h, W, H;
    QRect expected;
};

class FitToPageTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitToPageTest, GivesTheRectangleOfTheRule)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(FitToPage(c.w, c.h, c.W, c.H), c.expected) << c.what;
}

// Worked rows: 100 by 400 on 1000 by 1000 has r = 4 and stops at i = 250, because 251 * 4 = 1004
// exceeds 1000, so left = (1000 - 250) / 2 = 375. 300 by 900 on 1000 by 600 cannot grow at all, so
// top = trunc(-300 / 2.0) = -150. A zero width or height must give an empty QRect.
INSTANTIATE_TEST_SUITE_P(Pages, FitToPageTest, testing::Values(
    FitCase{"browser form on a portrait page", 279, 214, 4800, 6600, QRect(0, 1459, 4800, 3681)},
    FitCase{"taller than the page: stops at the page height", 100, 400, 1000, 1000, QRect(375, 0, 250, 1000)},
    FitCase{"wider than the page: own size, cropped both sides", 5000, 100, 4800, 6600, QRect(-100, 3250, 5000, 100)},
    FitCase{"already fills the page", 640, 480, 640, 480, QRect(0, 0, 640, 480)},
    FitCase{"taller than the page from the start: never shrinks", 300, 900, 1000, 600, QRect(350, -150, 300, 900)},
    FitCase{"empty bitmap", 0, 214, 4800, 6600, QRect()},
    FitCase{"bitmap without height", 279, 0, 4800, 6600, QRect()}));

TEST(FitToPage, MatchesTheOnePixelGrowthOverManySizes)
{
    // Portrait, landscape, square and very thin pages. w takes 31 values and h takes 25, so 4650
    // pairs are compared in all, and ASSERT_EQ stops at the first pair that differs.
    const int pages[][2] = {{4800, 6600}, {6600, 4800}, {1000, 1000}, {997, 13}, {13, 997}, {4958, 7017}};
    for (const auto& page : pages)
        for (int w = 1; w <= 700; w += 23)
            for (int h = 1; h <= 700; h += 29)
                ASSERT_EQ(FitToPage(w, h, page[0], page[1]), FitToPageByLoop(w, h, page[0], page[1]))
                    << w << "x" << h << " on " << page[0] << "x" << page[1];
}

// Printer services whose answers each test picks; counts what was asked.
struct FakePrinters : TPrinterServices {
    // Each flag picks one answer: whether a printer exists, whether the print or set-up dialog is
    // confirmed, whether that dialog throws, and whether the printer settings tool can start.
    bool hasPrinter = true;
    bool confirm = true;
    bool dialogFails = false;
    bool toolInstalled = true;
    // The counters start at zero. The tests reset them by assigning a fresh FakePrinters{} before
    // each case.
    int printDialogs = 0, setupDialogs = 0, toolsStarted = 0, pdfOffers = 0;
    QString pdfFile;           // the save dialog's answer; empty: cancelled
    QString pdfSuggested;

    bool HasPrinter() const override { return hasPrinter; }
    bool ExecPrintDialog(QPrinter&, QWidget*) override
    {
        ++printDialogs;
        // The tests expect the print command to answer this exception with the no-printer prompt
        // rather than let it escape.
        if (dialogFails)
            throw std::runtime_error("dialog failed");
        return confirm;
    }
    bool ExecPageSetupDialog(QPrinter&, QWidget*) override
    {
        ++setupDialogs;
        if (dialogFails)
            throw std::runtime_error("dialog failed");
        return confirm;
    }
    QString ChoosePdfFile(QWidget*, const QString& suggested) override
    {
        ++pdfOffers;
        // Kept so that a test can check which file name was proposed.
        pdfSuggested = suggested;
        return pdfFile;
    }
    bool StartPrinterSettings() override
    {
        // A missing tool is reported by returning false and is not counted in toolsStarted.
        if (!toolInstalled)
            return false;
        ++toolsStarted;
        return true;
    }
};

// Answers the next message box with `button` and records what it showed.
struct PromptAnswer {
    QMessageBox::StandardButton button;
    int shown = 0;
    QString text{}, caption{};
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons{};

    // A modal message box runs its own event loop, so this timer, armed before the command that
    // shows the box, still fires every 10 ms while the box waits. The lambda holds this, so the
    // PromptAnswer must stay alive until a box has been answered. The timer goes away only after
    // it has answered a box.
    void Arm()
    {
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [this, poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            ++shown;
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            buttons = box->standardButtons();
            // button must be one of the box's standard buttons, because QMessageBox::button
            // returns null for any other.
            box->button(button)->click();
            // deleteLater is used rather than delete because the timer is still inside its own
            // timeout signal.
            poll->deleteLater();
        });
        poll->start();
    }
};

// Each test gets a fresh temporary directory, a movie file, the fake printer services, an error
// collector and a Printer() bound to a PDF file.
class PrintTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetPrinterServices(&printers);
        // Messages reported during a test are collected in errors so they can be checked
        // afterwards. TearDown puts back the previous sink.
        oldSink = SetErrorSink([this](const QString& text) { errors << text; });
        movie = dir / "frames.swf";
        // The movie is 279 by 214 with 5 frames and a coloured rectangle at (90, 70), 100 by 74.
        // The page tests below rely on these numbers.
        frametest::WriteMovie(movie, 279, 214, 5, QRect(90, 70, 100, 74));
        Printer().setOutputFormat(QPrinter::PdfFormat);
        // Printer() output goes to page.pdf in the temporary directory. Full page means positions
        // on the page are measured from the paper's edge.
        Printer().setOutputFileName(QString::fromStdString((dir / "page.pdf").string()));
        Printer().setFullPage(true);
    }
    void TearDown() override
    {
        SetPrinterServices(nullptr);
        SetErrorSink(oldSink);
        // LoadTimeoutMs is static and one test lowers it to 100, so it is set back here for the
        // tests that follow.
        TPrnForm::LoadTimeoutMs = 60000;
    }

    // The source control showing `frame`, stopped.
    void LoadControl(int frame)
    {
        control.setMovie(QString::fromStdString(movie.string()));
        // Waits until ReadyState reports 4 before moving to the frame. ASSERT_TRUE inside this
        // void helper ends only the helper, not the test.
        ASSERT_TRUE(WaitUntil([this] { return control.ReadyState() == 4; }));
        control.GotoFrame(frame);
        control.Stop();
    }

    // Forms are created as children of owner, so this count drops to zero once every form has
    // deleted itself.
    int PrintForms() const { return owner.findChildren<TPrnForm*>().size(); }

    // Members are destroyed in reverse order, so control and owner go before dir, and the
    // temporary files outlive the control that shows them.
    swftest::TempDir dir;
    std::filesystem::path movie;
    FakePrinters printers;
    TErrorSink oldSink;
    QStringList errors;
    QWidget owner;
    TShockwaveFlash control;
};

TEST_F(PrintTest, PdfPageHoldsTheShownFrameScaledToThePageWidth)
{
    LoadControl(3);
    PrintMovieFrame(&owner, control);
    EXPECT_EQ(printers.printDialogs, 1);
    EXPECT_TRUE(control.Playing()) << "the movie plays on after the command";
    ASSERT_TRUE(WaitUntil([this] { return PrintForms() == 0; })) << "the form frees itself";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    if (!swftest::HaveProgram("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    const std::string pdf = (dir / "page.pdf").string();
    const std::string png = (dir / "page").string();
    // pdftoppm renders the page at 40 dpi, and -singlefile drops the page-number suffix, so the
    // output is page.png.
    ASSERT_TRUE(swftest::RunCommand("pdftoppm -r 40 -png -singlefile " + swftest::ShellQuote(pdf) + " "
                                    + swftest::ShellQuote(png)));
    QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());

    // The 279 by 214 picture fills the page's width and is centred vertically.
    const auto isBlue = [&](int x, int y) {
        const QColor c = page.pixelColor(x, y);
        return c.blue() > 200 && c.red() < 60 && c.green() < 60;
    };
    // The rectangle begins at x = 90 of 279, about 32 % of the width. A column at one eighth of
    // the page therefore crosses only background, and its blue run spans the picture's whole
    // height.
    const int cx = page.width() / 8;   // left of the frame's rectangle, on the background
    int top = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        if (isBlue(cx, y)) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0) << "no picture on the page";
    const int shownHeight = bottom - top + 1;
    // The picture is scaled to the page width, so its height is width * 214 / 279. The 2-pixel
    // tolerance covers rounding at 40 dpi.
    const double expectedHeight = page.width() * 214.0 / 279.0;
    EXPECT_NEAR(shownHeight, expectedHeight, 2.0);
    EXPECT_NEAR(top, (page.height() - expectedHeight) / 2.0, 2.0);
    const int midY = (top + bottom) / 2;
    // (top + midY) / 2 lies about a quarter of the way down the picture, near y = 53 of 214, which
    // is above the rectangle's top at 70, so both edge pixels should be background.
    EXPECT_TRUE(isBlue(0, (top + midY) / 2) && isBlue(page.width() - 1, (top + midY) / 2))
        << "the picture spans the whole width";

    // The middle of the page shows frame 3's rectangle.
    const QColor centre = page.pixelColor(page.width() / 2, midY);
    // The page centre maps to about (139, 107) in the movie, inside the rectangle spanning x 90 to
    // 190 and y 70 to 144. Each channel may differ from the frame's colour by up to 40.
    const QColor expected = QColor(frametest::FrameColour(3));
    EXPECT_NEAR(centre.red(), expected.red(), 40);
    EXPECT_NEAR(centre.green(), expected.green(), 40);
    EXPECT_NEAR(centre.blue(), expected.blue(), 40);
}

TEST_F(PrintTest, CommandPathsThatPrintNothing)
{
    // Each case gives whether a movie is loaded, the printer answers, and the expected number of
    // print dialogs and of prompts.
    struct Case {
        const char* what;
        bool loaded, hasPrinter, confirm, dialogFails;
        int dialogs, prompts;
    };
    const Case cases[] = {
        {"cancelled dialog", true, true, false, false, 1, 0},
        {"no printer installed: the prompt, no dialog", true, false, true, false, 0, 1},
        {"dialog that fails: the prompt", true, true, true, true, 1, 1},
        {"no movie loaded: nothing at all", false, true, true, false, 0, 0},
    };
    LoadControl(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh FakePrinters resets every counter, so each case's counts start at zero.
        printers = FakePrinters{};
        printers.hasPrinter = c.hasPrinter;
        printers.confirm = c.confirm;
        printers.dialogFails = c.dialogFails;
        // The not-loaded case comes last, since it replaces the movie for any case after it.
        // Loaded cases stop the movie first, so the later Playing check shows that the command
        // restarted it.
        if (!c.loaded)
            control.setMovie(MoviePlaceholder);
        else
            control.Stop();
        // The answer is armed only when a prompt is expected, since the poll stops only after it
        // has answered a box. No is clicked, so the settings tool is never started.
        PromptAnswer answer{QMessageBox::No};
        if (c.prompts)
            answer.Arm();
        PrintMovieFrame(&owner, control);
        EXPECT_EQ(printers.printDialogs, c.dialogs);
        EXPECT_EQ(answer.shown, c.prompts);
        EXPECT_EQ(PrintForms(), 0);
        if (c.loaded) {
            EXPECT_TRUE(WaitUntil([this] { return control.Playing(); }, 2000)) << "plays on afterwards";
        }
    }
    EXPECT_EQ(printers.toolsStarted, 0) << "\"No\" starts nothing";
}

TEST_F(PrintTest, NoPrinterPromptYesStartsThePrinterSettings)
{
    struct Case {
        const char* what;
        bool installed;
        int started;
    };
    for (const Case& c : {Case{"settings tool installed", true, 1}, Case{"none installed", false, 0}}) {
        SCOPED_TRACE(c.what);
        printers = FakePrinters{};
        printers.hasPrinter = false;
        printers.toolInstalled = c.installed;
        PromptAnswer answer{QMessageBox::Yes};
        answer.Arm();
        // With hasPrinter false, PrintSetup must show the prompt instead of the set-up dialog. Yes
        // then starts the settings tool when one is installed.
        PrintSetup(&owner);   // Page Setup without a printer
        ASSERT_EQ(answer.shown, 1);
        EXPECT_EQ(answer.text, QStringLiteral(
            "Before you can perform printer-related tasks such as page setup or printing a flash movie,"
            " you need to install a printer. Do you want to install a printer now?"));
        EXPECT_TRUE(answer.caption.isEmpty());
        EXPECT_EQ(answer.icon, QMessageBox::Information);
        EXPECT_EQ(answer.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(printers.setupDialogs, 0);
        EXPECT_EQ(printers.toolsStarted, c.started);
    }
    // With the default fakes a printer exists and the dialog is confirmed.
    printers = FakePrinters{};
    PrintSetup(&owner);
    EXPECT_EQ(printers.setupDialogs, 1) << "with a printer, the set-up dialog itself";
}

TEST_F(PrintTest, WithoutPrinterOrSettingsToolYesPrintsToAPdfFile)
{
    LoadControl(2);
    struct Case {
        const char* what;
        bool toolInstalled;
        const char* pdfName;   // the save dialog's answer
        int offers;
        bool printed;
    };
    const Case cases[] = {
        {"no tool: the PDF file is offered and written", false, "frame.pdf", 1, true},
        {"no tool, save dialog cancelled: nothing", false, "", 1, false},
        {"a tool is installed: it starts, no PDF", true, "frame.pdf", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed first so that the file's existence after the case shows only this case's result.
        std::filesystem::remove(dir / "frame.pdf");
        printers = FakePrinters{};
        printers.hasPrinter = false;
        printers.toolInstalled = c.toolInstalled;
        // An empty name leaves pdfFile empty, which the fake returns as a cancelled save dialog.
        if (*c.pdfName)
            printers.pdfFile = QString::fromStdString((dir / c.pdfName).string());
        PromptAnswer answer{QMessageBox::Yes};
        answer.Arm();
        control.Stop();
        TPrnForm* form = PrintMovieFrame(&owner, control);
        EXPECT_EQ(answer.shown, 1);
        EXPECT_EQ(printers.pdfOffers, c.offers);
        EXPECT_EQ(form != nullptr, c.printed);
        if (c.offers) {
            // The proposed name is taken from the movie, frames.swf, with a .pdf extension.
            EXPECT_TRUE(printers.pdfSuggested.endsWith("/frames.pdf")) << printers.pdfSuggested.toStdString();
        }
        bool finished = false;
        if (form) {
            EXPECT_EQ(form->PrinterUsed().outputFileName(), printers.pdfFile);
            // finished is captured by reference. The wait below lets the form free itself while
            // finished is still in scope. When no form is made, finished stays false, which
            // matches a case that prints nothing.
            QObject::connect(form, &TPrnForm::Finished, [&](bool printed) { finished = printed; });
        }
        ASSERT_TRUE(WaitUntil([this] { return PrintForms() == 0; }));
        EXPECT_EQ(finished, c.printed);
        QFile pdf(QString::fromStdString((dir / "frame.pdf").string()));
        EXPECT_EQ(pdf.exists(), c.printed);
        if (c.printed) {
            ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
            // A written PDF begins with the five bytes %PDF-.
            EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));
        }
        EXPECT_TRUE(WaitUntil([this] { return control.Playing(); }, 2000)) << "plays on afterwards";
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PrintTest, FormWhoseMovieNeverBecomesReadyIsFreed)
{
    // Lowered so that both forms give up well within the 5-second waits below. TearDown restores
    // it.
    TPrnForm::LoadTimeoutMs = 100;
    // A QPointer becomes null when its form is deleted, which is how the waits see each form free
    // itself.
    QPointer<TPrnForm> waiting = new TPrnForm(&owner, Printer());   // never given a movie
    QPointer<TPrnForm> broken = new TPrnForm(&owner, Printer());
    const auto damaged = dir / "damaged.swf";
    swftest::WriteFileBytes(damaged, {'F', 'W', 'S', 6, 200, 0, 0, 0, 0x78});
    broken->Flash1->setMovie(QString::fromStdString(damaged.string()));

    EXPECT_TRUE(WaitUntil([&] { return broken.isNull(); }, 5000)) << "a movie that fails to load";
    EXPECT_TRUE(WaitUntil([&] { return waiting.isNull(); }, 5000)) << "a movie that never loads";
    // One error message for each form.
    EXPECT_EQ(errors.size(), 2) << "each says why nothing was printed";
    // Neither form prints, so the PDF named in SetUp is never written.
    EXPECT_FALSE(std::filesystem::exists(dir / "page.pdf"));
}

TEST_F(PrintTest, PrintFormRendersAtTheSizeItIsGiven)
{
    // The player hands over its control's size; the page then shows that shape.
    LoadControl(1);
    // Showing the whole 279 by 214 movie in 400 by 100 scales it by min(400 / 279, 100 / 214),
    // about 0.467, so the stage is about 130 by 100 with background bands left and right. The 4:1
    // bitmap then fills the page width, so its height is a quarter of that width.
    PrintMovieFrame(&owner, control, QSize(400, 100));
    ASSERT_TRUE(WaitUntil([this] { return PrintForms() == 0; }));
    if (!swftest::HaveProgram("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    const std::string png = (dir / "wide").string();
    ASSERT_TRUE(swftest::RunCommand("pdftoppm -r 40 -png -singlefile " + swftest::ShellQuote((dir / "page.pdf").string())
                                    + " " + swftest::ShellQuote(png)));
    QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    // Show all: the stage sits in the middle of the 400 by 100 bitmap, letterboxed in the
    // background colour, so the coloured band is a quarter of the page width high.
    int top = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        // Column 2 lies in the left band, so its blue run covers the bitmap's full height.
        const QColor c = page.pixelColor(2, y);
        if (c.blue() > 200 && c.red() < 60) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    ASSERT_GE(top, 0);
    EXPECT_NEAR(bottom - top + 1, page.width() / 4.0, 2.0);
}

} // namespace
