// The help viewer: a window with the help file's table of contents beside the topic shown.
// Topics, pictures and style sheets are read straight out of the .chm file.
#pragma once

#include "browser/help/ChmFile.h"
#include "browser/help/HelpContents.h"

#include <QTextBrowser>
#include <QWidget>

class QAction;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

// Shows topics of the open help file; addresses inside the file have the scheme "chm".
class TChmBrowser : public QTextBrowser {
    Q_OBJECT
public:
    TChmBrowser(const TChmFile& file, QWidget* parent);
    QVariant loadResource(int type, const QUrl& name) override;
    // Topics that were asked for and are not in the file, in the order they were asked.
    QStringList MissingTopics;

private:
    const TChmFile& FChm;
};

class THelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit THelpViewer(QWidget* parent = nullptr);

    // Opens the help file unless it is the one already open; false when it cannot be read.
    bool OpenFile(const QString& path);
    const TChmFile& File() const { return FChm; }

    // The contents pane and the file's default topic.
    void ShowContents();
    // A topic by its path inside the file ("/A3.htm", "A3.htm#keys"). A topic the file does
    // not hold gives a page that says so, and false.
    bool ShowTopic(const QString& topic);
    // The topic shown, as a path inside the file ("/A3.htm").
    QString CurrentTopic() const;

    static QUrl TopicUrl(const QString& topic);

    QTreeWidget* HelpContents = nullptr;
    TChmBrowser* HelpTopic = nullptr;

private:
    void FillContents();
    void AddEntries(QTreeWidgetItem* parent, const std::vector<THelpEntry>& entries);
    void ContentsItemActivated(QTreeWidgetItem* item);
    void TopicAnchorClicked(const QUrl& url);
    void SelectContentsItem(const QUrl& source);

    TChmFile FChm;
    QSplitter* FSplitter = nullptr;
    QAction* FBack = nullptr;
    QAction* FForward = nullptr;
};
