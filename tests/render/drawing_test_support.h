// A graphic library of solid-coloured frames, so a drawn pixel tells which
// item and frame covers it, and helpers that build machines directly.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "model/machine.h"
#include "tests/model/model_test_support.h"
#include "render/graphic_library.h"

namespace drawing_test {

// An odd size has a true middle pixel: 21 / 2 = 10 leaves ten pixels on either side of the origin,
// so a test can step up to 10 pixels from a state's centre and still hit its frame.
constexpr int StateSize = 21;  // origin in the middle
constexpr int ArrowSize = 7;   // origin in the middle
constexpr int MarkerSize = 9;  // origin in the middle
constexpr int StartWidth = 5, StartHeight = 40;  // origin at the bottom middle: points up
constexpr int AnimStateFrames = 8;
constexpr int AnimTransitionFrames = 2;

// Kind and frame go into separate channels, so one pixel names both: kind 3, frame 2 gives (190,
// 180, 200). Kinds 0 to 3 and frames 0 to 2 stay within 255.
inline QColor StateColour(int Kind, int Frame) { return QColor(40 + 50 * Kind, 60 + 60 * Frame, 200); }
inline QColor ArrowColour(int Frame) { return Frame == 0 ? QColor(255, 0, 255) : QColor(160, 0, 160); }
inline QColor StartColour() { return QColor(0, 200, 200); }
inline QColor AnimStateColour(int Frame) { return QColor(10, 10, 20 + 10 * Frame); }
inline QColor AnimTransitionColour(int Frame) { return QColor(250, 128, 20 * Frame); }

// One row of equal solid frames.
inline void WriteStrip(const QString& File, int Width, int Height, int Frames, QColor (*Colour)(int))
{
    QImage Strip(Width * Frames, Height, QImage::Format_ARGB32);
    for (int F = 0; F < Frames; ++F)
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < Width; ++X) Strip.setPixelColor(F * Width + X, Y, Colour(F));
    // PNG keeps pixels without loss, which lets tests compare drawn colours exactly.
    Strip.save(File, "PNG");
}

inline std::string ItemLines(const std::string& Name, const std::string& File, int W, int H, int OX, int OY)
{
    // The leading blanks are part of the format: one before "item:", two before its fields.
    return " item:\n  name: " + Name + "\n  type: png\n  filename: " + File + "\n  width: " + std::to_string(W) +
           "\n  height: " + std::to_string(H) + "\n  originx: " + std::to_string(OX) +
           "\n  originy: " + std::to_string(OY) + "\n";
}

// The library lives in a temporary folder that goes with it.
class TTestLibrary {
public:
    explicit TTestLibrary(bool WithMarkers = true)
    {
        const QString Path = Folder.path() + "/";
        // The position here is also the Kind passed to StateColour, which the drawing tests call
        // with TStateKind values, so the order must follow that enumeration.
        static const char* const StateNames[] = {"State_normal", "State_accept", "State_accept_and_end",
                                                 "State_fail_and_end"};
        // WriteStrip takes a plain function pointer, and only a lambda without captures converts
        // to one; hence a literal kind in each.
        static QColor (*const StateColours[])(int) = {
            [](int F) { return StateColour(0, F); }, [](int F) { return StateColour(1, F); },
            [](int F) { return StateColour(2, F); }, [](int F) { return StateColour(3, F); }};
        std::string Config = "path: .\nitems:\n";
        for (int Kind = 0; Kind < 4; ++Kind) {
            const std::string File = "state" + std::to_string(Kind) + ".png";
            // The drawing tests expect frame 0 for a plain state, 1 for a selected one and 2 for
            // an incomplete one.
            WriteStrip(Path + QString::fromStdString(File), StateSize, StateSize, 3, StateColours[Kind]);
            Config += ItemLines(StateNames[Kind], File, StateSize, StateSize, StateSize / 2, StateSize / 2);
        }
        WriteStrip(Path + "arrow.png", ArrowSize, ArrowSize, 2, ArrowColour);
        Config += ItemLines("StateEventLineArrow", "arrow.png", ArrowSize, ArrowSize, ArrowSize / 2, ArrowSize / 2);
        WriteStrip(Path + "start.png", StartWidth, StartHeight, 1, [](int) { return StartColour(); });
        // The bottom row is StartHeight - 1 = 39, so the strip extends upwards from its origin.
        Config += ItemLines("Starting_state", "start.png", StartWidth, StartHeight, StartWidth / 2, StartHeight - 1);
        if (WithMarkers) {
            WriteStrip(Path + "anim_state.png", MarkerSize, MarkerSize, AnimStateFrames, AnimStateColour);
            Config += ItemLines("Anim_state", "anim_state.png", MarkerSize, MarkerSize, MarkerSize / 2,
                                MarkerSize / 2);
            WriteStrip(Path + "anim_event.png", MarkerSize, MarkerSize, AnimTransitionFrames, AnimTransitionColour);
            Config += ItemLines("Anim_event", "anim_event.png", MarkerSize, MarkerSize, MarkerSize / 2,
                                MarkerSize / 2);
        }
        // Loading opens the pictures, so it comes after they are all written.
        Library = std::make_unique<TGraphicLibrary>(nullptr, Path.toStdString());
        Loaded = Library->LoadFromBytes(Config, "test.glc");
    }

    // Declared before Library: it exists when the constructor writes the pictures, and is
    // destroyed after the library.
    QTemporaryDir Folder;
    std::unique_ptr<TGraphicLibrary> Library;
    // Kept for the fixture to assert on before it draws.
    bool Loaded = false;
};

// The model tests' builders: states anywhere, transitions in both lists.
using ::PutElse;
using ::PutTransition;
using ::PutState;

}  // namespace drawing_test
