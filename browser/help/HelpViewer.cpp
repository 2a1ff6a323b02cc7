/*
 * A help window with a contents tree beside a topic browser, both working from the one TChmFile
 * member. TChmBrowser serves only "chm" URLs, reading them from that file, so relative pictures
 * and links in a topic, which resolve against its chm source, come from the file as well. OpenFile
 * opens a file and fills the tree from its sitemap, and ShowTopic or ShowContents then navigate.
 * Tree activations, the Home action and link clicks all go through setSource. sourceChanged then
 * selects the matching tree item with the tree's signals blocked.
 */
#include "browser/help/HelpViewer.h"

#include "platform/shell/ShellExecute.h"

#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The role that holds each tree item's topic reference as written in the sitemap.
constexpr int LocalRole = Qt::UserRole + 1;
const QString ChmScheme = QStringLiteral("chm");

// The path is HTML-escaped, so a topic name cannot add markup to the page.
QString MissingTopicPage(const QString& path)
{
    return QStringLiteral("<html><body><h2>Topic not found</h2><p>The topic \"%1\" is not in the help "
                          "file.</p></body></html>").arg(path.toHtmlEscaped());
}

} // namespace

// With automatic link following off, every click arrives at anchorClicked and is handled by
// THelpViewer::TopicAnchorClicked.
TChmBrowser::TChmBrowser(const TChmFile& file, QWidget* parent) : QTextBrowser(parent), FChm(file)
{
    // Links are followed by the viewer: some stay inside the file, others go to the desktop.
    setOpenLinks(false);
}

// A missing or empty HTML resource gets a generated page, and its cleaned path is added to
// MissingTopics. Missing pictures and other resources simply come back as empty bytes.
QVariant TChmBrowser::loadResource(int type, const QUrl& name)
{
    if (name.scheme() != ChmScheme)
        return {};   // nothing is fetched from outside the file
    const QByteArray bytes = FChm.Read(name.path());
    if (bytes.isEmpty() && type == QTextDocument::HtmlResource) {
        MissingTopics << ChmObjectPath(name.path());
        return MissingTopicPage(name.path());
    }
    return bytes;
}

// Back and Forward start disabled and then follow the browser's history signals. Both
// itemActivated and itemClicked reach ContentsItemActivated, which compares URLs so that one click
// firing both does not load the topic twice.
THelpViewer::THelpViewer(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Moviscope Help"));
    // An open help window neither keeps the program running nor ends it.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(820, 600);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("HelpToolBar"));
    bar->setAccessibleName(QStringLiteral("Help commands"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto add = [&](const char* name, const QString& caption, const char* icon) {
        QAction* a = bar->addAction(QIcon::fromTheme(QString::fromLatin1(icon)), caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QAction* hide = add("HelpHide", QStringLiteral("Hide"), "view-restore");
    hide->setCheckable(true);
    FBack = add("HelpBack", QStringLiteral("Back"), "go-previous");
    FForward = add("HelpForward", QStringLiteral("Forward"), "go-next");
    QAction* home = add("HelpHome", QStringLiteral("Home"), "go-home");
    layout->addWidget(bar);

    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("HelpSplitter"));
    HelpContents = new QTreeWidget(FSplitter);
    HelpContents->setObjectName(QStringLiteral("HelpContents"));
    HelpContents->setAccessibleName(QStringLiteral("Contents"));
    HelpContents->setHeaderHidden(true);
    HelpContents->setColumnCount(1);
    HelpTopic = new TChmBrowser(FChm, FSplitter);
    HelpTopic->setObjectName(QStringLiteral("HelpTopic"));
    HelpTopic->setAccessibleName(QStringLiteral("Help topic"));
    FSplitter->addWidget(HelpContents);
    FSplitter->addWidget(HelpTopic);
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setSizes({230, 590});
    layout->addWidget(FSplitter, 1);

    FBack->setEnabled(false);
    FForward->setEnabled(false);
    connect(hide, &QAction::toggled, HelpContents, [this, hide](bool on) {
        HelpContents->setVisible(!on);
        hide->setText(on ? QStringLiteral("Show") : QStringLiteral("Hide"));
    });
    connect(FBack, &QAction::triggered, HelpTopic, &QTextBrowser::backward);
    connect(FForward, &QAction::triggered, HelpTopic, &QTextBrowser::forward);
    connect(HelpTopic, &QTextBrowser::backwardAvailable, FBack, &QAction::setEnabled);
    connect(HelpTopic, &QTextBrowser::forwardAvailable, FForward, &QAction::setEnabled);
    connect(home, &QAction::triggered, this, [this] { ShowTopic(FChm.DefaultTopic()); });
    connect(HelpContents, &QTreeWidget::itemActivated, this, &THelpViewer::ContentsItemActivated);
    connect(HelpContents, &QTreeWidget::itemClicked, this, &THelpViewer::ContentsItemActivated);
    connect(HelpTopic, &QTextBrowser::anchorClicked, this, &THelpViewer::TopicAnchorClicked);
    connect(HelpTopic, &QTextBrowser::sourceChanged, this, &THelpViewer::SelectContentsItem);
}

// Example: "dir\A3.htm#part" gives scheme "chm", path "/dir/A3.htm" and fragment "part". The
// fragment is taken from the original text after its first '#'.
QUrl THelpViewer::TopicUrl(const QString& topic)
{
    QUrl url;
    url.setScheme(ChmScheme);
    url.setPath(ChmObjectPath(topic));
    const int hash = topic.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        url.setFragment(topic.mid(hash + 1));
    return url;
}

// Asking again for the file already open keeps the current topic, history and tree. Otherwise the
// topic and history are cleared first, and a failed open also empties the tree; Open has then
// already closed the previous file. The window title changes only when the new file has a title of
// its own.
bool THelpViewer::OpenFile(const QString& path)
{
    if (FChm.IsOpen() && FChm.FileName() == path)
        return true;
    HelpTopic->clear();
    HelpTopic->clearHistory();
    if (!FChm.Open(path)) {
        HelpContents->clear();
        return false;
    }
    if (!FChm.Title().isEmpty())
        setWindowTitle(FChm.Title());
    FillContents();
    return true;
}

void THelpViewer::FillContents()
{
    HelpContents->clear();
    if (!FChm.ContentsFile().isEmpty())
        AddEntries(nullptr, ParseHelpContents(FChm.Read(FChm.ContentsFile())));
    // Expands the top-level items, so the first level of children is visible.
    HelpContents->expandToDepth(0);
}

// Recurses once per nesting level; ParseHelpContents limits that depth. An item without a name
// shows its topic reference instead, and an item with children gets the folder icon.
void THelpViewer::AddEntries(QTreeWidgetItem* parent, const std::vector<THelpEntry>& entries)
{
    for (const THelpEntry& e : entries) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(HelpContents);
        item->setText(0, e.Name.isEmpty() ? e.Local : e.Name);
        item->setData(0, LocalRole, e.Local);
        const bool book = !e.Children.empty();
        item->setIcon(0, QIcon::fromTheme(book ? QStringLiteral("folder") : QStringLiteral("text-x-generic")));
        AddEntries(item, e.Children);
    }
}

// Falls back to the first top-level item's topic when the file names no default. That item may be
// a heading with an empty topic, in which case nothing is shown.
void THelpViewer::ShowContents()
{
    HelpContents->setVisible(true);
    QString topic = FChm.DefaultTopic();
    if (topic.isEmpty() && HelpContents->topLevelItemCount() > 0)
        topic = HelpContents->topLevelItem(0)->data(0, LocalRole).toString();
    if (!topic.isEmpty())
        ShowTopic(topic);
}

// Navigates even when the topic is missing, so the generated not-found page appears; the return
// value reports only whether the object exists.
bool THelpViewer::ShowTopic(const QString& topic)
{
    const QUrl url = TopicUrl(topic);
    HelpTopic->setSource(url, QTextDocument::HtmlResource);
    return FChm.Contains(url.path());
}

// The path of the current source, without its fragment.
QString THelpViewer::CurrentTopic() const
{
    return HelpTopic->source().path();
}

void THelpViewer::ContentsItemActivated(QTreeWidgetItem* item)
{
    const QString local = item ? item->data(0, LocalRole).toString() : QString();
    if (!local.isEmpty() && TopicUrl(local) != HelpTopic->source())
        ShowTopic(local);
}

// Relative links resolve against the current chm source and stay inside the file. Links with any
// other scheme go to the desktop only when IsInternetAddress accepts them; the rest are ignored.
void THelpViewer::TopicAnchorClicked(const QUrl& link)
{
    const QUrl url = link.isRelative() ? HelpTopic->source().resolved(link) : link;
    if (url.scheme() == ChmScheme) {
        HelpTopic->setSource(url, QTextDocument::HtmlResource);
        return;
    }
    // Pages on the web belong to the desktop's browser; nothing else leaves the file.
    if (IsInternetAddress(url.toString()))
        ShellExecuteOpen(url.toString());
}

// Compares cleaned paths ignoring case, as the file's own lookups do, and the first matching item
// wins. The blocker keeps the selection change from emitting the tree's signals.
void THelpViewer::SelectContentsItem(const QUrl& source)
{
    const QString path = ChmObjectPath(source.path());
    for (QTreeWidgetItemIterator it(HelpContents); *it; ++it) {
        const QString local = (*it)->data(0, LocalRole).toString();
        if (!local.isEmpty() && ChmObjectPath(local).compare(path, Qt::CaseInsensitive) == 0) {
            const QSignalBlocker quiet(HelpContents);
            HelpContents->setCurrentItem(*it);
            return;
        }
    }
}
