// View: where the editor's canvas looks into the scene. It is saved with the scene, so the
// state layer reads and writes it beside the records.
#pragma once

#include "base/pos.h"

struct View {
    Pos center = Pos(0, 0);  // world point at the canvas centre, metres
    Pos scale = Pos(25, -25);  // pixels per metre; y negative so y points up
};
