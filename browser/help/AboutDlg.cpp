#include "browser/help/AboutDlg.h"

#include "browser/Globals.h"
#include "platform/shell/ShellExecute.h"

#include <QFrame>
#include <QLinearGradient>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

// The three page addresses carry the same query; the home link shows a shorter text than the
// address it opens.
const QString HomePageAddress = QStringLiteral("https://moviscope.example.org/?MV160");
const QString ProductPageAddress = QStringLiteral("https://moviscope.example.org/moviscope/?MV160");
const QString SupportPageAddress = QStringLiteral("https://moviscope.example.org/support/?MV160");

const QString NoSystemInfoText = QStringLiteral(
    "No system information tool is installed.\n\n"
    "Install one, such as \"hardinfo\" or \"kinfocenter\", to see the system information here.");

// Checks the tools in list order and returns the first one QStandardPaths::findExecutable locates,
// with the full path it found in place of the bare name. Neither entry has arguments, so Arguments
// is always empty here. When no tool is found the result is default-constructed, and its empty
// Program is what SystemInfoClick treats as no tool.
TSystemInfoTool FindSystemInfoTool()
{
    const TSystemInfoTool tools[] = {
        {QStringLiteral("hardinfo"), {}},
        {QStringLiteral("kinfocenter"), {}},
    };
    for (const TSystemInfoTool& tool : tools) {
        const QString found = QStandardPaths::findExecutable(tool.Program);
        if (!found.isEmpty())
            return {found, tool.Arguments};
    }
    return {};
}

namespace {

// The program's picture: the movie mark on a dark stage, with the name under it.
class TAboutPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints everything on each call: a vertical gradient over the whole widget, the icon from the
    // resource file scaled into a 72-pixel square, then three centred lines of text. All positions
    // are fixed pixels chosen for the 125 by 201 size set in the dialog constructor, so a
    // different size keeps the text at the same heights.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient stage(0, 0, 0, height());
        stage.setColorAt(0, QColor(22, 44, 92));
        stage.setColorAt(1, QColor(6, 10, 24));
        p.fillRect(rect(), stage);
        const QPixmap mark(QStringLiteral(":/icons/movie.png"));
        const int side = 72;
        // Centred horizontally: with a width of 125, (125 - 72) / 2 = 26, so the mark spans x 26
        // to 98 and y 34 to 106, just above the title line at 118.
        p.drawPixmap(QRect((width() - side) / 2, 34, side, side), mark);
        QFont title = font();
        title.setBold(true);
        title.setPixelSize(17);
        p.setFont(title);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 118, width(), 24), Qt::AlignCenter, QStringLiteral("Moviscope"));
        QFont small = font();
        small.setPixelSize(11);
        p.setFont(small);
        p.setPen(QColor(170, 190, 230));
        p.drawText(QRect(0, 142, width(), 18), Qt::AlignCenter, QStringLiteral("Flash movie browser"));
        p.drawText(QRect(0, 172, width(), 18), Qt::AlignCenter, QStringLiteral("1.6"));
    }
};

// Sets the label's text colour to mid grey through its own palette and returns the same label, so
// it can wrap the construction of a new label inline.
QLabel* Grey(QLabel* label)
{
    QPalette grey = label->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    label->setPalette(grey);
    return label;
}

} // namespace

// The link look comes from the palette and an underlined font, not from rich text, so the shown
// text and the address opened (FAddress) are set separately.
TLinkLabel::TLinkLabel(const QString& address, QWidget* parent) : QLabel(parent), FAddress(address)
{
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    setPalette(blue);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    // Qt keeps the hand over the label and the default cursor elsewhere.
    setCursor(Qt::PointingHandCursor);
}

// Opens the address only when the left button is released inside the label, so pressing on the
// link and dragging off it opens nothing; the base handler still runs for every release.
void TLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        ShellExecuteOpen(FAddress);
    QLabel::mouseReleaseEvent(event);
}

// The dialog is fixed at 450 by 302 and every child is placed with absolute coordinates that
// depend on those two numbers; changing the size means changing the geometry below as well.
TAboutDialog::TAboutDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("About Moviscope..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(450, 302);

    ImagePanel = new QFrame(this);
    ImagePanel->setObjectName(QStringLiteral("ImagePanel"));
    ImagePanel->setFrameShape(QFrame::Panel);
    ImagePanel->setFrameShadow(QFrame::Sunken);
    ImagePanel->setLineWidth(1);
    ImagePanel->setGeometry(6, 7, 127, 203);
    auto* picture = new TAboutPicture(ImagePanel);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setAccessibleName(QStringLiteral("Moviscope"));
    picture->setGeometry(1, 1, 125, 201);

    // The right-hand column starts at x 146 and stops 8 pixels before the right edge: 450 - 146 -
    // 8 = 296 pixels wide.
    const int left = 146, width = 450 - left - 8;
    ProductName = new QLabel(QStringLiteral("Moviscope version ") + VersionText, this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    ProductName->setGeometry(left, 12, width, 20);

    Maker = new QLabel(QStringLiteral("Made by the Moviscope project."), this);
    Maker->setObjectName(QStringLiteral("Maker"));
    Maker->setGeometry(left, 38, width, 18);

    HomeLink = new TLinkLabel(HomePageAddress, this);
    HomeLink->setObjectName(QStringLiteral("HomeLink"));
    HomeLink->setText(QStringLiteral("https://moviscope.example.org/"));
    HomeLink->setAccessibleName(QStringLiteral("Moviscope home page"));
    HomeLink->setGeometry(left, 60, width, 18);

    // Grey returns its argument, so the label is coloured as it is created.
    Notice = Grey(new QLabel(QStringLiteral(
        "This program builds on the Shockwave Flash\n"
        "file format, which belongs to its maker.\n"
        "All other trademarks and names belong to\n"
        "their respective owners."), this));
    Notice->setObjectName(QStringLiteral("Notice"));
    Notice->setGeometry(left, 92, width, 76);
    Notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(6, 218, 438, 2);

    Warning = Grey(new QLabel(QStringLiteral(
        "Warning: this program is protected by copyright law. Copying or passing it on is allowed "
        "only as its licence permits."), this));
    Warning->setObjectName(QStringLiteral("Warning"));
    QFont small = Warning->font();
    // Scales the inherited point size to 85%; for example, a 10-point font becomes 8.5 points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    Warning->setFont(small);
    Warning->setWordWrap(true);
    Warning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Warning->setGeometry(8, 226, 434, 36);

    // Each button is 93 by 22 and sits 8 pixels above the bottom edge: y = 302 - 8 - 22 = 272. The
    // x positions 151, 250 and 349 step by 99, leaving 6 pixels between buttons, and 349 + 93 =
    // 442 ends 8 pixels from the right edge.
    const auto button = [this](const char* name, const QString& caption, int x) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 302 - 8 - 22, 93, 22);
        return b;
    };
    OKButton = button("OKButton", QStringLiteral("&OK"), 151);
    SystemInfoButton = button("SystemInfoButton", QStringLiteral("&System Info"), 250);
    TechSupportButton = button("TechSupportButton", QStringLiteral("&Tech Support"), 349);
    // As the default button, OK also answers Enter, which closes the dialog through accept.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutDialog::OKButtonClick);
    connect(SystemInfoButton, &QPushButton::clicked, this, &TAboutDialog::SystemInfoClick);
    connect(TechSupportButton, &QPushButton::clicked, this, &TAboutDialog::TechSupportClick);

    // Centres the dialog over the owner's top-level window, since 225 and 151 are half of 450 and
    // 302; without an owner the window system chooses the place.
    if (owner)
        move(owner->window()->geometry().center() - QPoint(225, 151));
}

void TAboutDialog::OKButtonClick()
{
    accept();
}

void TAboutDialog::SystemInfoClick()
{
    const TSystemInfoTool tool = FindSystemInfoTool();
    // The short-circuit keeps an empty program from reaching startDetached; a missing tool and a
    // failed start both show the same message, modally over the dialog.
    if (tool.Program.isEmpty() || !QProcess::startDetached(tool.Program, tool.Arguments)) {
        QMessageBox box(QMessageBox::Information, windowTitle(), NoSystemInfoText, QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("NoSystemInfoMessage"));
        box.exec();
    }
}

void TAboutDialog::TechSupportClick()
{
    ShellExecuteOpen(SupportPageAddress);
}
