// The built-in logo: a 128 x 24 px SVG document that exists without any editor and that the
// editor's SVG rasteriser draws with ink in both the mark and the lettering.
#include "room/logo.h"

#include "toolkit/svg_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

TEST(Logo, IsAnSvgDocumentOf128By24Pixels)
{
    const std::string& svg = Velmor::logoSvg;
    ASSERT_FALSE(svg.empty());
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("width=\"128\""), std::string::npos);
    EXPECT_NE(svg.find("height=\"24\""), std::string::npos);
    EXPECT_EQ(svg.find("<text"), std::string::npos);  // strokes only: no font needed
    EXPECT_EQ(Velmor::kLogoWidth, 128.0f);
    EXPECT_EQ(Velmor::kLogoHeight, 24.0f);
    EXPECT_EQ(Velmor::kLogoLeft, 10.0f);
    EXPECT_EQ(Velmor::kLogoTop, 10.0f);
    EXPECT_FLOAT_EQ(Velmor::kLogoAlpha, 0.85f);
}

TEST(Logo, RastersAtItsOwnSizeWithInkInTheMarkAndInTheLetters)
{
    const std::optional<Elements::SvgImage> image = Elements::rasterizeSvg(Velmor::logoSvg);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 128u);
    EXPECT_EQ(image->height, 24u);
    int markInk = 0, letterInk = 0;
    for (uint32_t y = 0; y < image->height; ++y) {
        for (uint32_t x = 0; x < image->width; ++x) {
            if (image->rgba[(y * image->width + x) * 4 + 3] < 200)
                continue;
            (x < 24 ? markInk : letterInk) += 1;
        }
    }
    EXPECT_GT(markInk, 40);
    EXPECT_GT(letterInk, 200);
}

}  // namespace
