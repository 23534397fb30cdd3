#include "app/window_palette.h"

#include <memory>
#include <optional>

#include <algorithm>

#include <QApplication>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// Fusion draws the edges of check boxes, radio buttons and text fields a
// shade darker than the window, which on the dark window all but vanishes.
// It takes that shade from the window colour the option carries, so the
// option handed on carries one that comes out as the control border.
class TDarkStyle final : public QProxyStyle {
public:
    TDarkStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                       const QWidget* Widget) const override {
        // Fusion's edge: the window colour darker by 140 (%), then lighter
        // by 110 for check boxes; darker by 150 for radio buttons.
        const auto EdgeSource = [](int Darker) {
            QColor Source = DarkControlBorder();
            int H = 0, S = 0, V = 0;
            Source.getHsv(&H, &S, &V);
            Source.setHsv(H, S, std::min(255, V * Darker / 100));
            return Source;
        };
        if (Element == PE_IndicatorCheckBox || Element == PE_IndicatorRadioButton) {
            if (const auto* Button = qstyleoption_cast<const QStyleOptionButton*>(Option)) {
                QStyleOptionButton Edged(*Button);
                Edged.palette.setColor(QPalette::Window, EdgeSource(Element == PE_IndicatorCheckBox ? 128 : 150));
                QProxyStyle::drawPrimitive(Element, &Edged, Painter, Widget);
                return;
            }
        }
        if (Element == PE_FrameLineEdit) {
            if (const auto* Frame = qstyleoption_cast<const QStyleOptionFrame*>(Option)) {
                QStyleOptionFrame Edged(*Frame);
                Edged.palette.setColor(QPalette::Window, EdgeSource(140));
                QProxyStyle::drawPrimitive(Element, &Edged, Painter, Widget);
                return;
            }
        }
        QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
    }
};

// The system's look, kept while the dark one is on.
struct TSystemLook {
    QString Style;
    QPalette Palette;
};
std::optional<TSystemLook> SavedLook;

}  // namespace

QColor DarkControlBorder() {
    return QColor(0x8B, 0x93, 0xA1);
}

QPalette DarkWindowPalette() {
    // The canvas' Dark slate, one step lighter for the window's frame.
    const QColor Ground(0x26, 0x2A, 0x33), Field(0x1E, 0x22, 0x2A), Button(0x2F, 0x35, 0x41);
    const QColor Text(0xE5, 0xE7, 0xEB), Muted(0x9C, 0xA3, 0xAF), Disabled(0x7C, 0x85, 0x94);
    QPalette P;
    P.setColor(QPalette::Window, Ground);
    P.setColor(QPalette::WindowText, Text);
    P.setColor(QPalette::Base, Field);
    P.setColor(QPalette::AlternateBase, QColor(0x27, 0x2B, 0x35));
    P.setColor(QPalette::Text, Text);
    P.setColor(QPalette::PlaceholderText, Muted);
    P.setColor(QPalette::Button, Button);
    P.setColor(QPalette::ButtonText, Text);
    P.setColor(QPalette::BrightText, QColor(0xF8, 0x71, 0x71));
    P.setColor(QPalette::ToolTipBase, QColor(0x2B, 0x31, 0x3C));
    P.setColor(QPalette::ToolTipText, Text);
    // Selected rows, checked marks and bars: 3:1 against the window and the
    // fields, and the white text on it 4.5:1.
    P.setColor(QPalette::Highlight, QColor(0x2E, 0x6C, 0xF2));
    P.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    P.setColor(QPalette::Link, QColor(0x60, 0xA5, 0xFA));
    P.setColor(QPalette::LinkVisited, QColor(0xA7, 0x8B, 0xFA));
    // Fusion's bevels and frames.
    P.setColor(QPalette::Light, QColor(0x3A, 0x40, 0x4C));
    P.setColor(QPalette::Midlight, QColor(0x33, 0x39, 0x46));
    P.setColor(QPalette::Mid, QColor(0x23, 0x27, 0x30));
    P.setColor(QPalette::Dark, QColor(0x15, 0x18, 0x1D));
    P.setColor(QPalette::Shadow, QColor(0x00, 0x00, 0x00));
    for (const QPalette::ColorRole Role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        P.setColor(QPalette::Disabled, Role, Disabled);
    P.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x3A, 0x40, 0x4C));
    return P;
}

void ApplyWindowPalette(bool Dark) {
    if (Dark == SavedLook.has_value()) return;
    if (Dark) {
        SavedLook = TSystemLook{QApplication::style()->name(), QApplication::palette()};
        QApplication::setStyle(new TDarkStyle);
        QApplication::setPalette(DarkWindowPalette());
        return;
    }
    if (QStyle* Style = QStyleFactory::create(SavedLook->Style)) QApplication::setStyle(Style);
    QApplication::setPalette(SavedLook->Palette);
    SavedLook.reset();
}

bool IsDarkPalette() {
    const QPalette P = QApplication::palette();
    return P.color(QPalette::Window).lightness() < P.color(QPalette::WindowText).lightness();
}
