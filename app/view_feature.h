// How the open machine is shown: the view's zoom and offsets over the
// surface, the look and the display choices, the grid, the three message
// overlays, and the drawing of the surface the render thread asks for.
//
// The offsets are written by the animation on the render thread while it
// runs and the zoom is read there, so those three stay atomics; everything
// else is the main thread's.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/feature.h"
#include "render/display_options.h"
#include "render/view_mapping.h"

class QImage;
class QPainter;
class TAnimation;
class TAppRegistry;
class TApplicationMessageRenderer;
class TGraphicLibrary;
class TRenderer;
struct TSelection;

class TViewFeature {
public:
    // Settings keep the choices; Renderer runs the drawing and the overlays'
    // pulse; Library is read at each drawing (it comes once the window is on
    // screen); Selection is drawn over the machine; Image is the surface
    // bitmap the window shows (not owned; may be null, then nothing is drawn).
    TViewFeature(TFeatureContext Context, TAppRegistry& Settings, TRenderer& Renderer,
                 const std::unique_ptr<TGraphicLibrary>& Library, const TSelection& Selection, QImage* Image);
    ~TViewFeature();
    TViewFeature(const TViewFeature&) = delete;
    TViewFeature& operator=(const TViewFeature&) = delete;

    // The animation whose marker is drawn while it runs.
    void ShowMarkerOf(const TAnimation* Value) { Marker = Value; }

    // Drawing, on the main thread (the render thread asks for it there).
    void Draw();
    void RequestRedraw();
    void RequestResize();
    // Run at the start of every drawing, and after it so the window can
    // show the new surface.
    void SetOnResize(std::function<void()> Handler);
    void SetOnSurfaceDrawn(std::function<void()> Handler) { OnSurfaceDrawn = std::move(Handler); }

    // The view's size and offsets as the window's scroll bars set them;
    // while an animation runs the offsets follow its marker instead.
    void SetView(int Width, int Height, int OffsetX, int OffsetY);
    int Width() const { return ViewWidth; }
    int Height() const { return ViewHeight; }
    int OffsetX() const { return OffsetXValue.load(); }
    int OffsetY() const { return OffsetYValue.load(); }
    // The mapping between the model and the surface as the view stands now.
    TViewMapping Mapping() const;
    // The view's scale (1 is 100 %). SetZoom keeps the model point under the
    // surface pixel (AnchorX, AnchorY) in place by moving the offsets, which
    // the window then shows on its scroll bars. FitMachine picks the zoom and
    // offsets that show every state with a margin, at most MaxZoom: View ▸
    // Fit may enlarge a small machine; a machine just read from a file is
    // fitted at most at 100 %, so one that fits is only centred.
    double Zoom() const { return ZoomValue.load(); }
    void SetZoom(double NewZoom, int AnchorX, int AnchorY);
    void FitMachine(double MaxZoom = 2.0);
    // Told after every fit, so that the window's scroll bars take the
    // fitted offsets (the next scroll or resize reads the view from them).
    void SetOnFitted(std::function<void()> Handler) { OnFitted = std::move(Handler); }
    // 100 % with the model's origin in the middle, as for a new machine.
    void Reset();
    // The model point (X, Y) at the view's centre, at the view's zoom; the
    // animation's marker calls it on the render thread.
    void CentreOn(int X, int Y);

    // The choices, each remembered: the look (0 Classic, 1 Modern, 2 Dark),
    // q0, q1, ... inside the states, labels with symbol ranges ("b–z"; on
    // unless turned off) and placing states on the grid.
    int Look() const { return LookValue; }
    void SetLook(int Value);
    bool StateNumbers() const { return StateNumbersValue; }
    void SetStateNumbers(bool Value);
    bool CompactLabels() const { return CompactLabelsValue; }
    void SetCompactLabels(bool Value);
    bool SnapToGrid() const { return SnapToGridValue; }
    void SetSnapToGrid(bool Value);
    // How the machine is drawn and picked by these choices.
    const TDisplayOptions& Display() const { return DisplayValue; }

    // Marks other features put on the drawing: the transitions and states a
    // test run took (null: none), and the coloured classes of equivalent
    // states of the machine with the given shape.
    void SetCoverage(const std::vector<std::uint8_t>* Transitions, const std::vector<std::uint8_t>* States);
    void SetStateClasses(std::vector<int> Fills, std::uint64_t Shape);
    // The states a message on screen names, ringed and numbered (empty: none).
    void SetNamedStates(std::vector<std::uint8_t> Named);
    // Forgets the marks of a machine going away.
    void ForgetMachineMarks();

    // The overlays: no machine, an incomplete machine, and the rest of the
    // sentence an animation is reading.
    void ShowNoMachine(bool Value);
    void ShowIncomplete(bool Value);
    void ShowSentence(bool Value);
    TApplicationMessageRenderer& NoMachineMessage() const { return *NoMachine; }
    TApplicationMessageRenderer& IncompleteMessage() const { return *Incomplete; }
    TApplicationMessageRenderer& SentenceMessage() const { return *Sentence; }

private:
    void DrawGrid(QPainter& Canvas) const;
    void ApplyLookToMessages();
    void ApplyDisplayChoices();

    TFeatureContext Context;
    TAppRegistry& Settings;
    TRenderer& Renderer;
    const std::unique_ptr<TGraphicLibrary>& Library;
    const TSelection& Selection;
    const TAnimation* Marker = nullptr;
    QImage* Image;
    std::function<void()> OnFitted;
    std::function<void()> OnResize;
    std::function<void()> OnSurfaceDrawn;

    TDisplayOptions DisplayValue;
    int LookValue = 0;
    bool StateNumbersValue = false;
    bool CompactLabelsValue = true;
    bool SnapToGridValue = false;
    std::unique_ptr<TApplicationMessageRenderer> NoMachine;
    std::unique_ptr<TApplicationMessageRenderer> Incomplete;
    std::unique_ptr<TApplicationMessageRenderer> Sentence;

    std::int32_t ViewWidth = 0;
    std::int32_t ViewHeight = 0;
    // Written by the animation on the render thread while it runs.
    std::atomic<std::int32_t> OffsetXValue{0};
    std::atomic<std::int32_t> OffsetYValue{0};
    // Read by the animation on the render thread, written by the main one.
    std::atomic<double> ZoomValue{1.0};
};
