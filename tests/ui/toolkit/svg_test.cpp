// The SVG element through the recording NanoVG backend: one raster at the document's size
// per box size, drawn stretched over the box at alpha 0.85, textures released when replaced
// or destroyed, and documents that give no image.
#include "toolkit/svg.h"

#include "toolkit/svg_image.h"

#include "recording_nanovg.h"

#include <gtest/gtest.h>

#include <string>

using testing_nanovg::Call;
using testing_nanovg::RecordingNanoVG;

namespace {

// A single rectangle covers the whole 128 x 24 document.
const std::string logoLike = R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="24">)"
                             R"(<rect width="128" height="24" fill="#3080ff"/></svg>)";

// Each test builds its own Svg and draws it with frame(). The recorder is a member and so outlives
// the element, whose destructor still has a texture to release through the context.
struct SvgFrame : testing::Test {
    RecordingNanoVG vg;
    Dynamic::Event event;

    void frame(Elements::Svg& svg, float x, float y, float w, float h)
    {
        svg.nanovg = vg.context();
        svg.rect = Rect {x, y, w, h};
        // Cleared before drawing, so `vg.calls` holds the latest frame only. The textures are not
        // cleared, which lets a test follow them across frames.
        vg.clearCalls();
        svg.draw(event);
        vg.nextFrame();
    }
};

}  // namespace

TEST_F(SvgFrame, RasterisesTheDocumentAtItsOwnSizeAndDrawsItOverTheBox)
{
    Elements::Svg svg(nullptr, logoLike);
    EXPECT_EQ(svg.name, "Svg");
    // The default size plays no part in drawing here, as frame() sets the rect directly.
    EXPECT_FLOAT_EQ(svg.width.value, 100);
    EXPECT_FLOAT_EQ(svg.height.value, 100);

    frame(svg, 10, 10, 128, 24);

    ASSERT_EQ(vg.liveImageCount(), 1);
    const testing_nanovg::Texture& texture = vg.textures.back();
    EXPECT_EQ(texture.type, NVG_TEXTURE_RGBA);
    EXPECT_EQ(texture.width, 128);
    EXPECT_EQ(texture.height, 24);
    // No flags, so NanoVG treats the pixels as straight alpha, which is what rasterizeSvg()
    // delivers.
    EXPECT_EQ(texture.flags, 0);
    // The pixels are uploaded exactly as they were rasterised. The alpha of 0.85 belongs to the
    // paint, not to the texture.
    EXPECT_EQ(texture.data, Elements::rasterizeSvg(logoLike)->rgba);
    EXPECT_EQ(svg.rasterized, 1);
    EXPECT_EQ(svg.imageWidth, 128u);
    EXPECT_EQ(svg.imageHeight, 24u);

    ASSERT_EQ(vg.calls.size(), 1u);
    const Call& fill = vg.calls[0];
    EXPECT_EQ(fill.kind, Call::Kind::fill);
    EXPECT_EQ(fill.paint.image, texture.id);
    EXPECT_FLOAT_EQ(fill.paint.innerColor.a, 0.85f);
    EXPECT_FLOAT_EQ(fill.paint.xform[4], 10);  // the image's origin at the box's corner
    EXPECT_FLOAT_EQ(fill.paint.xform[5], 10);
    // The extent is the size at which the image is laid out. It equals the texture's size only
    // because this box has the document's size.
    EXPECT_FLOAT_EQ(fill.paint.extent[0], 128);
    EXPECT_FLOAT_EQ(fill.paint.extent[1], 24);
    EXPECT_FLOAT_EQ(fill.bounds().minX, 10);
    EXPECT_FLOAT_EQ(fill.bounds().maxX, 138);
    EXPECT_FLOAT_EQ(fill.bounds().maxY, 34);
}

TEST_F(SvgFrame, RasterisesAgainOnlyWhenTheBoxChangesSizeAndThenStillAtTheDocumentsSize)
{
    Elements::Svg svg(nullptr, logoLike);
    frame(svg, 10, 10, 128, 24);
    frame(svg, 20, 30, 128, 24);  // moved, same size: the same texture
    ASSERT_EQ(vg.textures.size(), 2u);  // the font atlas and the image
    const int first = vg.textures.back().id;
    EXPECT_EQ(vg.calls[0].paint.image, first);

    // The box doubles, yet the new texture below is again 128 x 24 and only the paint grows.
    frame(svg, 10, 10, 256, 48);

    ASSERT_EQ(vg.textures.size(), 3u);
    EXPECT_TRUE(vg.texture(first)->deleted) << "the old texture goes with the new raster";
    EXPECT_EQ(vg.textures.back().width, 128);
    EXPECT_EQ(vg.textures.back().height, 24);
    EXPECT_EQ(vg.liveImageCount(), 1);
    ASSERT_EQ(vg.calls.size(), 1u);
    EXPECT_EQ(vg.calls[0].paint.image, vg.textures.back().id);
    EXPECT_FLOAT_EQ(vg.calls[0].paint.extent[0], 256);  // stretched over the box
    EXPECT_FLOAT_EQ(vg.calls[0].paint.extent[1], 48);
    // The element remembers the box it rasterised for, not the size of the image. A different box
    // is what triggers the next raster.
    EXPECT_FLOAT_EQ(svg.rasterWidth, 256);
    EXPECT_FLOAT_EQ(svg.rasterHeight, 48);
}

TEST_F(SvgFrame, TheBackgroundIsFilledOverTheImage)
{
    Elements::Svg svg(nullptr, logoLike);
    svg.hasBackground = 1;
    svg.background[3] = 0.5f;
    frame(svg, 0, 0, 128, 24);
    ASSERT_EQ(vg.calls.size(), 2u);
    // The order shows in the paints: the first call carries a texture and the second has image 0,
    // a plain colour.
    EXPECT_NE(vg.calls[0].paint.image, 0);
    EXPECT_EQ(vg.calls[1].paint.image, 0);
    EXPECT_FLOAT_EQ(vg.calls[1].color().a, 0.5f);
}

TEST_F(SvgFrame, ADocumentThatGivesNoImageDrawsOnlyTheBackgroundAndIsRetriedOnlyAtANewSize)
{
    // Two ways to get no image: text that does not parse, and a document that is valid but smaller
    // than a pixel.
    for (const char* text : {"<svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="0.5" height="0.5"/>)"}) {
        SCOPED_TRACE(text);
        Elements::Svg svg(nullptr, text);
        svg.hasBackground = 1;
        svg.background[3] = 1.0f;
        frame(svg, 0, 0, 50, 50);
        EXPECT_EQ(vg.liveImageCount(), 0);
        ASSERT_EQ(vg.calls.size(), 1u);
        EXPECT_EQ(vg.calls[0].paint.image, 0);
        EXPECT_EQ(svg.rasterized, 0);
        EXPECT_EQ(svg.rasterFailed, 1);

        // A text changed behind the element's back shows whether a frame parses again.
        svg.svgText = logoLike;
        frame(svg, 0, 0, 50, 50);
        EXPECT_EQ(vg.liveImageCount(), 0) << "the same size is not tried again";
        // One changed side is enough. The replaced text is read only now, which shows that the
        // frame before did not parse anything.
        frame(svg, 0, 0, 60, 50);
        EXPECT_EQ(vg.liveImageCount(), 1) << "a new size is";
        // Resetting the image releases the texture on its own, without waiting for the element to
        // be destroyed.
        svg.image.reset();
        EXPECT_EQ(vg.liveImageCount(), 0);
    }
}

TEST_F(SvgFrame, ANewDocumentReplacesTheImageAtTheNextFrame)
{
    Elements::Svg svg(nullptr, "not a document");
    frame(svg, 0, 0, 128, 24);
    EXPECT_EQ(vg.liveImageCount(), 0);
    // Unlike a direct change of svgText, the setter also ends the wait after a failure: the box
    // keeps its size and the text is still rasterised.
    svg.setSvgText(logoLike);
    frame(svg, 0, 0, 128, 24);
    EXPECT_EQ(vg.liveImageCount(), 1);
    EXPECT_EQ(svg.rasterized, 1);
}

TEST_F(SvgFrame, NothingHappensWithoutAContextOrWithoutABox)
{
    Elements::Svg svg(nullptr, logoLike);
    // The background is switched on so that an empty recording means more than a missing image.
    svg.hasBackground = 1;
    svg.background[3] = 1.0f;
    svg.rect = Rect {0, 0, 128, 24};
    svg.draw(event);  // no context yet
    // A zero width and then a negative height: either one is no box, and the document must not be
    // rasterised for it.
    frame(svg, 0, 0, 0, 24);
    frame(svg, 0, 0, 128, -1);
    EXPECT_TRUE(vg.calls.empty());
    EXPECT_EQ(vg.liveImageCount(), 0);
    EXPECT_EQ(svg.rasterized, 0);
}

TEST_F(SvgFrame, DestroyingTheElementReleasesItsTexture)
{
    {
        Elements::Svg svg(nullptr, logoLike);
        frame(svg, 0, 0, 128, 24);
        EXPECT_EQ(vg.liveImageCount(), 1);
    }
    // The element went out of scope at the brace above, and its texture went with it.
    EXPECT_EQ(vg.liveImageCount(), 0);
}
