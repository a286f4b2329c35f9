// Pixels of a knob through NanoVG's GL3 backend on an offscreen EGL canvas: the faint ring, the
// pointer straight up at mid position, an empty centre and bottom, and the texts beside it.
// Skipped without an EGL device.
#include "toolkit/interface_window.h"
#include "toolkit/knob.h"

#include "egl_canvas.h"
#include "frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using testing_nanovg::EglCanvas;
using testing_nanovg::Rgba;

TEST(KnobPixels, ShowTheRingThePointerUpAndTheTextsBesideTheDial)
{
    std::string whyNot;
    std::unique_ptr<EglCanvas> canvas = EglCanvas::create(160, 60, whyNot);
    if (!canvas)
        GTEST_SKIP() << "no offscreen GL: " << whyNot;
    Velmor::InterfaceWindow root(160, 60);
    auto* knob = new Elements::Knob(&root, "Gain", " dB", -60, 12, 0, 1, 3);
    knob->left = StyleValue(10.0f);
    knob->top = StyleValue(10.0f);
    float gain = -24;  // position 0.5: the pointer straight up
    knob->addTarget(&gain);
    canvas->beginFrame();
    testing_nanovg::drawFrame(root, canvas->context());
    canvas->endFrame();

    const Rect d = knob->dial->rect;
    ASSERT_FLOAT_EQ(d.width, 26);
    const int cx = int(d.x + 13), cy = int(d.y + 13);
    // The ring at radius 11.7 on the left, right and bottom: white at alpha 0.3, premultiplied.
    for (const int dx : {-12, 11}) {
        const Rgba ring = canvas->at(cx + dx, cy);
        EXPECT_GT(ring.a, 40) << dx;
        EXPECT_LT(ring.a, 110) << dx;
        EXPECT_EQ(ring.r, ring.b) << dx;
    }
    EXPECT_GT(canvas->at(cx, cy + 11).a, 40);
    // The pointer above the centre; nothing at the centre or below it inside the ring.
    EXPECT_GT(canvas->at(cx, cy - 7).a, 30);
    EXPECT_EQ(canvas->at(cx, cy).a, 0);
    EXPECT_EQ(canvas->at(cx, cy + 6).a, 0);
    EXPECT_EQ(canvas->at(cx - 6, cy - 6).a, 0);
    // Glyphs right of the dial at alpha 0.8; nothing between the dial and the texts.
    const Rect t = knob->textBox->rect;
    int lit = 0, brightest = 0;
    for (int y = int(t.y); y < int(t.y + t.height); ++y)
        for (int x = int(t.x); x < int(t.x + t.width) && x < 160; ++x) {
            const Rgba p = canvas->at(x, y);
            lit += p.a > 0;
            brightest = std::max(brightest, int(p.a));
        }
    EXPECT_GT(lit, 60);
    EXPECT_GT(brightest, 190);
    EXPECT_LT(brightest, 215);
    for (int y = int(d.y); y < int(d.y + d.height); ++y)
        EXPECT_EQ(canvas->at(int(d.x + 28), y).a, 0) << y;
}
