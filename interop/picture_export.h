// The machine's drawing as a picture file: PNG at 1x, 2x or 4x, SVG and
// PDF. The picture is cropped to what is drawn (states, the first-state
// arrow, lines, loops, labels) with a margin, on white or transparent, and
// shows nothing of the editing: no grid, selection or animation. The
// caller's machine is only read; a copy with nothing selected is drawn.
#pragma once

#include <memory>
#include <string>

#include <QRect>

#include "model/machine.h"

class TGraphicLibrary;

enum class TPictureFormat { Png, Svg, Pdf };

struct TPictureOptions {
    TPictureFormat Format = TPictureFormat::Png;
    int Scale = 1;  // PNG only: 1, 2 or 4 pixels per model unit
    bool Transparent = false;
    bool CompactLabels = false;  // labels with symbol ranges
    // As the screen shows it: the look (0 Classic, 1 Modern, 2 Dark), whose
    // background is the picture's unless it is transparent, and q0, q1, ...
    // inside the states.
    int Look = 0;
    bool StateNumbers = false;
};

// Empty space left around the drawing, in model units.
constexpr int PictureMargin = 12;
// Pictures larger than this (model units a side, pixels in all) are refused:
// a machine spread that far is a damaged file, not a drawing to print.
constexpr int MaxPictureSide = 20000;
constexpr long long MaxPicturePixels = 64LL * 1024 * 1024;

// Draws Machine with the pictures of Library into Bytes. False, with an
// English sentence in Error, when the picture cannot be made.
bool ExportMachinePicture(const TMachine& Machine, const TGraphicLibrary& Library, const TPictureOptions& Options,
                          std::string& Bytes, std::string& Error);

// The model rectangle the picture shows: everything drawn, with the margin.
QRect PictureBounds(const TMachine& Machine, bool CompactLabels, int Look = 0);

// A copy of Machine for drawing only: the same states and transitions,
// taken under the machine's lock, pictures from Library.
std::unique_ptr<TMachine> CopyForDrawing(const TMachine& Machine, const TPictureSource* Library);
