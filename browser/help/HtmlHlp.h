// The help library: the help viewer, made on the first call that needs it and only once per
// run, and the one call through which the program shows help.
#pragma once

#include <QPointer>
#include <QString>

class QWidget;
class THelpViewer;

enum : int { HH_DISPLAY_TOPIC = 0, HH_DISPLAY_TOC = 1, HH_CLOSE_ALL = 18 };

// The help file's name beside the program.
extern const QString HelpFileName;   // "MVhelp.chm"
// The help file in a folder, with one "/" between them.
QString HelpFileIn(const QString& folder);

class THtmlHelp {
public:
    THtmlHelp() = default;
    ~THtmlHelp();   // frees a loaded viewer
    THtmlHelp(const THtmlHelp&) = delete;
    THtmlHelp& operator=(const THtmlHelp&) = delete;

    // file is a help file, or a help file and a topic joined by "::" ("x.chm::/A3.htm").
    // Returns the viewer's window handle, or 0 when nothing was shown. A help file that
    // cannot be read is reported in a message box.
    quintptr CallHtmlHelp(QWidget* caller, const QString& file, int command, quintptr data);

    bool LoadAttempted() const { return FLoadAttempted; }
    THelpViewer* Viewer() const;   // none until loaded

private:
    void LoadHtmlHelp();

    bool FLoadAttempted = false;
    QPointer<THelpViewer> FViewer;   // none until loaded
};
