#include "render/theme.h"

#include <algorithm>
#include <cmath>

namespace {

// Modern: slate ink on white, one blue accent; sizes a student reads from
// the back of a room.
const TTheme Modern{
    TLook::Modern,
    QColor(0xFF, 0xFF, 0xFF),
    QColor(0xF1, 0xF3, 0xF6), QColor(0xE3, 0xE7, 0xEC),
    false,
    QColor(0x33, 0x41, 0x55),
    QColor(0xFF, 0xFF, 0xFF),
    QColor(0x25, 0x63, 0xEB),
    QColor(0xE8, 0xF0, 0xFE),
    QColor(0xD9, 0x77, 0x06),
    QColor(0x1F, 0x29, 0x37),
    QColor(0xFF, 0xFF, 0xFF, 230),
    QColor(0xF1, 0xF5, 0xF9), QColor(0x33, 0x41, 0x55), QColor(0xCB, 0xD5, 0xE1),
    22.0, 22, 1.6, 3.0, 15,
};

// Dark: the same shapes on a dark slate; every text at least 4.5:1.
const TTheme Dark{
    TLook::Dark,
    QColor(0x1E, 0x22, 0x2A),
    QColor(0x26, 0x2B, 0x35), QColor(0x2F, 0x35, 0x41),
    false,
    QColor(0xCB, 0xD5, 0xE1),
    QColor(0x28, 0x2E, 0x3A),
    QColor(0x60, 0xA5, 0xFA),
    QColor(0x1E, 0x3A, 0x5F),
    QColor(0xF5, 0x9E, 0x0B),
    QColor(0xE5, 0xE7, 0xEB),
    QColor(0x1E, 0x22, 0x2A, 230),
    QColor(0x2B, 0x31, 0x3C), QColor(0xE5, 0xE7, 0xEB), QColor(0x47, 0x55, 0x69),
    22.0, 22, 1.6, 3.0, 15,
};

// Classic: the sizes and colours of the shipped pictures; the drawing keeps
// its own code for this look, the table only says so.
const TTheme Classic{
    TLook::Classic,
    QColor(0xFF, 0xFF, 0xFF),
    QColor(222, 222, 222), QColor(0xC0, 0xC0, 0xC0),
    true,
    QColor(0xFF, 0x00, 0x00),
    QColor(0xFF, 0xFF, 0xFF),
    QColor(0x00, 0x80, 0x00),
    QColor(0xEE, 0xF8, 0xF0),
    QColor(0xD9, 0x8A, 0x00),
    QColor(0x00, 0x00, 0xFF),
    QColor(0xFF, 0xFF, 0xFF),
    QColor(0xFF, 0xFF, 0xFF), QColor(0x00, 0x00, 0xFF), QColor(0xFF, 0xFF, 0xFF),
    17.0, 15, 1.0, 3.0, 16,
};

double Linear(int Channel)
{
    const double C = Channel / 255.0;
    return C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& C)
{
    return 0.2126 * Linear(C.red()) + 0.7152 * Linear(C.green()) + 0.0722 * Linear(C.blue());
}

}  // namespace

const TTheme& ThemeOf(TLook Look)
{
    switch (Look) {
    case TLook::Modern: return Modern;
    case TLook::Dark: return Dark;
    case TLook::Classic: break;
    }
    return Classic;
}

TLook LookFromNumber(int Number)
{
    return Number == 1 ? TLook::Modern : Number == 2 ? TLook::Dark : TLook::Classic;
}

double ContrastRatio(const QColor& A, const QColor& B)
{
    const double LA = Luminance(A), LB = Luminance(B);
    return (std::max(LA, LB) + 0.05) / (std::min(LA, LB) + 0.05);
}

const std::vector<QColor>& ClassFills(TLook Look)
{
    // Pastels under dark ink; deep muted tones under the light ink of Dark.
    static const std::vector<QColor> Light{QColor(0xff, 0xd6, 0xa5), QColor(0xb5, 0xe8, 0xc0),
                                           QColor(0xb8, 0xd4, 0xff), QColor(0xf5, 0xc2, 0xe7),
                                           QColor(0xff, 0xf1, 0xa8), QColor(0xc8, 0xc0, 0xf5)};
    static const std::vector<QColor> Deep{QColor(0x6b, 0x4a, 0x1f), QColor(0x2a, 0x5c, 0x3a),
                                          QColor(0x2b, 0x45, 0x78), QColor(0x6a, 0x34, 0x5e),
                                          QColor(0x5e, 0x56, 0x1c), QColor(0x48, 0x3c, 0x78)};
    return Look == TLook::Dark ? Deep : Light;
}
