#include "app/window_palette.h"

#include <memory>
#include <optional>

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace {

// The system's look, kept while the dark one is on.
struct TSystemLook {
    QString Style;
    QPalette Palette;
};
std::optional<TSystemLook> SavedLook;

}  // namespace

QPalette DarkWindowPalette() {
    // The canvas' Dark slate, one step lighter for the window's frame.
    const QColor Ground(0x26, 0x2A, 0x33), Field(0x1E, 0x22, 0x2A), Button(0x2F, 0x35, 0x41);
    const QColor Text(0xE5, 0xE7, 0xEB), Muted(0x9C, 0xA3, 0xAF), Disabled(0x7C, 0x85, 0x94);
    QPalette P;
    P.setColor(QPalette::Window, Ground);
    P.setColor(QPalette::WindowText, Text);
    P.setColor(QPalette::Base, Field);
    P.setColor(QPalette::AlternateBase, QColor(0x2A, 0x2F, 0x3A));
    P.setColor(QPalette::Text, Text);
    P.setColor(QPalette::PlaceholderText, Muted);
    P.setColor(QPalette::Button, Button);
    P.setColor(QPalette::ButtonText, Text);
    P.setColor(QPalette::BrightText, QColor(0xF8, 0x71, 0x71));
    P.setColor(QPalette::ToolTipBase, QColor(0x2B, 0x31, 0x3C));
    P.setColor(QPalette::ToolTipText, Text);
    P.setColor(QPalette::Highlight, QColor(0x25, 0x63, 0xEB));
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
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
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
