// The main window's Search page: its controls and their re-flow, the Look in list, Start and Stop,
// the results arriving in the list and the end of a search.
#include "browser/MainFrm.h"

#include "browser/BrowseFolder.h"
#include "browser/search/SearchResults.h"
#include "browser/search/SearchTrd.h"
#include "platform/shell/DesktopFolder.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/ShellIcons.h"
#include "platform/vcl/ErrorReport.h"
#include "platform/vcl/Hourglass.h"
#include "platform/vcl/StatusBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <stdexcept>

namespace {

// Item data role that holds a Look in entry's indent level; FillLookIn and ComboBoxEx1Click set it
// (0 for top entries, 1 for My Computer's children and browsed folders), and TIndentDelegate reads
// it when painting.
constexpr int LookInIndentRole = Qt::UserRole + 1;   // indent level of a Look in entry
// Pixels per indent level: a level 1 entry's row starts 10 pixels further right.
constexpr int IndentWidth = 10;
// ScrollBox1Resize gives the name and Look in boxes this width whenever the page is too narrow for
// Label1.
constexpr int NarrowWidth = 240;                     // the boxes' width when the page is narrow

// Sets the object name and hands back the same pointer with its own type, so a widget can be
// created, named and stored in one expression.
template <typename W>
W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Runs a function for the events of one kind that reach an object; true from it eats the event.
class TEventHook : public QObject {
public:
    // Parented to the target, so Qt deletes the hook with the object it watches; it installs
    // itself as that object's event filter.
    TEventHook(QObject* target, QEvent::Type type, std::function<bool(QEvent*)> fn)
        : QObject(target), FType(type), FFn(std::move(fn))
    {
        target->installEventFilter(this);
    }
    // Events of any other type pass on untouched; the function runs through RunReported, and eaten
    // is only set once the function returns.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != FType)
            return false;
        bool eaten = false;
        RunReported([&] { eaten = FFn(event); });
        return eaten;
    }

private:
    QEvent::Type FType;
    std::function<bool(QEvent*)> FFn;
};

// The Look in list's pop-up indents the children of My Computer and the folders chosen later.
class TIndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Works on a copy of the option so only this row's rectangle moves; an entry with no indent
    // role reads as 0 and is painted where it stands.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        o.rect.setLeft(o.rect.left() + IndentWidth * index.data(LookInIndentRole).toInt());
        QStyledItemDelegate::paint(painter, o, index);
    }
};

// Spin buttons bound to an edit box: each press steps the number in the box.
class TUpDown : public QWidget {
public:
    // Position is the starting value, kept in step with the buddy's initial text; each press moves
    // by increment, clamped to 0 through maximum. The arrow buttons never take the focus; the
    // widget itself does, through Tab.
    TUpDown(QWidget* parent, QLineEdit* buddy, int position, int increment, int maximum)
        : QWidget(parent), FBuddy(buddy), FPosition(position), FIncrement(increment), FMaximum(maximum)
    {
        auto* up = Named(new QToolButton(this), "UpDown1Up");
        auto* down = Named(new QToolButton(this), "UpDown1Down");
        up->setArrowType(Qt::UpArrow);
        down->setArrowType(Qt::DownArrow);
        up->setAccessibleName(QStringLiteral("Larger"));
        down->setAccessibleName(QStringLiteral("Smaller"));
        up->setAutoRepeat(true);
        down->setAutoRepeat(true);
        up->setFocusPolicy(Qt::NoFocus);
        down->setFocusPolicy(Qt::NoFocus);
        connect(up, &QToolButton::clicked, this, [this] { Step(FIncrement); });
        connect(down, &QToolButton::clicked, this, [this] { Step(-FIncrement); });
        FUp = up;
        FDown = down;
        setFocusPolicy(Qt::TabFocus);   // in the tab order; the arrow keys step it
    }
    // A number typed into the buddy wins over the stored position, and unparsable text falls back
    // to the last position. For example, "95" plus 10 gives 105; "abc" with position 100 minus 10
    // gives 90; 32767 plus 10 stays 32767. Rewriting the text also normalises what was typed.
    void Step(int delta)
    {
        bool ok = false;
        const int typed = FBuddy->text().trimmed().toInt(&ok);
        if (ok)
            FPosition = typed;
        FPosition = std::clamp(FPosition + delta, 0, FMaximum);
        FBuddy->setText(QString::number(FPosition));
    }

protected:
    // Up and Down step the value while this widget has the focus; any other key goes to QWidget.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
            Step(event->key() == Qt::Key_Up ? FIncrement : -FIncrement);
        else
            QWidget::keyPressEvent(event);
    }
    // The down button takes the odd pixel: at height 21 the up button gets 10 pixels and the down
    // button 11.
    void resizeEvent(QResizeEvent*) override
    {
        const int half = height() / 2;
        FUp->setGeometry(0, 0, width(), half);
        FDown->setGeometry(0, half, width(), height() - half);
    }

private:
    QLineEdit* FBuddy;
    QToolButton* FUp = nullptr;
    QToolButton* FDown = nullptr;
    int FPosition, FIncrement, FMaximum;
};

// Changes only the vertical position; the x set at creation is kept.
void MoveTo(QWidget* w, int top)
{
    w->move(w->x(), top);
}

void MoveBy(QWidget* w, int delta)
{
    w->move(w->x(), w->y() + delta);
}

}  // namespace

// Builds every control of the page at fixed coordinates on one contents widget. Groups are shown,
// hidden and shifted later by the CheckBox5/6/7 handlers, and ScrollBox1Resize sizes the contents
// to match.
void TMoviscope_Main::CreateSearchPage()
{
    // Not resizable, so the contents keep the size ScrollBox1Resize gives them, and the vertical
    // bar appears once the shown controls reach past the viewport.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1Contents = Named(new QWidget, "ScrollBox1Contents");
    QWidget* box = ScrollBox1Contents;

    // The small factories below create children of the contents widget, so each control's geometry
    // is relative to it.
    const auto label = [box](const char* name, const char* text, QRect place) {
        auto* l = Named(new QLabel(QString::fromUtf8(text), box), name);
        l->setGeometry(place);
        return l;
    };
    const auto check = [box](const char* name, const char* text, QRect place, bool bold) {
        auto* c = Named(new QCheckBox(QString::fromUtf8(text), box), name);
        c->setGeometry(place);
        if (bold) {
            QFont f = c->font();
            f.setBold(true);
            c->setFont(f);
        }
        return c;
    };
    const auto button = [box](const char* name, const char* text, QRect place) {
        auto* b = Named(new QPushButton(QString::fromUtf8(text), box), name);
        b->setGeometry(place);
        // Without auto-default, pressing Enter in a box on the page does not press one of these
        // buttons.
        b->setAutoDefault(false);
        return b;
    };
    const auto picker = [box](const char* name, QRect place, const char* accessible) {
        auto* d = Named(new QDateEdit(box), name);
        d->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
        d->setCalendarPopup(true);
        d->setGeometry(place);
        d->setAccessibleName(QString::fromUtf8(accessible));
        return d;
    };

    Label1 = label("Label1", "Search by any or all of the criteria below", QRect(16, 12, 249, 17));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = label("Label2", "All or part of the flash movie name:", QRect(16, 35, 241, 17));
    Edit2 = Named(new QLineEdit(box), "Edit2");
    Edit2->setGeometry(16, 50, 241, 21);
    Edit2->setAccessibleName(QStringLiteral("Movie name"));
    Label2->setBuddy(Edit2);
    Label3 = label("Label3", "Look in:", QRect(16, 76, 241, 17));
    ComboBoxEx1 = Named(new QComboBox(box), "ComboBoxEx1");
    ComboBoxEx1->setGeometry(16, 91, 241, 22);
    ComboBoxEx1->setAccessibleName(QStringLiteral("Look in"));
    ComboBoxEx1->setItemDelegate(new TIndentDelegate(ComboBoxEx1));
    ComboBoxEx1->setIconSize(QSize(TShellIcons::SmallSize, TShellIcons::SmallSize));
    Label3->setBuddy(ComboBoxEx1);
    Button1 = button("Button1", "Start", QRect(16, 122, 73, 22));
    Button2 = button("Button2", "Stop", QRect(100, 122, 73, 22));
    Button3 = button("Button3", "Reset", QRect(184, 122, 73, 22));

    CheckBox5 = check("CheckBox5", "When was it modified?", QRect(16, 160, 241, 17), true);
    Label6 = label("Label6", "From", QRect(16, 187, 33, 17));
    DateTimePicker1 = picker("DateTimePicker1", QRect(56, 185, 145, 21), "From date");
    Label7 = label("Label7", "To", QRect(16, 210, 33, 17));
    DateTimePicker2 = picker("DateTimePicker2", QRect(56, 208, 145, 21), "To date");
    Label6->setBuddy(DateTimePicker1);
    Label7->setBuddy(DateTimePicker2);

    CheckBox6 = check("CheckBox6", "What size is it?", QRect(16, 240, 241, 17), true);
    ComboBox1 = Named(new QComboBox(box), "ComboBox1");
    ComboBox1->setGeometry(16, 264, 73, 21);
    ComboBox1->setAccessibleName(QStringLiteral("Size bound"));
    Edit3 = Named(new QLineEdit(QStringLiteral("100"), box), "Edit3");
    Edit3->setGeometry(104, 264, 73, 21);
    Edit3->setAccessibleName(QStringLiteral("Size in KB"));
    // Starts at 100 to match Edit3's initial text, steps by 10 and stops at 32767.
    UpDown1 = Named(new TUpDown(box, Edit3, 100, 10, 32767), "UpDown1");
    UpDown1->setGeometry(177, 264, 16, 21);
    UpDown1->setAccessibleName(QStringLiteral("Size in KB"));
    Label5 = label("Label5", "KB", QRect(200, 266, 25, 17));

    CheckBox7 = check("CheckBox7", "Advanced Options", QRect(16, 300, 193, 17), true);
    CheckBox1 = check("CheckBox1", "Only search flash movies", QRect(16, 320, 209, 17), false);
    // Checked and disabled: the option always reads true and cannot be changed.
    CheckBox1->setChecked(true);
    CheckBox1->setEnabled(false);
    CheckBox2 = check("CheckBox2", "Search hidden files and foldes", QRect(16, 338, 209, 17), false);
    CheckBox3 = check("CheckBox3", "Search Subfolders", QRect(16, 357, 209, 17), false);
    CheckBox3->setChecked(true);
    CheckBox4 = check("CheckBox4", "Case sensitive", QRect(16, 376, 209, 17), false);

    // Every group starts hidden; its checkbox starts unchecked, so the page opens collapsed.
    for (QWidget* w : std::initializer_list<QWidget*>{Label6, DateTimePicker1, Label7, DateTimePicker2, ComboBox1,
                                                       Edit3, UpDown1, Label5, CheckBox1, CheckBox2, CheckBox3,
                                                       CheckBox4})
        w->hide();

    // Tab order runs in this sequence; each neighbouring pair is chained below.
    const QWidget* order[] = {Edit2,     ComboBoxEx1,     Button1,         Button2,   Button3,   CheckBox2,
                              CheckBox3, CheckBox4,       CheckBox5,       DateTimePicker1, DateTimePicker2,
                              CheckBox6, Edit3,           ComboBox1,       CheckBox7, UpDown1,   CheckBox1};
    // The i + 1 bound makes the last pair end on the last widget instead of running past the
    // array.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));

    // Set after all the children exist, so the scroll area takes the fully built contents.
    ScrollBox1->setWidget(ScrollBox1Contents);

    // The page's defaults.
    ComboBox1->addItems({QStringLiteral("At Last"), QStringLiteral("At most")});
    // Index 0 means "at least": Button1Click sets filter.AtLeast from exactly this index.
    ComboBox1->setCurrentIndex(0);
    DateTimePicker1->setDate(QDate::currentDate());
    DateTimePicker2->setDate(QDate::currentDate());
    // Collapses the layout designed with room for open groups: CheckBox6 moves from 240 to 182 and
    // CheckBox7 to 204.
    MoveTo(CheckBox6, CheckBox5->y() + 22);
    MoveTo(CheckBox7, CheckBox6->y() + 22);

    // Each handler is wrapped by Reported, so an exception thrown in it, such as Button1Click's
    // size error, ends up there instead of in the signal.
    connect(Button1, &QPushButton::clicked, this, Reported([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, Reported([this] { Button2Click(); }));
    connect(ComboBoxEx1, &QComboBox::activated, this, Reported([this] { ComboBoxEx1Click(); }));
    connect(CheckBox5, &QCheckBox::toggled, this, Reported([this] { CheckBox5Click(); }));
    connect(CheckBox6, &QCheckBox::toggled, this, Reported([this] { CheckBox6Click(); }));
    connect(CheckBox7, &QCheckBox::toggled, this, Reported([this] { CheckBox7Click(); }));
    // Returns false, so the scroll area still handles its own resize after the page has re-flowed.
    new TEventHook(ScrollBox1, QEvent::Resize, [this](QEvent*) {
        ScrollBox1Resize();
        return false;
    });
    // One line per wheel step. Over a list or a date picker that has not the focus, the wheel
    // scrolls the page too, rather than changing the criteria under the pointer.
    const auto scrollByWheel = [this](QEvent* event) {
        // One notch is 120 units, so -240 gives two single steps down. Deltas under one notch give
        // 0 steps, and the event is still eaten.
        const int steps = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
        QScrollBar* bar = ScrollBox1->verticalScrollBar();
        for (int i = 0; i < std::abs(steps); ++i)
            bar->triggerAction(steps < 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
        // Eating the event keeps the viewport from scrolling a second time by its own amount.
        return true;
    };
    new TEventHook(ScrollBox1->viewport(), QEvent::Wheel, scrollByWheel);
    // With StrongFocus the wheel alone does not focus these widgets. Once one has the focus, the
    // short-circuit returns false and it handles the wheel itself.
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxEx1, ComboBox1, DateTimePicker1, DateTimePicker2}) {
        w->setFocusPolicy(Qt::StrongFocus);
        new TEventHook(w, QEvent::Wheel, [w, scrollByWheel](QEvent* event) { return !w->hasFocus() && scrollByWheel(event); });
    }
    // Clicking the tab puts the focus into the name box; choosing the page from a menu does not.
    connect(PageControl1->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        // Index 1 is the Search page. The focus is set queued, after the tab switch, and only if
        // that page is still current.
        if (index == 1)
            QMetaObject::invokeMethod(
                this, [this] { if (PageControl1->currentIndex() == 1) Edit2->setFocus(); }, Qt::QueuedConnection);
    });

    // The results object works on FListing, which Button1Click clears before each search.
    FSearchResults = std::make_shared<TSearchResults>(FListing);
    // A window that goes away ends its walk; the worker's deliveries find no window and are dropped.
    connect(this, &QObject::destroyed, [] { SearchStopRequested = true; });
    // Sizes the contents once, for the collapsed layout.
    ScrollBox1Resize();
}

// Wide means the viewport is wider than Label1 plus 12, i.e. over 261. At 400 the boxes become 364
// wide with no horizontal bar. At 250 they are 240 wide and the bar shows, with contents max(264,
// 256) + 8 = 272 wide.
void TMoviscope_Main::ScrollBox1Resize()
{
    const int available = ScrollBox1->width();
    const bool wide = available > Label1->width() + 12;
    const int boxWidth = wide ? available - 36 : NarrowWidth;
    Edit2->resize(boxWidth, Edit2->height());
    ComboBoxEx1->resize(boxWidth, ComboBoxEx1->height());
    ScrollBox1->setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);

    // The contents reach to the lowest shown control.
    int bottom = 0;
    // isHidden rather than isVisible, because isVisible is false for every control while the page
    // itself is not on screen.
    for (QWidget* w : ScrollBox1Contents->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden())
            bottom = std::max(bottom, w->geometry().bottom());
    // The viewport follows the scroll box only after this event: take the box's own width.
    const int width = wide ? available : std::max(Label1->geometry().right(), 16 + NarrowWidth) + 8;
    // Leaves 12 pixels below the lowest shown control.
    ScrollBox1Contents->resize(width, bottom + 12);
    Label1->update();
    Label2->update();
    Label3->update();
}

// Opening shifts the two groups below down by 60 and places the date labels and pickers under
// CheckBox5. At y 160 these go to 187, 212, 185 and 208, and CheckBox6 moves from 182 to 242.
// CheckBox6Click then re-places everything beneath.
void TMoviscope_Main::CheckBox5Click()
{
    const bool open = CheckBox5->isChecked();
    const int delta = open ? 60 : -60;
    MoveBy(CheckBox6, delta);
    MoveBy(CheckBox7, delta);
    if (open) {
        MoveTo(Label6, CheckBox5->y() + 27);
        MoveTo(Label7, Label6->y() + 25);
        MoveTo(DateTimePicker1, CheckBox5->y() + 25);
        MoveTo(DateTimePicker2, DateTimePicker1->y() + 23);
    }
    for (QWidget* w : {static_cast<QWidget*>(Label6), static_cast<QWidget*>(Label7),
                       static_cast<QWidget*>(DateTimePicker1), static_cast<QWidget*>(DateTimePicker2)})
        w->setVisible(open);
    CheckBox6Click();
}

void TMoviscope_Main::CheckBox6Click()
{
    // Also run after the date group moved: the box's own state decides whether anything moves.
    const bool open = CheckBox6->isChecked();
    // CheckBox7 sits 22 below CheckBox6, plus 30 while the size row is shown. With CheckBox6 at
    // 182 and open, the size row lands at 204 and CheckBox7 at 234.
    const int wanted = CheckBox6->y() + 22 + (open ? 30 : 0);
    MoveTo(CheckBox7, wanted);
    if (open) {
        MoveTo(ComboBox1, CheckBox6->y() + 22);
        MoveTo(Edit3, CheckBox6->y() + 22);
        MoveTo(UpDown1, CheckBox6->y() + 22);
        MoveTo(Label5, CheckBox6->y() + 25);
    }
    for (QWidget* w : {static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(Edit3), UpDown1,
                       static_cast<QWidget*>(Label5)})
        w->setVisible(open);
    // Chains on so the advanced options follow CheckBox7's new place and the contents are resized
    // at the end.
    CheckBox7Click();
}

void TMoviscope_Main::CheckBox7Click()
{
    const bool open = CheckBox7->isChecked();
    // The advanced options stack 18 pixels apart, starting 22 below CheckBox7.
    if (open) {
        MoveTo(CheckBox1, CheckBox7->y() + 22);
        MoveTo(CheckBox2, CheckBox1->y() + 18);
        MoveTo(CheckBox3, CheckBox2->y() + 18);
        MoveTo(CheckBox4, CheckBox3->y() + 18);
    }
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3, CheckBox4})
        c->setVisible(open);
    // Each chain of group handlers ends here, so the contents height always follows the last
    // change.
    ScrollBox1Resize();
}

// Choosing the page from the menu switches to it and focuses the name box directly, without the
// tab click's queued step.
void TMoviscope_Main::Search2Click()
{
    PageControl1->setCurrentIndex(1);
    Edit2->setFocus();
}

// Fills Look in in this order: My Documents, Pictures, Music, Desktop, My Computer, My Computer's
// children one level in, then Browse... Each folder entry stores its id list from the desktop;
// Browse... stores an invalid QVariant, which is how the other handlers recognise it.
void TMoviscope_Main::FillLookIn()
{
    const ShellFolderPtr desktop = DesktopFolder();
    TShellIcons& icons = TShellIcons::Instance();
    FBrowseImageIndex = icons.IndexOfName(QStringLiteral(":/icons/folder-open-18.png"));
    ComboBoxEx1->clear();

    const auto add = [&](const QString& caption, int image, const QVariant& pidl, int indent) {
        ComboBoxEx1->addItem(icons.Icon(image), caption, pidl);
        ComboBoxEx1->setItemData(ComboBoxEx1->count() - 1, indent, LookInIndentRole);
    };
    const auto addSpecial = [&](const TItemIdList& pidl) {
        // Captions come from the desktop's display name for the id list.
        add(DisplayNameOf(*desktop, pidl, false), SystemIconIndex(pidl, false, false), QVariant::fromValue(pidl), 0);
    };
    // A special folder that is not there is left out.
    const auto userFolder = [&](QStandardPaths::StandardLocation where) {
        const QString path = QStandardPaths::writableLocation(where);
        // A location with no path, or one that does not exist, is left out. A TShellError while
        // turning the path into an id list also just drops the entry.
        if (path.isEmpty() || !QDir(path).exists())
            return;
        try {
            addSpecial(IdListOfPath(QDir::cleanPath(path)));
        } catch (const TShellError&) {
        }
    };

    addSpecial(TItemIdList::Of(MyDocumentsClassId));
    userFolder(QStandardPaths::PicturesLocation);
    userFolder(QStandardPaths::MusicLocation);
    addSpecial(TItemIdList());   // the desktop
    const TItemIdList drives = MyComputerIdList();
    addSpecial(drives);

    // My Computer's children in its own order, one level in.
    const ShellFolderPtr computer = desktop->BindToObject(drives);
    // Hidden items are included; both folders and non-folders are listed.
    std::vector<TEnumItem> children = computer->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
    std::stable_sort(children.begin(), children.end(), [&](const TEnumItem& a, const TEnumItem& b) {
        // The sign of the comparison is in the low 16 bits of CompareIDs' result, read as a signed
        // short. The stable sort keeps the enumeration order for items that compare equal.
        return int16_t(computer->CompareIDs(0, TItemIdList::Of(a.id), TItemIdList::Of(b.id)) & 0xFFFF) < 0;
    });
    for (const TEnumItem& child : children) {
        const TItemIdList rel = TItemIdList::Of(child.id);
        // The caption is relative to My Computer, but the stored id list is the full one from the
        // desktop, which Button1Click needs to bind it.
        add(computer->GetDisplayNameOf(rel, SHGDN_NORMAL), SystemIconIndex(*computer, rel, false, false),
            QVariant::fromValue(drives.Child(child.id)), 1);
    }

    // The invalid data marks this as the Browse entry, not a folder.
    add(QStringLiteral("Browse..."), FBrowseImageIndex, QVariant(), 0);
    ComboBoxEx1->setCurrentIndex(0);
}

// Runs when an entry is activated. Only Browse... opens the dialog; on cancel, or a path that does
// not exist, the selection stays on Browse..., and Start then does nothing.
void TMoviscope_Main::ComboBoxEx1Click()
{
    const int current = ComboBoxEx1->currentIndex();
    if (current < 0 || ComboBoxEx1->itemData(current).isValid())
        return;   // a folder: nothing to ask
    const QString chosen =
        BrowseForFolder(this, QStringLiteral("Browse For Folder"), QStringLiteral("Choose directory to search"), true,
                        QStringLiteral("OK"));
    if (chosen.isEmpty() || !QDir(chosen).exists())
        return;
    // Browsed folders are added after Browse..., so searching from its index covers all of them.
    // Their captions are cleaned paths, so the comparison with the cleaned choice matches.
    const QString path = QDir::cleanPath(chosen);
    // A folder chosen before is selected again, not added twice.
    for (int i = current; i < ComboBoxEx1->count(); ++i)
        if (ComboBoxEx1->itemText(i) == path) {
            ComboBoxEx1->setCurrentIndex(i);
            return;
        }
    const TItemIdList pidl = IdListOfPath(path);
    ComboBoxEx1->addItem(TShellIcons::Instance().Icon(SystemIconIndex(pidl, false, false)), path,
                         QVariant::fromValue(pidl));
    ComboBoxEx1->setItemData(ComboBoxEx1->count() - 1, 1, LookInIndentRole);
    ComboBoxEx1->setCurrentIndex(ComboBoxEx1->count() - 1);
}

// Resolves the selected entry to a file system folder by binding it from the desktop. A shell
// error, an empty path or the Browse entry ends the click with nothing changed.
void TMoviscope_Main::Button1Click()
{
    const QVariant entry = ComboBoxEx1->currentData();
    if (!entry.isValid())
        return;   // "Browse..." or nothing selected
    QString folder;
    try {
        folder = FListing.FDesktopFolder->BindToObject(entry.value<TItemIdList>())->FileSystemPath();
    } catch (const TShellError&) {
        return;
    }
    if (folder.isEmpty())
        return;   // My Computer and other folders outside the file system
    // The folder handed to the results and the worker always ends in a slash.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    // The size is checked before anything changes, so a typing slip leaves the list as it was.
    int32_t sizeKB = 0;
    // The size is only checked while its group is on; otherwise unparsable text gives 0, which
    // goes unused because BySize is false.
    if (CheckBox6->isChecked()) {
        bool ok = false;
        sizeKB = Edit3->text().trimmed().toInt(&ok);
        if (!ok)
            throw std::runtime_error(
                QStringLiteral("\"%1\" is not a valid size. Enter a whole number of kilobytes.")
                    .arg(Edit3->text())
                    .toStdString());
    } else {
        sizeKB = Edit3->text().trimmed().toInt();
    }

    // Search results mode: the Details view with the Location column, an empty list.
    StopSearch();
    FShowLocation = true;
    FListing.FResultFolders.clear();
    ViewModeClick(QStringLiteral("Details1"));
    {
        // The guard batches the clearing of both item lists into one model update.
        TShellListModel::TUpdateGuard batch(FListModel);
        FListing.ClearAllItems();
        FListing.ClearShownItems();
    }
    RebuildColumns();

    TFilterRec filter;
    filter.Name = Edit2->text();
    filter.ByDate = CheckBox5->isChecked();
    // A day's bounds are the whole day: From from its first second, To to its last.
    filter.DateFrom = EncodeDateTime(DateTimePicker1->date(), 0, 0, 0);
    filter.DateTo = EncodeDateTime(DateTimePicker2->date(), 23, 59, 59);
    filter.BySize = CheckBox6->isChecked();
    filter.AtLeast = ComboBox1->currentIndex() == 0;
    filter.SizeKB = sizeKB;
    filter.Advanced = CheckBox7->isChecked();
    filter.OnlyMovies = CheckBox1->isChecked();
    filter.Hidden = CheckBox2->isChecked();
    filter.SubFolders = CheckBox3->isChecked();
    filter.CaseSensitive = CheckBox4->isChecked();

    FSearchResults->Begin(folder);
    // The busy cursor is held here until SearchEnd resets it.
    FSearchCursor = std::make_shared<THourglass>(true);
    // Cleared only after StopSearch set it, so the new worker starts unstopped.
    SearchStopRequested = false;
    Button1->setEnabled(false);
    Button3->setEnabled(false);
    FSearching = true;
    // Each search gets a new generation. A delivery is listed only while the window still exists
    // and its generation is current.
    const int generation = ++FSearchGeneration;
    const QPointer<TMoviscope_Main> self(this);
    auto* thread = new TSearchThread(folder, filter, [self, generation](const QStringList& paths) {
        if (self && self->FSearchGeneration == generation)
            self->AddSearchResults(paths);
    });
    // The termination callback passes the search's own generation, so SearchEnd can tell a current
    // search from one a later listing replaced.
    thread->OnTerminate = [self, generation](TThread*) {
        if (self)
            self->SearchEnd(generation);
    };
    thread->Start();
}

// Only asks the worker to stop. The buttons and cursor come back in SearchEnd when the thread
// terminates.
void TMoviscope_Main::Button2Click()
{
    SearchStopRequested = true;
}

// Does nothing when no search runs, and does not wait for the worker to end.
void TMoviscope_Main::StopSearch()
{
    if (!FSearching)
        return;
    SearchStopRequested = true;
    // Whatever the worker still hands over belongs to a list that is no longer shown.
    ++FSearchGeneration;
}

void TMoviscope_Main::AddSearchResult(const QString& path)
{
    AddSearchResults({path});
}

// Rows are announced with the number of items actually made. A batch that fails part-way lists
// only the items before the failure, and the error is rethrown only after EndAppendRows, so the
// model stays balanced.
void TMoviscope_Main::AddSearchResults(const QStringList& paths)
{
    // Entries are made first, then appended in one step; one that fails ends the batch (and
    // the walk, in the worker) after the ones before it are listed.
    std::vector<TShellItem> items;
    items.reserve(size_t(paths.size()));
    std::exception_ptr error;
    for (const QString& path : paths) {
        try {
            items.push_back(FSearchResults->MakeResult(path));
        } catch (...) {
            error = std::current_exception();
            break;
        }
    }
    FListModel->BeginAppendRows(int(items.size()));
    for (TShellItem& item : items)
        FSearchResults->Append(std::move(item));
    FListModel->EndAppendRows();
    if (error)
        std::rethrow_exception(error);
}

// The status text and first selection are updated only for the current generation. The buttons and
// the cursor are given back in either case.
void TMoviscope_Main::SearchEnd(int generation)
{
    FSearching = false;
    // A search that another listing stopped leaves that listing alone.
    if (generation == FSearchGeneration) {
        StatusBar1->SetPanelText(0, FListing.StatusText());
        SelectFirstItem();
    }
    Button1->setEnabled(true);
    Button3->setEnabled(true);
    FSearchCursor.reset();
}
