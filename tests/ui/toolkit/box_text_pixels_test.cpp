// Pixels of boxes and texts through NanoVG's GL3 backend on an offscreen EGL canvas: a thin
// edge covers exactly one pixel column, and a label's glyphs land inside its measured rect in
// its colour. Skipped without an EGL device.
#include "toolkit/box.h"
#include "toolkit/interface_window.h"
#include "toolkit/text.h"

#include "egl_canvas.h"
#include "frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using testing_nanovg::EglCanvas;
using testing_nanovg::placed;
using testing_nanovg::Rgba;

namespace {

struct BoxTextPixels : testing::Test {
    std::unique_ptr<EglCanvas> canvas;
    Velmor::InterfaceWindow root {100, 100};

    void SetUp() override
    {
        std::string whyNot;
        canvas = EglCanvas::create(100, 100, whyNot);
        if (!canvas)
            GTEST_SKIP() << "no offscreen GL: " << whyNot;
    }

    void draw()
    {
        canvas->beginFrame();
        testing_nanovg::drawFrame(root, canvas->context());
        canvas->endFrame();
    }
};

}  // namespace

TEST_F(BoxTextPixels, AOnePixelEdgeOffThePixelGridCoversOneWholeColumn)
{
    auto* box = new Elements::Box(&root);
    placed(box, 10.3f, 20, 50, 40);
    box->borderLeft.color = ColorRecord(1, 1, 1, 1);
    draw();
    for (int y : {25, 40, 55}) {
        EXPECT_EQ(canvas->at(10, y).r, 255) << y;
        EXPECT_EQ(canvas->at(9, y).a, 0) << y;
        EXPECT_EQ(canvas->at(11, y).a, 0) << y;
    }
}

TEST_F(BoxTextPixels, ALabelsGlyphsLieInsideItsMeasuredRectInItsColour)
{
    auto* label = new Elements::Text(&root);
    label->left = StyleValue(10.0f);
    label->top = StyleValue(30.0f);
    label->text = "Hello";
    label->size = 8;
    label->color = ColorRecord(0, 1, 0, 1);
    draw();
    const Rect r = label->rect;
    ASSERT_GT(r.width, 20.0f);
    int inside = 0, outside = 0, brightest = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const Rgba p = canvas->at(x, y);
            if (p.a == 0)
                continue;
            EXPECT_EQ(p.r, 0);
            EXPECT_EQ(p.b, 0);
            const bool in = x >= r.x - 1 && x <= r.x + r.width + 1 && y >= r.y && y <= r.y + r.height;
            (in ? inside : outside) += 1;
            brightest = std::max(brightest, int(p.g));
        }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(brightest, 250);  // some glyph pixels are fully covered
}
