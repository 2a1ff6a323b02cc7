// Print commands of the main window: "Print...", its tool button and "Page Setup".
#include "browser/MainFrm.h"

#include "common/PrnFrm.h"
#include "platform/flash/ShockwaveFlash.h"

#include <QPrinter>

void TMoviscope_Main::Print1Click()
{
    // The print form keeps its design size here: the frame is printed at 279 by 214.
    auto* preview = qobject_cast<TShockwaveFlash*>(Flash1);
    TPrnForm* form = preview ? PrintMovieFrame(this, *preview) : nullptr;
    if (!form)
        return;
    QPrinter& printer = form->PrinterUsed();
    const QString where = printer.outputFormat() == QPrinter::PdfFormat
                              ? QStringLiteral("Frame printed to %1").arg(printer.outputFileName())
                              : QStringLiteral("Frame sent to the printer %1").arg(printer.printerName());
    connect(form, &TPrnForm::Finished, this, [this, where](bool printed) {
        if (printed)
            ShowStatusMessage(where);
    });
}

void TMoviscope_Main::ToolButton2Click()
{
    Print1Click();
}

void TMoviscope_Main::PrintSetup1Click()
{
    PrintSetup(this);
}

void TMoviscope_Main::NoPrinterPrompt()
{
    ::NoPrinterPrompt(this);
}
