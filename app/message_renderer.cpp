#include "app/message_renderer.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>

#include "render/primitives.h"
#include "render/renderer.h"
#include "render/theme.h"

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

// The font CreateTextBitmap draws the overlay in.
QFont OverlayFont() {
    QFont Font = QGuiApplication::font();
    Font.setPixelSize(TApplicationMessageRenderer::FontHeight);
    Font.setBold(true);
    Font.setStyleStrategy(QFont::PreferAntialias);
    return Font;
}

// As much of S as fits in Width pixels of the overlay's picture, cut with an
// ellipsis. A remaining sentence may hold millions of symbols: it is cut
// before it is measured, since laying it out whole would cost as much as
// drawing it. No glyph is narrower than a pixel and no character longer than
// four bytes, so what is cut off could never have fitted.
std::string FitToWidth(const std::string& S, int Width) {
    const int Room = std::max(0, Width - 3);  // the picture's margin
    std::size_t Cut = std::min(S.size(), static_cast<std::size_t>(Room) * 4 + 4);
    while (Cut > 0 && Cut < S.size() && (static_cast<unsigned char>(S[Cut]) & 0xC0) == 0x80) --Cut;
    const QString Head = QString::fromUtf8(S.data(), static_cast<qsizetype>(Cut));
    TPicture Probe(1, 1);  // measured at the resolution drawn at
    return QFontMetrics(OverlayFont(), &Probe).elidedText(Head, Qt::ElideRight, Room).toStdString();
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

TApplicationMessageRenderer::TApplicationMessageRenderer(std::string Text, int Style, TRenderer* Renderer,
                                                         std::function<std::string(const std::string&)> Translate)
    : Style(Style), Text(std::move(Text)), Renderer(Renderer), Translate(std::move(Translate)) {}

TApplicationMessageRenderer::~TApplicationMessageRenderer() {
    if (Renderer) Renderer->RemoveJobs(this);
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
    } else if (Renderer) {
        Renderer->RequestRedraw();
    }
}

void TApplicationMessageRenderer::SetBadge(const TTheme* Theme) {
    const TTheme* Was = Badge.exchange(Theme);
    // Back to the pulse: a new chain starts it, as showing does.
    if (Was && !Theme && Visible.load()) {
        Alpha.store(255);
        Rising.store(false);
        ScheduleFadeStep(++Chain);
    }
}

void TApplicationMessageRenderer::ScheduleFadeStep(unsigned Generation) {
    if (!Renderer) return;
    // A badge stands still: the chain ends here and spares the redraws.
    if (Badge.load()) return;
    Renderer->AddJobIn(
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

void TApplicationMessageRenderer::RenderBadge(QPainter& Canvas, const std::string& S) const {
    const TTheme& Theme = *Badge.load();
    const int Width = Canvas.device() ? Canvas.device()->width() : 0;
    QFont Font = QGuiApplication::font();
    Font.setPixelSize(15);
    Font.setBold(Style == 2);
    const QFontMetrics Metrics(Font);
    constexpr int Margin = 10, PadX = 12, PadY = 6;
    // Cut before it is measured, as FitToWidth does: no glyph is narrower
    // than a pixel nor a character longer than four bytes.
    std::size_t Cut = std::min(S.size(), static_cast<std::size_t>(std::max(Width, 0)) * 4 + 4);
    while (Cut > 0 && Cut < S.size() && (static_cast<unsigned char>(S[Cut]) & 0xC0) == 0x80) --Cut;
    const QString Line = Metrics.elidedText(QString::fromUtf8(S.data(), static_cast<qsizetype>(Cut)), Qt::ElideRight,
                                            std::max(0, Width - 2 * Margin - 2 * PadX));
    const QRect Box(Margin, Margin, Metrics.horizontalAdvance(Line) + 2 * PadX, Metrics.height() + 2 * PadY);
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    Canvas.setPen(QPen(Style == 2 ? Theme.Warn : Theme.BadgeEdge, 1.2));
    Canvas.setBrush(Theme.BadgeFill);
    Canvas.drawRoundedRect(QRectF(Box).adjusted(0.5, 0.5, -0.5, -0.5), Box.height() / 2.0, Box.height() / 2.0);
    Canvas.setFont(Font);
    Canvas.setPen(Theme.BadgeText);
    Canvas.drawText(Box, Qt::AlignCenter, Line);
    Canvas.restore();
}

void TApplicationMessageRenderer::Render(QPainter& Canvas) const {
    if (!Visible.load()) return;
    if (Badge.load()) {
        RenderBadge(Canvas, Translate ? Translate(Text) : Text);
        return;
    }
    std::string S = Translate ? Translate(Text) : Text;
    const int Width = Canvas.device() ? Canvas.device()->width() : 0;
    if (S != CachedText || Style != CachedStyle || Width != CachedWidth) {
        Shown = FitToWidth(S, Width);
        CachedText = std::move(S);
        CachedStyle = Style;
        CachedWidth = Width;
        CachedColour = BuildColour(Shown, StyleColour(Style));
        for (auto& Picture : CachedPictures) Picture.reset();
        CacheBytes = 0;
    }
    const std::uint8_t A = Alpha.load();
    if (!CachedPictures[A]) {
        TPicture Picture = BuildPicture(Shown, CachedColour, A);
        const auto Bytes = static_cast<std::size_t>(Picture.sizeInBytes());
        if (CacheBytes + Bytes > CacheLimit) {
            Canvas.drawImage(0, 0, Picture);
            return;
        }
        CacheBytes += Bytes;
        CachedPictures[A] = std::make_unique<TPicture>(std::move(Picture));
    }
    Canvas.drawImage(0, 0, *CachedPictures[A]);
}
