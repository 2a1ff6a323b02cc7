// Print commands of the main window: "Print...", its tool button and "Page Setup".
#include "browser/MainFrm.h"

#include "common/PrnFrm.h"
#include "platform/flash/ShockwaveFlash.h"

void TMoviscope_Main::Print1Click()
{
    // The print form keeps its design size here: the frame is printed at 279 by 214.
    if (auto* preview = qobject_cast<TShockwaveFlash*>(Flash1))
        PrintMovieFrame(this, *preview);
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
