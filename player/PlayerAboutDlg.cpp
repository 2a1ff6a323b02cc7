/*
 * Builds the About box in code: a bold version line, two maker lines, three grey notice lines and
 * a right-aligned OK button that accepts the dialog. Every widget and layout is parented to the
 * dialog, which deletes them. The dialog has a fixed size and, when it has an owner, is centred on
 * it.
 */
#include "player/PlayerAboutDlg.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

TAboutDialog::TAboutDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("About"));
    // Removes the help button from the title bar.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(1);

    Label1 = new QLabel(QStringLiteral("Reelstage version 1.0.0"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    layout->addWidget(Label1);

    const char* maker[] = {"Made by the Moviscope project", "https://moviscope.example.org/"};
    for (const char* line : maker)
        layout->addWidget(new QLabel(QString::fromUtf8(line), this));

    const char* notice[] = {
        "This program is based on technology of flash ActiveX component,",
        "Shockwaveflash, flash is a trademark of Macromedia Inc. All other",
        "trademark and names are properties of their respective owners.",
    };
    for (const char* line : notice) {
        auto* label = new QLabel(QString::fromUtf8(line), this);
        QPalette grey = label->palette();
        // WindowText is changed in each label's own palette, so only the notice lines turn grey.
        grey.setColor(QPalette::WindowText, Qt::gray);
        label->setPalette(grey);
        layout->addWidget(label);
    }

    auto* buttons = new QHBoxLayout;
    // The stretch before the button pushes OK to the right edge.
    buttons->addStretch();
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);

    // A fixed dialog of the design size, grown only when the system font needs more room.
    const QSize size = QSize(352, 116).expandedTo(sizeHint());
    setFixedSize(size);
    // Centred on the owner's geometry; without an owner, the window system places the dialog.
    if (owner)
        move(owner->geometry().center() - QPoint(size.width() / 2, size.height() / 2));
}
