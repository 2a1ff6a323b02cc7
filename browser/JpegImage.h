// JPEG files of pictures through libjpeg: stored thumbnails and captured frames.
#pragma once

#include <QByteArray>
#include <QImage>

// The bytes of a baseline JPEG file of the picture (alpha dropped), quality 1..100.
QByteArray EncodeJpeg(const QImage& image, int quality);

// The picture of a JPEG file as Format_RGB888; throws std::runtime_error with the decoder's
// message when the bytes are not a JPEG file it can read.
QImage DecodeJpeg(const QByteArray& bytes);
