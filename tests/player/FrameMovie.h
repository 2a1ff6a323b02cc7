// Test movies whose frames tell themselves apart: frame k shows a rectangle in FrameColour(k)
// on the movie's background, so one pixel says which frame was drawn and where the stage went.
#pragma once

#include "tests/support/SwfWriter.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QRect>
#include <QThread>

#include <filesystem>
#include <functional>

namespace frametest {

constexpr QRgb kBackground = 0xFF0000FF;   // blue

inline QRgb FrameColour(int frame)
{
    static const QRgb colours[] = {0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF};
    return colours[(frame - 1) % 5];
}

// DefineShape (tag 2): a solid rectangle; coordinates in twips.
inline swftest::Bytes Rectangle(uint16_t id, QRgb colour, int x0, int y0, int x1, int y1)
{
    using namespace swftest;
    Bytes b;
    PutU16(b, id);
    PutBytes(b, Rect(x0, x1, y0, y1));
    PutU8(b, 1);        // one fill style
    PutU8(b, 0x00);     // solid
    PutU8(b, uint8_t(qRed(colour)));
    PutU8(b, uint8_t(qGreen(colour)));
    PutU8(b, uint8_t(qBlue(colour)));
    PutU8(b, 0);        // no line styles
    BitWriter bits;
    bits.WriteUB(1, 4); // fill index bits
    bits.WriteUB(0, 4); // line index bits
    const int nbits = SignedBitsFor({x0, y0, x1, y1, x1 - x0, y1 - y0, x0 - x1, y0 - y1});
    // Style change record: move to (x0, y0), fill style 0 := 1.
    bits.WriteUB(0, 1);
    bits.WriteUB(0, 1); bits.WriteUB(0, 1); bits.WriteUB(0, 1); bits.WriteUB(1, 1); bits.WriteUB(1, 1);
    bits.WriteUB(uint32_t(nbits), 5);
    bits.WriteSB(x0, nbits);
    bits.WriteSB(y0, nbits);
    bits.WriteUB(1, 1);
    const int d[4][2] = {{x1 - x0, 0}, {0, y1 - y0}, {x0 - x1, 0}, {0, y0 - y1}};
    for (const auto& e : d) {
        bits.WriteUB(1, 1);               // edge
        bits.WriteUB(1, 1);               // straight
        bits.WriteUB(uint32_t(nbits - 2), 4);
        bits.WriteUB(1, 1);               // general line
        bits.WriteSB(e[0], nbits);
        bits.WriteSB(e[1], nbits);
    }
    bits.WriteUB(0, 6);                   // end of shape
    PutBytes(b, bits.Data());
    return b;
}

inline swftest::Bytes Place(uint16_t id, bool replace)
{
    swftest::Bytes b;
    swftest::PutU8(b, replace ? 0x03 : 0x02);
    swftest::PutU16(b, 1);   // depth
    swftest::PutU16(b, id);
    return b;
}

// A movie of `frames` frames on a stage of widthPx by heightPx pixels (from xmin, ymin twips);
// each frame's rectangle covers `area` (pixels of the stage).
inline void WriteMovie(const std::filesystem::path& file, int widthPx, int heightPx, int frames,
                       QRect area, int xmin = 0, int ymin = 0, uint8_t fps = 12)
{
    swftest::SwfWriter w(6);
    w.Stage(xmin, xmin + widthPx * 20, ymin, ymin + heightPx * 20).FrameRate(fps).FrameCount(uint16_t(frames));
    w.SetBackgroundColor(0, 0, 255);
    for (int k = 1; k <= frames; ++k) {
        w.Tag(2, Rectangle(uint16_t(k), FrameColour(k), xmin + area.left() * 20, ymin + area.top() * 20,
                           xmin + (area.right() + 1) * 20, ymin + (area.bottom() + 1) * 20));
        w.Tag(26, Place(uint16_t(k), k > 1));
        w.ShowFrame();
    }
    w.End();
    w.WriteFile(file);
}

// Runs the event loop, deferred deletions included, until done() or the limit (ms) passes.
inline bool WaitUntil(const std::function<bool()>& done, int limitMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

// Lets pending events run for a while, deferred deletions included.
inline void Pump(int ms)
{
    WaitUntil([] { return false; }, ms);
}

} // namespace frametest
