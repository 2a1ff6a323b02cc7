// Reelstage's About box.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDialog(QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;   // "Reelstage version 1.0.0"
    // The default OK button, which accepts the dialog; both widgets are set by the constructor.
    QPushButton* Button1 = nullptr;
};
