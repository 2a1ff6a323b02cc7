// The window's layout and the commands that show and hide its parts.
#include "browser/MainFrm.h"

#include "browser/ApplicationEvents.h"
#include "browser/options/Settings.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/vcl/CoolBar.h"
#include "platform/vcl/DrawTransparent.h"
#include "platform/vcl/PageControl.h"
#include "platform/vcl/Splitter.h"
#include "platform/vcl/StatusBar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Builds a resource path from the name and pixel size; for example ("home", 32) gives
// ":/icons/home-32.png".
QIcon Image(const char* name, int size)
{
    return QIcon(QStringLiteral(":/icons/%1-%2.png").arg(QString::fromUtf8(name)).arg(size));
}

// Sets the object name, and the accessible name only when one is given, then returns the same
// widget so that creation can be wrapped inline.
template <typename W>
W* Named(W* widget, const char* name, const char* accessibleName = nullptr)
{
    widget->setObjectName(QString::fromUtf8(name));
    if (accessibleName)
        widget->setAccessibleName(QString::fromUtf8(accessibleName));
    return widget;
}

// Creates a flat, disabled tool button with the caption and appends it to the page's button row,
// so buttons appear in call order.
QToolButton* SpeedButton(QWidget* parent, QLayout* layout, const char* name, const char* caption)
{
    auto* b = Named(new QToolButton(parent), name);
    b->setText(QString::fromUtf8(caption));
    b->setAutoRaise(true);
    b->setEnabled(false);   // the library pages come later
    layout->addWidget(b);
    return b;
}

// A navigation page: a strip of flat buttons on a cool bar above a client control.
struct TPage {
    // The tab page itself; coolBar sits at its top, panel is the band's content, and buttons is
    // panel's row that SpeedButton fills and PageTree closes with a stretch.
    QWidget* sheet;
    TCoolBar* coolBar;
    QWidget* panel;
    QHBoxLayout* buttons;
};

// Gives the sheet a zero-margin vertical layout with the cool bar on top, whose single 22-pixel
// band holds the button panel, and appends the sheet as a tab. Tab indexes therefore follow the
// order of MakePage and addTab calls, which tabImages and the navigate commands rely on.
TPage MakePage(QTabWidget* tabs, const char* sheetName, const char* caption, const char* accessible,
               const char* coolBarName, const char* panelName)
{
    TPage page;
    page.sheet = Named(new QWidget, sheetName, accessible);
    auto* v = new QVBoxLayout(page.sheet);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    page.coolBar = Named(new TCoolBar(page.sheet), coolBarName);
    page.panel = Named(new QWidget, panelName);
    page.buttons = new QHBoxLayout(page.panel);
    page.buttons->setContentsMargins(2, 1, 2, 1);
    page.buttons->setSpacing(2);
    page.coolBar->AddBand(page.panel, false, 22);
    v->addWidget(page.coolBar);
    tabs->addTab(page.sheet, QString::fromUtf8(caption));
    return page;
}

// Must be called after the page's SpeedButton calls: only a stretch added after them pushes the
// buttons to the left, and the tree lands below the cool bar because it is added to the sheet's
// layout second.
QTreeView* PageTree(TPage& page, const char* name, const char* accessible)
{
    auto* tree = Named(new QTreeView(page.sheet), name, accessible);
    tree->setHeaderHidden(true);
    page.buttons->addStretch(1);
    page.sheet->layout()->addWidget(tree);
    return tree;
}

} // namespace

// Fills the four icon lists in a fixed order, and later code picks icons by position; for example
// TreeViewImages[3] is "folders", so reordering a list changes which picture each user gets.
void TMoviscope_Main::LoadImageLists()
{
    for (const char* n : {"home", "print", "download", "options", "mail", "previous", "next", "search", "help"})
        toolImagesC.push_back(Image(n, 32));
    for (const char* n : {"back", "forward", "up", "reload", "mode", "sort", "filter"})
        toolImagesA.push_back(Image(n, 18));
    for (const char* n : {"delete", "rename"})
        toolImagesB.push_back(Image(n, 18));
    for (const char* n : {"favorites", "folder-open", "history", "folders", "search", "categories"})
        TreeViewImages.push_back(Image(n, 18));
}

// Builds the whole window once, top to bottom: large tool bar, a body row of left column, splitter
// and right column, then the status bar, with addWidget order giving on-screen order.
// LoadImageLists has to run first because the tab icons below index TreeViewImages.
void TMoviscope_Main::CreateComponents()
{
    LoadImageLists();

    auto* client = Named(new QWidget(this), "ClientArea");
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    setCentralWidget(client);

    // Large tool bar.
    CoolBar1 = Named(new TCoolBar(client), "CoolBar1");
    CoolBar1->setMinimumHeight(55);   // the style decides how much more the captions need
    CoolBar1->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    ToolBar1 = Named(new QToolBar, "ToolBar1", "Main tool bar");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    CoolBar1->AddBand(ToolBar1, false, 52);
    clientLayout->addWidget(CoolBar1);

    auto* body = Named(new QWidget(client), "Body");
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    // Stretch 1 gives the body all the height that the tool bar and status bar leave.
    clientLayout->addWidget(body, 1);

    // Left column: navigation pages above the preview.
    Panel1 = Named(new QWidget(body), "Panel1");
    // The column's width is fixed rather than laid out; ApplyWindowGeometry later replaces it with
    // the stored width.
    Panel1->setFixedWidth(297);
    auto* leftLayout = new QVBoxLayout(Panel1);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);

    NavigatePanel = Named(new QFrame(Panel1), "NavigatePanel");
    NavigatePanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // ShowPreviewPanel lifts this fixed height while the preview is hidden and restores it
    // afterwards.
    NavigatePanel->setFixedHeight(276);
    auto* navLayout = new QVBoxLayout(NavigatePanel);
    navLayout->setContentsMargins(1, 1, 1, 1);
    // Squeezed, its pages not shown keep their pictures only, so no caption is cut.
    PageControl1 = Named(new TPageControl(NavigatePanel), "PageControl1", "Navigation pages");
    PageControl1->setIconSize(QSize(18, 18));
    PageControl1->setUsesScrollButtons(true);
    PageControl1->setElideMode(Qt::ElideNone);
    navLayout->addWidget(PageControl1);

    // Resulting tab indexes: Folders 0, Search 1, Favorites 2, Categories 3, History 4.
    TPage folders = MakePage(PageControl1, "TabSheet1", "Folders       ", "Folders", "CoolBar3", "Panel4");
    TabSheet1 = folders.sheet; CoolBar3 = folders.coolBar; Panel4 = folders.panel;
    SpeedButton2 = SpeedButton(Panel4, folders.buttons, "SpeedButton2", "Add To Favorites");
    ShellTreeView1 = PageTree(folders, "ShellTreeView1", "Folder tree");
    ShellTreeView1->setIndentation(19);
    ShellTreeView1->setRootIsDecorated(false);

    TabSheet5 = Named(new QWidget, "TabSheet5", "Search");
    auto* searchLayout = new QVBoxLayout(TabSheet5);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = Named(new QScrollArea(TabSheet5), "ScrollBox1", "Search criteria");
    ScrollBox1->setWidgetResizable(true);
    searchLayout->addWidget(ScrollBox1);
    CreateSearchPage();   // search/MainFrmSearch.cpp
    PageControl1->addTab(TabSheet5, QStringLiteral("Search       "));

    TPage favorites = MakePage(PageControl1, "TabSheet6", "Favorites    ", "Favorites", "CoolBar6", "Panel7");
    TabSheet6 = favorites.sheet; CoolBar6 = favorites.coolBar; Panel7 = favorites.panel;
    SpeedButton8 = SpeedButton(Panel7, favorites.buttons, "SpeedButton8", "Add to favorites");
    SpeedButton9 = SpeedButton(Panel7, favorites.buttons, "SpeedButton9", "Delete");
    TreeView3 = PageTree(favorites, "TreeView3", "Favorites tree");
    TreeView3->setIndentation(21);

    TPage categories = MakePage(PageControl1, "TabSheet7", "Categories  ", "Categories", "CoolBar5", "Panel3");
    TabSheet7 = categories.sheet; CoolBar5 = categories.coolBar; Panel3 = categories.panel;
    SpeedButton5 = SpeedButton(Panel3, categories.buttons, "SpeedButton5", "New");
    SpeedButton6 = SpeedButton(Panel3, categories.buttons, "SpeedButton6", "Delete");
    SpeedButton7 = SpeedButton(Panel3, categories.buttons, "SpeedButton7", "Rename");
    TreeView2 = PageTree(categories, "TreeView2", "Categories tree");
    TreeView2->setRootIsDecorated(false);

    TPage history = MakePage(PageControl1, "TabSheet2", "History        ", "History", "CoolBar4", "Panel6");
    TabSheet2 = history.sheet; CoolBar4 = history.coolBar; Panel6 = history.panel;
    SpeedButton4 = SpeedButton(Panel6, history.buttons, "SpeedButton4", "View by Date");
    SpeedButton3 = SpeedButton(Panel6, history.buttons, "SpeedButton3", "View by Host");
    TreeView1 = PageTree(history, "TreeView1", "History tree");

    // Pairs of tab index and TreeViewImages index: Folders gets "folders" (3), Search "search"
    // (4), Categories "categories" (5) and History "history" (2); the Favorites tab, index 2, gets
    // no icon.
    const std::pair<int, int> tabImages[] = {{0, 3}, {1, 4}, {3, 5}, {4, 2}};
    for (const auto& [page, image] : tabImages)
        PageControl1->setTabIcon(page, TreeViewImages[size_t(image)]);
    leftLayout->addWidget(NavigatePanel);

    Splitter2 = Named(new TSplitter(Qt::Vertical, 3, Panel1), "Splitter2", "Preview splitter");
    Splitter2->SetTarget(NavigatePanel);
    leftLayout->addWidget(Splitter2);

    FlashPanel = Named(new QFrame(Panel1), "FlashPanel");
    FlashPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* flashLayout = new QVBoxLayout(FlashPanel);
    flashLayout->setContentsMargins(1, 1, 1, 1);
    // The layout keeps the control at the panel's size and Qt repaints it whole on a resize.
    Flash1 = Named(new TShockwaveFlash(FlashPanel), "Flash1", "Movie preview");
    Flash1->setFocusPolicy(Qt::StrongFocus);
    flashLayout->addWidget(Flash1);
    // Said once: without a sound server the preview plays on silently.
    connect(Flash1, &TShockwaveFlash::SoundUnavailable, this, &TMoviscope_Main::ShowStatusMessage);
    // Parented to the window, so it lives as long as the window.
    auto* appEvents = new TApplicationEvents(this);
    // Every event of the program passes here: compare the receiver first, and stop once the
    // control is gone while the window is being torn down.
    appEvents->OnMessage = [this, flash = QPointer<TShockwaveFlash>(Flash1)](QObject* receiver, QEvent* event) {
        // The QPointer test runs first, so a destroyed control is never compared or passed on; for
        // any other receiver the lambda returns false without calling ApplicationEvents1Message.
        return flash && receiver == flash.data() && ApplicationEvents1Message(receiver, event);
    };
    ApplicationEvents1 = appEvents;
    // Stretch 1 lets the preview take whatever height the navigation panel and splitter leave.
    leftLayout->addWidget(FlashPanel, 1);
    bodyLayout->addWidget(Panel1);

    Splitter1 = Named(new TSplitter(Qt::Horizontal, 2, body), "Splitter1", "Side panel splitter");
    Splitter1->SetTarget(Panel1);
    bodyLayout->addWidget(Splitter1);

    // Right column: list tool bars and path box above the folder list.
    Panel2 = Named(new QWidget(body), "Panel2");
    auto* p2 = new QVBoxLayout(Panel2);
    p2->setContentsMargins(0, 0, 0, 0);
    Panel5 = Named(new QWidget(Panel2), "Panel5");
    p2->addWidget(Panel5);
    auto* p5 = new QVBoxLayout(Panel5);
    p5->setContentsMargins(0, 0, 0, 0);
    p5->setSpacing(0);

    CoolBar2 = Named(new TCoolBar(Panel5), "CoolBar2");
    ToolBar2 = Named(new QToolBar, "ToolBar2", "List tool bar");
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar2->setIconSize(QSize(18, 18));
    ToolBar3 = Named(new QToolBar, "ToolBar3");
    ToolBar3->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar3->setIconSize(QSize(18, 18));
    for (QToolBar* bar : {ToolBar2, ToolBar3}) {
        bar->setMovable(false);
        bar->setFloatable(false);
    }
    cbPath = Named(new QComboBox, "cbPath", "Path");
    cbPath->setEditable(true);
    cbPath->setInsertPolicy(QComboBox::NoInsert);
    CoolBar2->AddBand(ToolBar2, false, 24);
    // The two tool bars are bands 0 and 1, the indexes CoolBar2Resize uses for their minimum
    // heights.
    CoolBar2->AddBand(ToolBar3, true, 24, 72);
    CoolBar2->AddBand(cbPath, false, 21, 431);
    // Every resize of the cool bar refits the list tool bar's captions and band heights.
    connect(CoolBar2, &TCoolBar::Resized, this, [this] { CoolBar2Resize(); });
    p5->addWidget(CoolBar2);

    // The folder list and its Details view (MainFrmView.cpp).
    p5->addWidget(CreateListViews(Panel5), 1);
    bodyLayout->addWidget(Panel2, 1);

    // Status bar with the design widths; panel 1 is painted by the window, the last one carries
    // the messages of the commands (ShowStatusMessage).
    StatusBar1 = Named(new TStatusBar(client), "StatusBar1", "Status bar");
    StatusBar1->AddPanel(160, QStringLiteral(" Total 0 file(s), 0 filtered"));
    // Panel 1 is the only one added with true and the only one StatusBar1DrawPanel paints.
    StatusBar1->AddPanel(135, QString(), true);
    StatusBar1->AddPanel(132);
    StatusBar1->AddPanel(50);
    StatusBar1->AddPanel(200);
    StatusBar1->AddPanel(50);
    StatusBar1->AddPanel(50);
    StatusBar1->OnDrawPanel = [this](TStatusBar* bar, QPainter& canvas, int panel, const QRect& rect) {
        StatusBar1DrawPanel(bar, canvas, panel, rect);
    };
    clientLayout->addWidget(StatusBar1);
}

// Paints panel 1 only: FStatusIcon 6 pixels from the left, then FStatusName 8 pixels after the
// icon's width, both placed from one vertical offset.
void TMoviscope_Main::StatusBar1DrawPanel(TStatusBar* bar, QPainter& canvas, int panel, const QRect& rect)
{
    if (panel != 1)
        return;
    const int left = rect.left();
    const int h = FStatusIcon.isNull() ? 0 : qRound(FStatusIcon.deviceIndependentSize().height());
    const int w = FStatusIcon.isNull() ? 0 : qRound(FStatusIcon.deviceIndependentSize().width());
    // Centres the icon with a 2-pixel downward bias; for a 20-pixel-high panel and a 16-pixel
    // icon, y = round((20 - 16 + 4) / 2) = 4, and the text top is then 6.
    const int y = qRound((rect.bottom() + 1 - rect.top() - h + 4) / 2.0);
    DrawTransparent(canvas, FStatusIcon, left + 6, y, bar->palette().color(QPalette::Light));
    canvas.setPen(bar->palette().color(QPalette::WindowText));
    canvas.setFont(bar->font());
    // Without an icon h and w are 0, so y is half the panel height plus 2 and the text is raised
    // by half a line to stay centred; the width is clamped at 0 for very narrow panels.
    const QRect text(left + 6 + w + 8, y + 2 - (h ? 0 : canvas.fontMetrics().height() / 2),
                     qMax(0, rect.right() - (left + 6 + w + 8)), canvas.fontMetrics().height());
    canvas.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FStatusName);
}

void TMoviscope_Main::ShowStatusMessage(const QString& text)
{
    // The leading space matches the style of the panel texts set in CreateComponents.
    StatusBar1->SetPanelText(StatusMessagePanel, QLatin1Char(' ') + text);
}

// Applies the stored window position and size, then the stored navigation height and side width in
// place of the design values.
void TMoviscope_Main::ApplyWindowGeometry()
{
    const TSettings& s = Settings;
    // Position first, then size, as the stored values were taken.
    move(s.WindowLeft, s.WindowTop);
    resize(s.WindowWidth, s.WindowHeight);
    // A negative stored value is clamped to 0 before it reaches setFixedHeight or setFixedWidth.
    NavigatePanel->setFixedHeight(qMax(0, s.NavPanelHeight));
    Panel1->setFixedWidth(qMax(0, s.SidePanelWidth));
}

void TMoviscope_Main::ShowPreviewPanel(bool visible)
{
    if (!visible) {
        FlashPanel->hide();
        Splitter2->hide();
        // Taken before the limits are lifted, while the height is still the fixed one, so showing
        // again restores it.
        FSavedNavHeight = NavigatePanel->height();
        // Fill the column.
        NavigatePanel->setMinimumHeight(0);
        NavigatePanel->setMaximumHeight(QWIDGETSIZE_MAX);
        // With stretch 1 the navigation panel takes the space the hidden preview left; the show
        // branch resets the stretch to 0 before fixing the height again.
        static_cast<QBoxLayout*>(Panel1->layout())->setStretchFactor(NavigatePanel, 1);
    } else {
        static_cast<QBoxLayout*>(Panel1->layout())->setStretchFactor(NavigatePanel, 0);
        NavigatePanel->setFixedHeight(FSavedNavHeight);
        Splitter2->show();
        FlashPanel->show();
    }
}

namespace {

// The width the tool bar's buttons ask for, as they are now.
int ButtonsWidth(QToolBar* bar)
{
    // Sums both margins, plus each visible action's button size hint plus one spacing; for example
    // margins 2 + 2, buttons of 60 and 40 and spacing 3 give 4 + 63 + 43 = 110. Actions without a
    // widget are skipped.
    const QMargins m = bar->layout()->contentsMargins();
    int width = m.left() + m.right();
    for (QAction* action : bar->actions())
        if (QWidget* button = bar->widgetForAction(action); button && action->isVisible())
            width += button->sizeHint().width() + bar->layout()->spacing();
    return width;
}

// Where the captions beside the pictures do not all fit, the buttons from the left show their
// pictures only (the caption stays the tool tip), so that no button hides behind the overflow
// arrow and no caption is cut.
void FitButtonCaptions(QToolBar* bar, int width)
{
    // Only actions shown through a QToolButton take part; any other widget on the bar keeps its
    // style.
    QList<QToolButton*> buttons;
    for (QAction* action : bar->actions())
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
            buttons << button;
    // Resets every button to the bar's style first, so widening the bar brings captions back.
    for (QToolButton* button : buttons)
        button->setToolButtonStyle(bar->toolButtonStyle());
    // Re-measures after each switch and stops as soon as the buttons fit; if every button is
    // icon-only and the bar is still too narrow, the loop simply ends.
    for (QToolButton* button : buttons) {
        if (ButtonsWidth(bar) <= width)
            break;
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
}

} // namespace

void TMoviscope_Main::CoolBar2Resize()
{
    // The available width is the cool bar's contents width less 8 pixels; the band heights then
    // follow the tool bars, whose heights can change once the captions are refitted.
    FitButtonCaptions(ToolBar2, CoolBar2->contentsRect().width() - 8);
    CoolBar2->SetBandMinHeight(0, ToolBar2->height());
    CoolBar2->SetBandMinHeight(1, ToolBar3->height());
}

void TMoviscope_Main::oolBar1Click()
{
    // Stored in FToolBarVisible as well as applied to the cool bar.
    FToolBarVisible = Action(QStringLiteral("oolBar1"))->isChecked();
    CoolBar1->setVisible(FToolBarVisible);
}

void TMoviscope_Main::StatusBar2Click()
{
    StatusBar1->setVisible(Action(QStringLiteral("StatusBar2"))->isChecked());
}

void TMoviscope_Main::PreviewPanel1Click()
{
    ShowPreviewPanel(Action(QStringLiteral("PreviewPanel1"))->isChecked());
}

// Checks the named action and shows the page at that tab index; Catalogs1 maps to the Categories
// tab (3) and Downloads1 to the History tab (4).
void TMoviscope_Main::CheckNavigateItem(const QString& name, int page)
{
    Action(name)->setChecked(true);
    PageControl1->setCurrentIndex(page);
}

void TMoviscope_Main::Folders3Click() { CheckNavigateItem(QStringLiteral("Folders3"), 0); }
void TMoviscope_Main::Search1Click() { CheckNavigateItem(QStringLiteral("Search1"), 1); }
void TMoviscope_Main::Favorite1Click() { CheckNavigateItem(QStringLiteral("Favorite1"), 2); }
void TMoviscope_Main::Catalogs1Click() { CheckNavigateItem(QStringLiteral("Catalogs1"), 3); }
void TMoviscope_Main::Downloads1Click() { CheckNavigateItem(QStringLiteral("Downloads1"), 4); }

void TMoviscope_Main::Exit1Click()
{
    // Goes through Qt's normal close path, so the window's close event handling runs before it
    // closes.
    close();
}
