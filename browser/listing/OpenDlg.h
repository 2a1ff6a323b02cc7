#pragma once
// The Open Location dialog: the user types a movie, application, folder or internet
// address and the program opens it. Also the file chooser behind the program's
// "open file" dialogs, replaceable for tests.

#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

// What a typed location is: 1 an existing file, 2 an existing folder, 3 an internet
// address ("http://", "https://" or "www." in any case), -1 nothing we can open.
// There are no drive letters here: a short text is a location only when it exists.
int ClassifyLocation(const QString& text);

// The file-system path a typed location names: "~" and "~/..." below home, a
// relative name below the current folder, cleaned.
QString ExpandLocation(const QString& text);

// The refusal shown for a location that names nothing.
QString LocationNotFoundText(const QString& text);

// The file-open dialog; filter in Qt's form ("Name (*.swf);;All Files (*)"). Returns
// the chosen file's full name, empty when cancelled.
QString ChooseOpenFile(QWidget* parent, const QString& filter);
using TOpenFileChooser = std::function<QString(QWidget* parent, const QString& filter)>;
// Returns the previous chooser; an empty function restores the real dialog.
TOpenFileChooser SetOpenFileChooser(TOpenFileChooser chooser);

class TLocationDialog : public QDialog {
    Q_OBJECT
public:
    explicit TLocationDialog(QWidget* owner);

    // Lists a folder in the owner; may throw (the dialog then stays open).
    std::function<void(const QString& path)> OnOpenFolder;

    static const QString OpenDialog1Filter;

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* cbLocation = nullptr;
    QPushButton* Button1 = nullptr;   // OK
    QPushButton* Button2 = nullptr;   // Cancel
    QPushButton* Button3 = nullptr;   // Browse

    void Button1Click();
    void Button3Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
