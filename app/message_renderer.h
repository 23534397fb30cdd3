// One line of large bold text over the top-left corner of the surface whose
// opacity pulses slowly while it is shown: the no-machine, incomplete-machine
// and remaining-sentence messages.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "render/picture.h"

class QPainter;
class TRenderer;
struct TTheme;

class TApplicationMessageRenderer {
public:
    // Text is a translation key or a text shown unchanged; Style 0 is blue,
    // 2 red. Starts hidden at full opacity. Renderer runs the pulse (none:
    // no pulse); Translate turns a key into its text (none: shown as it is).
    TApplicationMessageRenderer(std::string Text, int Style, TRenderer* Renderer,
                                std::function<std::string(const std::string&)> Translate);
    // Removes its pending pulse steps so none runs against a dead overlay.
    ~TApplicationMessageRenderer();
    TApplicationMessageRenderer(const TApplicationMessageRenderer&) = delete;
    TApplicationMessageRenderer& operator=(const TApplicationMessageRenderer&) = delete;

    void SetVisible(bool Value);
    // With a theme, the text is shown steadily in a rounded badge in its
    // colours instead of pulsing; null goes back to the pulse.
    void SetBadge(const TTheme* Theme);
    bool IsVisible() const { return Visible.load(); }
    void SetText(std::string Value) { Text = std::move(Value); }
    const std::string& GetText() const { return Text; }
    // Paints the overlay when shown (main thread): as much of the text as
    // fits on the canvas, cut with an ellipsis.
    void Render(QPainter& Canvas) const;
    // One pulse step (render thread).
    void FadeStep(bool& Redraw);

    static constexpr int FadeInterval = 40;  // ms between pulse steps
    static constexpr int FontHeight = 26;
    // At most this many bytes of pictures are kept for the pulse; on a very
    // wide surface the opacities beyond it are built as they are drawn.
    static constexpr std::size_t CacheLimit = std::size_t{16} << 20;

    // What the last Render showed, after fitting it to the canvas.
    const std::string& ShownText() const { return Shown; }
    std::size_t CachedBytes() const { return CacheBytes; }

    int Style;
    std::string Text;
    std::atomic<std::uint8_t> Alpha{255};
    std::atomic<bool> Rising{false};
    std::atomic<bool> Visible{false};

private:
    TRenderer* Renderer;  // not owned
    std::function<std::string(const std::string&)> Translate;
    void ScheduleFadeStep(unsigned Generation);
    void RenderBadge(QPainter& Canvas, const std::string& S) const;
    std::atomic<const TTheme*> Badge{nullptr};
    void RunFadeStep(bool& Redraw, unsigned Generation);
    std::atomic<unsigned> Chain{0};  // the pulse chain now running

    // The pulse redraws the whole surface 25 times a second while the text
    // stays the same, so each opacity's picture is built once per text and
    // canvas width (main thread only).
    mutable std::string CachedText;
    mutable int CachedStyle = -1;
    mutable int CachedWidth = -1;
    mutable std::string Shown;
    mutable std::size_t CacheBytes = 0;
    mutable TPicture CachedColour;
    mutable std::array<std::unique_ptr<TPicture>, 256> CachedPictures;
};
