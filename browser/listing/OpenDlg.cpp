/*
 * Runs the Open Location dialog and its helpers. ExpandLocation turns typed text into an absolute,
 * cleaned path, and ClassifyLocation sorts it into file, folder, internet address or nothing.
 * Button1Click acts on that class: files and addresses go to the shell, folders go to
 * OnOpenFolder, and anything else brings a not-found box. Enter in the location box is caught by
 * the dialog's event filter and acts as OK. File choosing goes through a replaceable chooser that
 * falls back to Qt's file dialog.
 */
#include "browser/listing/OpenDlg.h"

#include "platform/shell/FileName.h"
#include "platform/shell/MyComputerFolder.h"
#include "platform/shell/ShellExecute.h"
#include "platform/vcl/ErrorReport.h"
#include "platform/vcl/FormScale.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <sys/stat.h>

namespace {

// A function-local static, so the chooser exists on first use whatever the order of static
// initialisation; it starts empty.
TOpenFileChooser& Chooser()
{
    static TOpenFileChooser chooser;
    return chooser;
}

template <typename W>
W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

// "~" and "~/..." start at the home folder, and other relative text starts at the process's
// current directory: with current "/home/u", "a/../b.swf" becomes "/home/u/b.swf". "~x" is treated
// as relative, giving "/home/u/~x".
QString ExpandLocation(const QString& text)
{
    QString path = text;
    if (path == QLatin1String("~"))
        path = HomePath();
    else if (path.startsWith(QLatin1String("~/")))
        path = HomePath() + path.mid(1);
    else if (!path.startsWith(QLatin1Char('/')))
        path = QDir::current().absoluteFilePath(path);
    return QDir::cleanPath(path);
}

// Returns -1 for nothing found, 1 for a file, 2 for a folder and 3 for an internet address. stat
// follows links, so a link to a folder counts as 2. The address test comes only after the file
// system fails, so a local name wins over an address spelled the same.
int ClassifyLocation(const QString& text)
{
    if (text.isEmpty())
        return -1;
    const QByteArray path = EncodeFileName(ExpandLocation(text));
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 2 : 1;
    // A dangling link is still a name the file system has: it is handed over as a
    // file, like any other match.
    if (::lstat(path.constData(), &st) == 0)
        return 1;
    return IsInternetAddress(text) ? 3 : -1;
}

QString LocationNotFoundText(const QString& text)
{
    return QStringLiteral("Moviscope cannot find '") + text
         + QStringLiteral("', Please make sure you typed the name correctly and then try it again.");
}

QString ChooseOpenFile(QWidget* parent, const QString& filter)
{
    // An empty chooser tests false, so Qt's dialog is used until SetOpenFileChooser installs one.
    if (const TOpenFileChooser& chooser = Chooser())
        return chooser(parent, filter);
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

// Returns the previous chooser so the caller can put it back.
TOpenFileChooser SetOpenFileChooser(TOpenFileChooser chooser)
{
    TOpenFileChooser old = std::move(Chooser());
    Chooser() = std::move(chooser);
    return old;
}

const QString TLocationDialog::OpenDialog1Filter = QStringLiteral(
    "Shockwave Flash Movies (*.swf);;Application files (*.exe);;All Files (*)");

TLocationDialog::TLocationDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("LocationDialog"));
    setWindowTitle(QStringLiteral("Open"));
    // The design's sizes are for its small bitmap font: every one is scaled to the real font.
    const TDesignScale scale(this);
    setFixedSize(scale.Size({342, 128}));

    Image1 = Named(new QLabel(this), "Image1");
    Image1->setGeometry(QRect(scale.Point({8, 8}), QSize(32, 32)));
    Image1->setPixmap(QIcon(QStringLiteral(":/icons/movie.png")).pixmap(32, 32));
    Image1->setAccessibleName(QStringLiteral("Open"));

    Label1 = Named(new QLabel(QStringLiteral("Please enter the name of flash movie, application, folder,"), this),
                   "Label1");
    Label1->setGeometry(scale.Rect({48, 8, 290, 16}));
    Label2 = Named(new QLabel(QStringLiteral("or internet resource, Moviscope will open it for you."), this),
                   "Label2");
    Label2->setGeometry(scale.Rect({48, 24, 290, 16}));

    Label3 = Named(new QLabel(QStringLiteral("&Open"), this), "Label3");
    Label3->setGeometry(scale.Rect({8, 56, 36, 21}));
    cbLocation = Named(new QComboBox(this), "cbLocation");
    cbLocation->setEditable(true);
    // Typed text is never added to the list.
    cbLocation->setInsertPolicy(QComboBox::NoInsert);
    cbLocation->setCompleter(nullptr);
    cbLocation->setGeometry(scale.Rect({48, 54, 269, 22}));
    cbLocation->setAccessibleName(QStringLiteral("Location"));
    Label3->setBuddy(cbLocation);
    // Both the combo box and its line edit are hooked, because a key may reach the line edit
    // directly.
    cbLocation->lineEdit()->installEventFilter(this);
    cbLocation->installEventFilter(this);

    Button1 = Named(new QPushButton(QStringLiteral("OK"), this), "Button1");
    Button1->setGeometry(scale.Rect({104, 92, 75, 25}));
    Button2 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button2");
    Button2->setGeometry(scale.Rect({184, 92, 75, 25}));
    Button3 = Named(new QPushButton(QStringLiteral("Browse"), this), "Button3");
    Button3->setGeometry(scale.Rect({264, 92, 75, 25}));
    // Enter is cbLocation's, not a default button's.
    for (QPushButton* b : {Button1, Button2, Button3})
        b->setAutoDefault(false);

    connect(Button1, &QPushButton::clicked, this, Reported([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, Reported([this] { Button3Click(); }));
    cbLocation->setFocus();
}

// Enter from either watched object runs OK and is consumed; other events go on as usual.
bool TLocationDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RunReported([this] { Button1Click(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TLocationDialog::Button1Click()
{
    const QString text = cbLocation->currentText();
    switch (ClassifyLocation(text)) {
    case 1:
        ShellExecuteOpen(ExpandLocation(text));
        accept();
        break;
    case 2:
        // Without OnOpenFolder a folder is still accepted, but nothing opens it.
        if (OnOpenFolder)
            OnOpenFolder(ExpandLocation(text));
        accept();
        break;
    case 3:
        // An address is handed over as typed, because expanding it would treat it as a relative
        // path.
        ShellExecuteOpen(text);
        accept();
        break;
    default: {
        // The dialog stays open, so the user can correct the text.
        QMessageBox box(QMessageBox::Critical, text, LocationNotFoundText(text), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("LocationNotFound"));
        box.exec();
        break;
    }
    }
}

void TLocationDialog::Button3Click()
{
    const QString file = ChooseOpenFile(this, OpenDialog1Filter);
    // A cancelled browse returns empty and leaves the box alone; a chosen file only fills the box,
    // and OK still has to be pressed.
    if (!file.isEmpty())
        cbLocation->setEditText(file);
}
