/*
 * Prints the frame a player control shows. PrintMovieFrame stops the control, checks for a printer
 * through the TPrinterServices that PrinterServices returns, and creates a hidden TPrnForm on the
 * shared printer or on the PDF printer. The form loads the same movie; when its control reaches
 * ready state 4 it renders the frame to a bitmap, scales it with FitToPage and prints one page. A
 * load failure or timeout closes the form and reports the reason instead. FClosed makes closing
 * happen once, whichever of the ready handler, the failure signal or the timer comes first.
 */
#include "common/PrnFrm.h"

#include "platform/flash/ShockwaveFlash.h"
#include "platform/vcl/ErrorReport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <stdexcept>

const QString NoPrinterText = QStringLiteral(
    "Before you can perform printer-related tasks such as page setup or printing a flash movie,"
    " you need to install a printer. Do you want to install a printer now?");

// One minute by default. It is read when each form starts its timer, so a change affects only
// forms created afterwards.
int TPrnForm::LoadTimeoutMs = 60000;

namespace {

// Null selects the real services; SetPrinterServices sets it and the caller owns the object.
TPrinterServices* CurrentServices = nullptr;

// Printer settings tools of the common desktops, tried in this order.
struct TSettingsTool {
    const char* program;
    const char* argument;
};
// A tool that is found but fails to start lets the next one be tried. The first one that starts
// ends the search.
const TSettingsTool SettingsTools[] = {
    {"system-config-printer", nullptr},
    {"gnome-control-center", "printers"},
    {"systemsettings", "kcm_printer_manager"},
};

// i by c centred in a W by H area at the origin (its own left and top are not added).
QRect Centred(long long i, long long c, int W, int H)
{
    // trunc rounds toward zero, so an image wider than the area gets a negative offset: W 100 and
    // i 105 give -2.5, truncated to -2.
    const auto left = static_cast<long long>(std::trunc(double(W - i) / 2.0));
    const auto top = static_cast<long long>(std::trunc(double(H - c) / 2.0));
    return QRect(QPoint(int(left), int(top)), QSize(int(i), int(c)));
}

bool IsMovieLoaded(const TShockwaveFlash& control)
{
    // A movie name of only spaces counts as no movie, as does the placeholder that FormClose puts
    // on a form's control.
    const QString movie = control.Movie().trimmed();
    return !movie.isEmpty() && movie != MoviePlaceholder;
}

} // namespace

bool TPrinterServices::HasPrinter() const
{
    return !QPrinterInfo::availablePrinters().isEmpty();
}

bool TPrinterServices::ExecPrintDialog(QPrinter& printer, QWidget* owner)
{
    QPrintDialog dialog(&printer, owner);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    // An accepted dialog whose printer cannot be used is turned into an exception, so the caller's
    // catch shows the no-printer prompt.
    if (confirmed && !printer.isValid())
        throw std::runtime_error("The printer cannot be used");
    return confirmed;
}

bool TPrinterServices::ExecPageSetupDialog(QPrinter& printer, QWidget* owner)
{
    QPageSetupDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

bool TPrinterServices::StartPrinterSettings()
{
    for (const TSettingsTool& tool : SettingsTools) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool.program));
        if (program.isEmpty())
            continue;
        QStringList arguments;
        if (tool.argument)
            arguments << QString::fromLatin1(tool.argument);
        if (QProcess::startDetached(program, arguments))
            return true;
    }
    return false;
}

QString TPrinterServices::ChoosePdfFile(QWidget* owner, const QString& suggested)
{
    QString file = QFileDialog::getSaveFileName(owner, QStringLiteral("Print to a PDF file"), suggested,
                                                QStringLiteral("PDF files (*.pdf)"));
    // A name typed without the extension gets ".pdf", and "a.PDF" is kept as it is. A cancelled
    // dialog's empty name stays empty.
    if (!file.isEmpty() && !file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    return file;
}

TPrinterServices& PrinterServices()
{
    static TPrinterServices real;
    return CurrentServices ? *CurrentServices : real;
}

void SetPrinterServices(TPrinterServices* services)
{
    CurrentServices = services;
}

QPrinter& Printer()
{
    // Lives to the end of the process, like the platform's own printer object; a static
    // object would be torn down after the application.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

QPrinter& PdfPrinter()
{
    static QPrinter* printer = [] {
        auto* p = new QPrinter(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        return p;
    }();
    return *printer;
}

TNoPrinterAnswer NoPrinterPrompt(QWidget* owner)
{
    QMessageBox box(QMessageBox::Information, QString(), NoPrinterText,
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setObjectName(QStringLiteral("NoPrinterPrompt"));
    if (box.exec() != QMessageBox::Yes)
        return TNoPrinterAnswer::No;
    // Only "Yes" tries the settings tools. The answer tells the caller whether to fall back to a
    // PDF file.
    return PrinterServices().StartPrinterSettings() ? TNoPrinterAnswer::SettingsStarted
                                                    : TNoPrinterAnswer::NoSettingsTool;
}

namespace {

TPrnForm* StartPrintForm(QWidget* owner, QPrinter& printer, TShockwaveFlash& control, QSize clientSize)
{
    auto* form = new TPrnForm(owner, printer);
    // An invalid size, which is the default argument, keeps the design size of 279 by 214.
    if (clientSize.isValid())
        form->SetClientSize(clientSize);
    // The frame and movie come from the user's control, so the form renders the frame that was on
    // screen.
    form->FFrame = control.CurrentFrame();
    form->Flash1->setMovie(control.Movie());
    return form;
}

} // namespace

TPrnForm* PrintMovieFrame(QWidget* owner, TShockwaveFlash& control, QSize clientSize)
{
    if (!IsMovieLoaded(control))
        return nullptr;
    // Stopping first keeps that frame from advancing while the dialogs are open.
    control.Stop();
    TPrnForm* form = nullptr;
    bool offerPdf = false;
    TPrinterServices& services = PrinterServices();
    try {
        if (!services.HasPrinter())
            throw std::runtime_error("No printer is installed");
        if (services.ExecPrintDialog(Printer(), owner))
            form = StartPrintForm(owner, Printer(), control, clientSize);
    } catch (...) {
        // Only NoSettingsTool leads on to the PDF file. "No" or a started settings tool returns
        // nullptr.
        offerPdf = NoPrinterPrompt(owner) == TNoPrinterAnswer::NoSettingsTool;
    }
    if (offerPdf) {
        // Without a printer and a tool to add one, a PDF file is what the user can still print to.
        const QFileInfo movie(control.Movie());
        // For a movie "/x/intro.swf", the suggestion is "intro.pdf" in the home folder.
        const QString suggested = QDir::home().filePath(movie.completeBaseName() + QStringLiteral(".pdf"));
        const QString file = services.ChoosePdfFile(owner, suggested);
        if (!file.isEmpty()) {
            PdfPrinter().setOutputFileName(file);
            form = StartPrintForm(owner, PdfPrinter(), control, clientSize);
        }
    }
    // Plays on also when it was paused before, as the command always did.
    control.Play();
    return form;
}

void PrintSetup(QWidget* owner)
{
    try {
        TPrinterServices& services = PrinterServices();
        if (!services.HasPrinter())
            throw std::runtime_error("No printer is installed");
        // The dialog's result is not used; whatever it sets stays on the shared printer for later
        // prints.
        services.ExecPageSetupDialog(Printer(), owner);
    } catch (...) {
        // Page setup never offers a PDF file; only the prompt is shown.
        NoPrinterPrompt(owner);
    }
}

QRect FitToPage(int w, int h, int W, int H)
{
    if (w <= 0 || h <= 0)
        return {};
    const double r = double(h) / double(w);
    // The width grows one device pixel at a time while the next width's height still fits;
    // that height only rises with the width, so the last width that passes is found by halving.
    const auto fits = [&](long long i) { return i <= W && std::trunc(double(i) * r) <= double(H); };
    // When even one more pixel of width does not fit, the bitmap keeps its own size, even one
    // larger than the page.
    if (!fits(static_cast<long long>(w) + 1))
        return Centred(w, static_cast<long long>(std::trunc(double(w) * r)), W, H);
    // Example: w 200, h 100, W 1000, H 400 gives r 0.5. Width 801 has height trunc(400.5) = 400,
    // which fits, while 802 has 401, which does not. The search ends at 801, and the rectangle 801
    // by 400 gets left offset 99.
    long long lo = static_cast<long long>(w) + 1, hi = std::max<long long>(lo, W);
    while (lo < hi) {
        // Rounding the midpoint up makes lo = mid always shrink the range, so the loop ends.
        const long long mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return Centred(lo, static_cast<long long>(std::trunc(double(lo) * r)), W, H);
}

TPrnForm::TPrnForm(QWidget* owner, QPrinter& printer)
    : QWidget(owner, Qt::Window), FPrinter(printer)
{
    setObjectName(QStringLiteral("PrnForm"));
    // The form exists only to host a control that loads and renders the movie, so it is never
    // drawn on screen.
    setAttribute(Qt::WA_DontShowOnScreen);
    Flash1 = new TShockwaveFlash(this);
    Flash1->setSound(false);  // shows frames to print, never plays them aloud
    Flash1->setObjectName(QStringLiteral("Flash1"));
    // Sizes the control to the design size before any caller's SetClientSize.
    SetClientSize(FClientSize);
    // Errors of the print job reach the default error report.
    connect(Flash1, &TShockwaveFlash::OnReadyStateChange, this, [this](int state) {
        RunReported([this, state] { Flash1ReadyStateChange(state); });
    });
    connect(Flash1, &TShockwaveFlash::OnLoadFailed, this, [this](const QString& reason) {
        GiveUp(tr("The movie could not be printed: %1").arg(reason));
    });
    // The timer fires once; Flash1ReadyStateChange stops it when the movie becomes ready.
    FTimeout.setSingleShot(true);
    connect(&FTimeout, &QTimer::timeout, this, [this] {
        GiveUp(tr("The movie did not load in time; nothing was printed."));
    });
    FTimeout.start(LoadTimeoutMs);
}

TPrnForm::~TPrnForm() = default;

void TPrnForm::SetClientSize(const QSize& size)
{
    FClientSize = size;
    resize(size);
    Flash1->setGeometry(QRect(QPoint(0, 0), size));
}

void TPrnForm::Flash1ReadyStateChange(int newState)
{
    // Ready state 4 is the only one acted on. Signals that arrive after the form closed are
    // ignored.
    if (newState != 4 || FClosed)
        return;
    FTimeout.stop();
    // Whatever the print job does, the form goes afterwards.
    struct CloseAtEnd {
        TPrnForm* form;
        ~CloseAtEnd() { form->FormClose(); }
    } closeAtEnd{this};
    // If PrintFrame throws, the guard's destructor still closes the form while the exception goes
    // on to RunReported.
    PrintFrame();
}

QRect TPrnForm::FitToPage(const QImage& bitmap) const
{
    // The page size is taken in printer device pixels, so the scale follows the printer's
    // resolution.
    return ::FitToPage(bitmap.width(), bitmap.height(), FPrinter.width(), FPrinter.height());
}

void TPrnForm::PrintFrame()
{
    if (FClientSize.isEmpty())
        throw std::runtime_error("The movie has no area to print");
    QImage bitmap(FClientSize, QImage::Format_RGB888);
    // The white fill makes areas the movie does not paint print as white instead of uninitialized
    // pixels.
    bitmap.fill(Qt::white);
    // Goes to the saved frame and stops there, so the control shows that frame and not wherever
    // loading left it.
    Flash1->GotoFrame(FFrame);
    Flash1->Stop();
    {
        QPainter canvas(&bitmap);
        Flash1->PaintTo(canvas, QRect(QPoint(0, 0), FClientSize));
    }
    QPainter page;
    if (!page.begin(&FPrinter))
        throw std::runtime_error("The print job could not be started");
    const QRect rect = FitToPage(bitmap);
    page.drawImage(rect, bitmap);
    if (!page.end())
        throw std::runtime_error("The print job could not be finished");
    // Failures throw before this line, so this function emits Finished only after a page was
    // printed.
    emit Finished(true);
}

void TPrnForm::GiveUp(const QString& reason)
{
    // A second GiveUp, for example from the timer after a load failure, does nothing, so the user
    // sees one message.
    if (FClosed)
        return;
    // The form is marked closed and its timer stopped before the message is shown.
    FormClose();
    ShowDefaultError(reason);
}

void TPrnForm::FormClose()
{
    if (FClosed)
        return;
    FClosed = true;
    FTimeout.stop();
    // The placeholder unloads the movie from the form's control before the form is deleted.
    Flash1->setMovie(MoviePlaceholder);
    // deleteLater is used because FormClose runs inside the form's own signal handlers and guard.
    deleteLater();
}
