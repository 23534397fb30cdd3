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

// Implemented by the graphic library (render/). States and transitions keep a
// pointer to it because each draws itself; the model calls only this.
class TPictureSource {
public:
    virtual ~TPictureSource() = default;
    // The "StateEventLineArrow" frame for the selection state, turned by Angle.
    virtual TArrowPicture MakeArrow(bool Selected, double Angle) const = 0;
};
