// The Help menu and the tool bar's Home and Help: the help file's contents and keyboard
// topic, the maker's pages in the desktop's browser, and the About box.
#include "browser/MainFrm.h"

#include "browser/Globals.h"
#include "browser/help/AboutDlg.h"
#include "platform/shell/ShellExecute.h"

#include <QCoreApplication>

void TMoviscope_Main::InitHelp()
{
    FHelpFile = AppDir + HelpFileName;
}

void TMoviscope_Main::InitHelpFromProgramFile()
{
    // Here the help file follows the program file itself, wherever AppDir was pointed.
    FHelpFile = HelpFileIn(QCoreApplication::applicationDirPath());
}

bool TMoviscope_Main::HelpRequest(int command, quintptr data)
{
    // Only the request for the contents shows anything; context help of single controls
    // shows nothing.
    if (command == 0 && data == 0)
        FHtmlHelp.CallHtmlHelp(this, FHelpFile, HH_DISPLAY_TOC, 0);
    return false;   // the toolkit's own help never runs
}

void TMoviscope_Main::Contents1Click()
{
    HelpRequest(0, 0);
}

void TMoviscope_Main::KeyBorad1Click()
{
    FHtmlHelp.CallHtmlHelp(this, QStringLiteral("%1::/A3.htm").arg(FHelpFile), HH_DISPLAY_TOPIC, 0);
}

void TMoviscope_Main::MoviscopeHomepage1Click()
{
    ShellExecuteOpen(HomePageAddress);
}

void TMoviscope_Main::CheckforUpdate1Click()
{
    ShellExecuteOpen(ProductPageAddress);
}

void TMoviscope_Main::About1Click()
{
    TAboutDialog dialog(this);
    dialog.exec();
}
