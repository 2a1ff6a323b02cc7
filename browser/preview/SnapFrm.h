// SnapFrm: saving the frame the preview shows as a picture in the capture folder.
//
// The frame is not taken from the screen: an invisible TSnapForm loads the same movie into its
// own control at the movie's stage size, goes to the same frame once the control reports ready
// state 4, paints it into a 24-bit bitmap and saves it as a bitmap file or a JPEG file under
// the first free name "CAP" + number. The form frees itself afterwards, and also when the movie
// fails to load or never becomes ready.
#pragma once

#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

class TShockwaveFlash;

// ".BMP" for image format 0, ".JPG" for 1, empty for any other value.
QString CaptureExtension(int imageFormat);

// The capture command: a snap form for the preview's movie and frame, sized to stage. The
// preview plays on afterwards. Does nothing without a movie; refuses a stage of size 0.
// Returns the form, which says Saved when the picture is written; nullptr without a movie.
class TSnapForm;
TSnapForm* StartCapture(QWidget* owner, TShockwaveFlash& preview, QSize stage);

class TSnapForm : public QWidget {
    Q_OBJECT
public:
    explicit TSnapForm(QWidget* owner);
    ~TSnapForm() override;

    TShockwaveFlash* Flash = nullptr;
    int FFrame = 1;

    QSize ClientSize() const { return FClientSize; }
    void SetClientSize(const QSize& size);

    // The first name folder + "CAP" + FourDigits(n) + the extension of Settings.ImageFormat
    // that names no file. Numbers past 9999 take more digits, so a full folder still gives one.
    static QString NextCaptureName(const QString& folder);

    // How long the movie may take to become ready before the form gives up; tests shorten it.
    static int LoadTimeoutMs;

    void FlashReadyStateChange(int newState);
    void SaveSnapshot();
    void FormClose();

signals:
    void Saved(const QString& fileName);

private:
    void GiveUp(const QString& reason);

    QSize FClientSize;
    QTimer FTimeout;
    bool FClosed = false;
};
