// What the model needs from the picture side, without depending on it.
#pragma once

#include <cstdint>
#include <memory>

class TPicture;  // a raster picture; defined by the drawing layer (render/)

// The arrow head of a transition, already turned by the transition's angle.
struct TArrowPicture {
    std::shared_ptr<const TPicture> Bitmap;  // none when the library has no such picture
    std::int32_t OriginX = 0;
    std::int32_t OriginY = 0;
};

// Implemented by the graphic library (render/). Machines, states and
// transitions still carry a pointer to it from the time they drew themselves;
// nothing reads it now (the painters are given the library), and the model
// never asks it for a picture, so a machine costs the same with or without.
class TPictureSource {
public:
    virtual ~TPictureSource() = default;
    // The "StateEventLineArrow" frame for the selection state, turned by Angle
    // rounded to a tenth of a degree: one picture for every transition at that
    // angle, asked for while drawing. The source keeps the pictures of the
    // angles drawn lately; a caller holds one only while it draws.
    virtual TArrowPicture SharedArrow(bool Selected, double Angle) const = 0;
};
