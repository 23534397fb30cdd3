// The raster picture that the model refers to by a forward declaration. It is
// a QImage, kept as 32-bit ARGB (bytes blue, green, red, alpha) with alpha
// that is not premultiplied, so pixels can be copied byte for byte.
#pragma once

#include <QImage>

#include <utility>

class TPicture : public QImage {
public:
    TPicture() = default;
    explicit TPicture(QImage Image) : QImage(std::move(Image)) {}
    TPicture(int Width, int Height) : QImage(Width, Height, QImage::Format_ARGB32) {
        fill(Qt::transparent);
    }
};
