// PrnFrm: printing the frame a player control shows, shared by Moviscope and Reelstage.
//
// The print command stops the control, asks for a printer and hands the movie and frame to an
// invisible TPrnForm. That form loads the movie into its own control; once the control reports
// ready state 4 it paints the frame into a 24-bit bitmap, scales the bitmap up to fill the page
// (FitToPage) and prints one page. The form frees itself afterwards, and also when the movie
// fails to load or never becomes ready.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

class QPrinter;
class TShockwaveFlash;

// The printing system as the print commands use it; tests put a fake in its place.
class TPrinterServices {
public:
    virtual ~TPrinterServices() = default;
    virtual bool HasPrinter() const;
    // true when the user confirmed; throws when the dialog cannot be used.
    virtual bool ExecPrintDialog(QPrinter& printer, QWidget* owner);
    virtual bool ExecPageSetupDialog(QPrinter& printer, QWidget* owner);
    // Starts the desktop's printer settings tool without waiting; false when none is installed.
    virtual bool StartPrinterSettings();
    // The PDF file to print into instead of a printer (a save dialog); empty when cancelled.
    virtual QString ChoosePdfFile(QWidget* owner, const QString& suggested);
};

TPrinterServices& PrinterServices();
// nullptr puts the real services back. The caller keeps ownership.
void SetPrinterServices(TPrinterServices* services);

// The current printer of the process: what the dialogs set up and the print forms print on.
QPrinter& Printer();

extern const QString NoPrinterText;

// The printer that writes PDF files, for a machine without a printer.
QPrinter& PdfPrinter();

enum class TNoPrinterAnswer { No, SettingsStarted, NoSettingsTool };

// The prompt shown when there is no printer or a printer dialog failed; its "Yes" starts the
// printer settings tool where one is installed. NoSettingsTool: "Yes", but there is none, so
// the caller offers a PDF file instead.
TNoPrinterAnswer NoPrinterPrompt(QWidget* owner);

// The print command of both programs. clientSize is the size the frame is rendered at; an empty
// size keeps the print form's design size (279 by 214). With no printer and no printer settings
// tool, "Yes" to the prompt prints into a PDF file the user names. Returns the print form when
// one was made (it says Finished when the page is out), else nullptr.
class TPrnForm;
TPrnForm* PrintMovieFrame(QWidget* owner, TShockwaveFlash& control, QSize clientSize = QSize());

// Page Setup: the printer set-up dialog, or the prompt when there is no printer.
void PrintSetup(QWidget* owner);

// The bitmap (w by h) scaled up to the widest size whose proportional height still fits a page
// of W by H device pixels, never smaller than the bitmap, centred at the page's origin.
QRect FitToPage(int w, int h, int W, int H);

class TPrnForm : public QWidget {
    Q_OBJECT
public:
    // The form belongs to owner and prints on printer, which must outlive it.
    TPrnForm(QWidget* owner, QPrinter& printer);
    ~TPrnForm() override;

    TShockwaveFlash* Flash1 = nullptr;
    int FFrame = 1;

    QSize ClientSize() const { return FClientSize; }
    QPrinter& PrinterUsed() const { return FPrinter; }
    void SetClientSize(const QSize& size);

    // How long the movie may take to become ready before the form gives up; tests shorten it.
    static int LoadTimeoutMs;

    void Flash1ReadyStateChange(int newState);
    void PrintFrame();
    QRect FitToPage(const QImage& bitmap) const;
    void FormClose();

signals:
    void Finished(bool printed);

private:
    void GiveUp(const QString& reason);

    QPrinter& FPrinter;
    QSize FClientSize{279, 214};
    QTimer FTimeout;
    bool FClosed = false;
};
