// The About box: the program's picture, name and version, the maker's notice and page, and
// the System Info and Tech Support buttons.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QStringList>

class QFrame;
class QPushButton;

// The maker's pages; each address carries the product's query.
extern const QString HomePageAddress;      // "Moviscope Homepage", "   Home   ", the About box's link
extern const QString ProductPageAddress;   // "Check for Update"
extern const QString SupportPageAddress;   // "&Tech Support"

// The desktop's system information tools, in order of preference: a program and its arguments.
struct TSystemInfoTool {
    QString Program;
    QStringList Arguments;
};
// The first tool of the list that is installed (found on PATH); an empty program when none is.
TSystemInfoTool FindSystemInfoTool();
extern const QString NoSystemInfoText;

// A label that is a link: hand cursor over it, a click opens the address.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    TLinkLabel(const QString& address, QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString FAddress;
};

class TAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDialog(QWidget* owner);

    void OKButtonClick();
    void SystemInfoClick();
    void TechSupportClick();

    QFrame* ImagePanel = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Maker = nullptr;
    TLinkLabel* HomeLink = nullptr;
    QLabel* Notice = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Warning = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* SystemInfoButton = nullptr;
    QPushButton* TechSupportButton = nullptr;
};
