// The dark window: every text readable (4.5:1) and every control's marks
// visible (3:1, the rule for what is not text) against what they stand on,
// checked over the palette and on the drawn controls themselves.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/window_palette.h"
#include "render/theme.h"

namespace {

TEST(AppWindowPalette, DarkTextsAndControlMarksStandOutFromTheirGround) {
    const QPalette P = DarkWindowPalette();
    const auto Colour = [&P](QPalette::ColorRole Role) { return P.color(QPalette::Active, Role); };
    // Texts on the grounds they are drawn on.
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> Texts[] = {
        {QPalette::WindowText, QPalette::Window}, {QPalette::Text, QPalette::Base},
        {QPalette::Text, QPalette::AlternateBase}, {QPalette::ButtonText, QPalette::Button},
        {QPalette::ToolTipText, QPalette::ToolTipBase}, {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::PlaceholderText, QPalette::Base}, {QPalette::Link, QPalette::Base}};
    for (const auto& [Text, Ground] : Texts)
        EXPECT_GE(ContrastRatio(Colour(Text), Colour(Ground)), 4.5) << Text << " on " << Ground;
    // Marks of controls: the edges of boxes and fields, the highlight of a
    // choice, on every ground a control stands on.
    for (const QPalette::ColorRole Ground : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button}) {
        EXPECT_GE(ContrastRatio(DarkControlBorder(), Colour(Ground)), 3.0) << Ground;
        if (Ground != QPalette::Button) {
            EXPECT_GE(ContrastRatio(Colour(QPalette::Highlight), Colour(Ground)), 3.0) << Ground;
        }
    }
}

// The greatest contrast any pixel of the widget, as drawn, has against the
// window's colour: the control's edge must reach 3:1.
double StrongestMark(QWidget& Widget) {
    Widget.ensurePolished();
    Widget.resize(Widget.sizeHint().expandedTo(QSize(40, 24)));
    const QImage Drawn = Widget.grab().toImage();
    const QColor Ground = QApplication::palette().color(QPalette::Window);
    double Best = 1.0;
    for (int Y = 0; Y < Drawn.height(); ++Y)
        for (int X = 0; X < Drawn.width(); ++X) Best = std::max(Best, ContrastRatio(Drawn.pixelColor(X, Y), Ground));
    return Best;
}

TEST(AppWindowPalette, UntickedBoxesAndEmptyFieldsShowTheirEdgesOnTheDarkWindow) {
    ApplyWindowPalette(true);
    QCheckBox Box;      // unticked, no text: only its box is drawn
    QRadioButton Radio;
    QLineEdit Field;    // empty
    for (QWidget* W : std::initializer_list<QWidget*>{&Box, &Radio, &Field})
        W->setAutoFillBackground(true);
    EXPECT_GE(StrongestMark(Box), 3.0);
    EXPECT_GE(StrongestMark(Radio), 3.0);
    EXPECT_GE(StrongestMark(Field), 3.0);
    ApplyWindowPalette(false);
}

}  // namespace
