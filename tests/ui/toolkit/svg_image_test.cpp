// The SVG adapter: the document's size at 96 dpi, straight-alpha RGBA pixels, and the texts
// that give no image: unparsable, without size, under a pixel, too large.
#include "toolkit/svg_image.h"

#include <gtest/gtest.h>

#include <string>

using Elements::rasterizeSvg;
using Elements::SvgImage;

namespace {

// The left half is opaque red and the right half is half-transparent blue, so one raster shows
// both the order of the channels and the kind of alpha.
const char* const twoHalves = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4">)"
                              R"(<rect x="0" y="0" width="4" height="4" fill="#ff0000"/>)"
                              R"(<rect x="4" y="0" width="4" height="4" fill="#0000ff" fill-opacity="0.5"/></svg>)";

// Rows run from the top without padding, four bytes to a pixel: (6, 1) in an image 8 wide starts
// at byte (8 + 6) * 4 = 56. The pointer is valid only while the image lives.
const uint8_t* pixel(const SvgImage& image, uint32_t x, uint32_t y)
{
    return &image.rgba[(size_t(y) * image.width + x) * 4];
}

}  // namespace

TEST(SvgImage, HasTheDocumentsSizeAndItsColoursWithStraightAlpha)
{
    const auto image = rasterizeSvg(twoHalves);
    // Asserted because everything after it dereferences the result.
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 8u);
    EXPECT_EQ(image->height, 4u);
    ASSERT_EQ(image->rgba.size(), 8u * 4u * 4u);
    const uint8_t* red = pixel(*image, 1, 2);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[2], 0);
    EXPECT_EQ(red[3], 255);
    const uint8_t* blue = pixel(*image, 6, 1);  // half covered: the colour stays full blue
    EXPECT_EQ(blue[0], 0);
    EXPECT_EQ(blue[1], 0);
    // With premultiplied alpha this would be about 128 rather than 255.
    EXPECT_EQ(blue[2], 255);
    EXPECT_NEAR(blue[3], 128, 1);
}

TEST(SvgImage, UnitsAreResolvedAt96DotsPerInchAndFractionsOfAPixelAreCut)
{
    // Half an inch is 48 pixels, and 10.7 becomes 10, not 11. A document without shapes still
    // gives an image.
    const auto inches = rasterizeSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="0.5in" height="10.7px"/>)");
    ASSERT_TRUE(inches);
    EXPECT_EQ(inches->width, 48u);
    EXPECT_EQ(inches->height, 10u);
}

TEST(SvgImage, WithoutWidthAndHeightTheViewBoxGivesTheSize)
{
    const auto image = rasterizeSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 24"/>)");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 128u);
    EXPECT_EQ(image->height, 24u);
}

namespace {

struct Refused {
    const char* name;
    std::string text;
};

// The sizes sit close to the limits where that matters: a width of 0.5 is cut to 0, and 8193 is
// one more than the largest side.
const Refused refused[] = {
    {"EmptyText", ""},
    {"NotXml", "this is not a document"},
    {"UnclosedElement", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect)"},
    {"ZeroSize", R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="0"/>)"},
    {"UnderOnePixelWide", R"(<svg xmlns="http://www.w3.org/2000/svg" width="0.5" height="10"/>)"},
    {"NoSizeAtAll", R"(<svg xmlns="http://www.w3.org/2000/svg"/>)"},
    {"AbsurdlyWide", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="1"/>)"},
    {"JustTooTall", R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="8193"/>)"},
};

class RefusedSvg : public testing::TestWithParam<Refused> { };

}  // namespace

TEST_P(RefusedSvg, GivesNoImage)
{
    EXPECT_FALSE(rasterizeSvg(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedSvg, testing::ValuesIn(refused),
                         [](const testing::TestParamInfo<Refused>& info) { return info.param.name; });

// The counterpart of the 8193 case above: the limit itself is still accepted. A height of 1 keeps
// the raster at 32 KiB.
TEST(SvgImage, TheLargestSideAllowedIsRasterised)
{
    const auto image = rasterizeSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8192" height="1"/>)");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, Elements::kMaxSvgImageSide);
}
