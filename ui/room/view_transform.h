// ViewTransform: the room view's mapping between scene metres (y up) and canvas pixels (y down),
// shared by every element of the room view and owned by the element that made it.
#pragma once

#include "base/pos.h"
#include "toolkit/element.h"

#include <cmath>

// The scene point shown at the middle of the owner's rect is minus `center`; `scale` is pixels
// per metre with a negative y, so scene y points up on the screen. The owner's World copies the
// scene's view into `center` and `scale` at the start of every frame. [main]
struct ViewTransform {
    Element* owner = nullptr;  // deletes this transform (Element::adoptView); nobody else does
    Pos center {0.0f, 0.0f};  // metres
    Pos scale {25.0f, 25.0f};  // pixels per metre
    Pos minScale {0.5f, -0.5f};  // lower bound of the zoom, pixels per metre
    Pos maxScale {250.0f, -250.0f};  // upper bound of the zoom, pixels per metre

    // The middle of the owner's rect as laid out in the current frame; (0, 0) without an owner.
    Pos mid() const
    {
        if (owner == nullptr)
            return Pos(0.0f, 0.0f);
        const Rect& r = owner->rect;
        return Pos(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    }

    // Canvas pixels of the scene point `world` (metres).
    Pos toPixel(Pos world) const
    {
        const Pos m = mid();
        return Pos(m.x + (world.x + center.x) * scale.x, m.y + (world.y + center.y) * scale.y);
    }

    // Scene metres of the canvas pixel `pixel`.
    Pos toWorld(Pos pixel) const
    {
        const Pos m = mid();
        return Pos((pixel.x - m.x) / scale.x - center.x, (pixel.y - m.y) / scale.y - center.y);
    }

    // A movement in pixels as a movement in metres (drags): no middle, no centre.
    Pos metresOfMovement(Pos pixels) const { return Pos(pixels.x / scale.x, pixels.y / scale.y); }

    // A length in pixels as metres, against the length of the scale vector (the snap distance).
    float metresOfLength(float pixels) const { return pixels / std::sqrt(scale.x * scale.x + scale.y * scale.y); }
};

// Makes a transform owned by `owner`, which deletes it after its children. [main]
inline ViewTransform* makeOwnedViewTransform(Element& owner)
{
    auto* transform = new ViewTransform;
    transform->owner = &owner;
    owner.adoptView(transform, [](ViewTransform* t) { delete t; });
    return transform;
}
