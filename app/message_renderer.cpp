#include "app/message_renderer.h"

#include <QPainter>

#include "app/appcontrol.h"
#include "render/primitives.h"
#include "render/renderer.h"

namespace {

QRgb StyleColour(int Style) {
    return Style == 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
}

// The text in the style colour with the opacity as alpha: the colour comes
// from a bitmap on white, the alpha from the same text drawn in grey level
// Alpha on black, so the glyphs' smoothed edges fade out too.
TPicture BuildColour(const std::string& S, QRgb Colour) {
    return CreateTextBitmap(S, qRed(Colour), qGreen(Colour), qBlue(Colour), 255, 255, 255,
                            TApplicationMessageRenderer::FontHeight, fsBold);
}

TPicture BuildPicture(const std::string& S, const TPicture& ColourBitmap, std::uint8_t Alpha) {
    const TPicture Mask = CreateTextBitmap(S, Alpha, Alpha, Alpha, 0, 0, 0,
                                           TApplicationMessageRenderer::FontHeight, fsBold);
    TPicture Picture(ColourBitmap.width(), ColourBitmap.height());
    const int W = std::min(ColourBitmap.width(), Mask.width());
    const int H = std::min(ColourBitmap.height(), Mask.height());
    for (int Y = 0; Y < H; ++Y) {
        const QRgb* C = reinterpret_cast<const QRgb*>(ColourBitmap.constScanLine(Y));
        const QRgb* M = reinterpret_cast<const QRgb*>(Mask.constScanLine(Y));
        QRgb* P = reinterpret_cast<QRgb*>(Picture.scanLine(Y));
        for (int X = 0; X < W; ++X) P[X] = qRgba(qRed(C[X]), qGreen(C[X]), qBlue(C[X]), qBlue(M[X]));
    }
    return Picture;
}

}  // namespace

TApplicationMessageRenderer::TApplicationMessageRenderer(std::string Text, int Style, TApplicationControl* Control)
    : Style(Style), Text(std::move(Text)), Control(Control) {}

TApplicationMessageRenderer::~TApplicationMessageRenderer() {
    if (Control && Control->Renderer) Control->Renderer->RemoveJobs(this);
}

void TApplicationMessageRenderer::SetVisible(bool Value) {
    if (Visible.load() == Value) return;
    Visible.store(Value);
    if (Value) {
        Alpha.store(255);
        Rising.store(false);
        // A step of an earlier showing may still be queued: the new chain
        // replaces it, so the pulse never runs twice as fast.
        ScheduleFadeStep(++Chain);
    } else if (Control && Control->Renderer) {
        Control->Renderer->RequestRedraw();
    }
}

void TApplicationMessageRenderer::ScheduleFadeStep(unsigned Generation) {
    if (!Control || !Control->Renderer) return;
    Control->Renderer->AddJobIn(
        this, [this, Generation](bool& Redraw) { RunFadeStep(Redraw, Generation); }, FadeInterval);
}

void TApplicationMessageRenderer::FadeStep(bool& Redraw) {
    RunFadeStep(Redraw, Chain.load());
}

void TApplicationMessageRenderer::RunFadeStep(bool& Redraw, unsigned Generation) {
    Redraw = false;
    if (!Visible.load() || Generation != Chain.load()) return;
    const bool Up = Rising.load();
    const int Next = Alpha.load() + (Up ? 4 : -4);
    Alpha.store(static_cast<std::uint8_t>(Next));
    if (Next == 255)
        Rising.store(false);
    else if (Next <= 64)
        Rising.store(true);
    Redraw = true;
    ScheduleFadeStep(Generation);
}

void TApplicationMessageRenderer::Render(QPainter& Canvas) const {
    if (!Visible.load()) return;
    const std::string S = Control ? Control->GetText(Text) : Text;
    if (S != CachedText || Style != CachedStyle) {
        CachedText = S;
        CachedStyle = Style;
        CachedColour = BuildColour(S, StyleColour(Style));
        for (auto& Picture : CachedPictures) Picture.reset();
    }
    const std::uint8_t A = Alpha.load();
    if (!CachedPictures[A]) CachedPictures[A] = std::make_unique<TPicture>(BuildPicture(S, CachedColour, A));
    Canvas.drawImage(0, 0, *CachedPictures[A]);
}
