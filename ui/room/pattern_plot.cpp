// Velmor::PfrPlot: the title and the polar plot's scale, rings, spokes and labels, set up once,
// and the curve sampled from the pattern at the band frequency every frame.
#include "room/pattern_plot.h"

#include "base/curve.h"
#include "base/maths.h"
#include "patterns/pfr.h"
#include "toolkit/polar_plot.h"
#include "toolkit/text.h"

#include <vector>

namespace Velmor {

namespace {

constexpr uint64_t kCurvePoints = 100;
constexpr float kPolarPlotHeightPx = 160.0f;
constexpr float kTitleMarginPx = 4.0f;
constexpr float kTitleMarginBottomPx = 12.0f;
constexpr float kTitleSize = 6.0f;  // a 12-pixel font
constexpr int kSpokes = 12;  // every 30 degrees

// k twelfths of the full circle, in radians.
float twelfth(int k)
{
    return static_cast<float>(kTwoPi * k / kSpokes);
}

}  // namespace

PfrPlot::PfrPlot(Element* parent_) : Box(parent_)
{
    name = "PfrPlot";
    width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    direction = Direction::column;
    setBorderColor(ColorRecord(1.0f, 1.0f, 1.0f, 0.667f));

    titleText = new Elements::Text(this);
    titleText->marginLeft = StyleValue(kTitleMarginPx);
    titleText->marginRight = StyleValue(kTitleMarginPx);
    titleText->marginTop = StyleValue(kTitleMarginPx);
    titleText->marginBottom = StyleValue(kTitleMarginBottomPx);
    titleText->size = kTitleSize;
    titleText->color = ColorRecord(1.0f, 1.0f, 1.0f, 0.667f);
    titleText->text = title;

    polarPlot = new Elements::PolarPlot(this);
    polarPlot->width = StyleValue(1.0f, StyleUnit::fractionInsideMargins);
    polarPlot->height = StyleValue(kPolarPlotHeightPx);
    polarPlot->setBorderColor(ColorRecord(0.0f, 0.0f, 0.0f, 0.0f));
    // Both ends included, so the outline closes on itself.
    polarPlot->curve.resolution = kCurvePoints;
    polarPlot->curve.resample({Pos(0.0f, 0.0f), Pos(static_cast<float>(kTwoPi), 0.0f)});
    polarPlot->ringLevels = {-15.0f, -10.0f, -5.0f, 0.0f};
    polarPlot->spokeAngles.clear();
    for (int k = 0; k < kSpokes; ++k)
        polarPlot->spokeAngles.push_back(twelfth(k));
    polarPlot->spokeInner = -15.0f;
    polarPlot->spokeOuter = 0.0f;
    polarPlot->angleLabelRadius = -2.0f;
    polarPlot->ringLabelAngle = 0.0f;
    polarPlot->ringLabels = {{-5.0f, "-5 dB"}, {-10.0f, "-10 dB"}, {-15.0f, "-15 dB"}};
    const char* const angleNames[kSpokes] = {"0",   "+30",  "+60",  "+90", "+120", "+150",
                                             "180", "-150", "-120", "-90", "-60",  "-30"};
    for (int k = 0; k < kSpokes; ++k)
        polarPlot->angleLabels.emplace_back(twelfth(k), angleNames[k]);
}

void PfrPlot::beforeDraw(Dynamic::Event& event)
{
    titleText->text = title;
    polarPlot->radiusMin = minDb;
    polarPlot->radiusMax = maxDb;
    polarPlot->rotation = rotation;
    polarPlot->curveColor = curveColor;
    polarPlot->curveFillColor = curveFillColor;
    if (pattern != nullptr) {
        for (Pos& point : polarPlot->curve.points)
            point.y = pattern->levelDb(point.x, band);
    } else {
        // The scale stays; the points keep the last pattern's levels until one is shown again.
        polarPlot->curveColor.a = 0.0f;
        polarPlot->curveFillColor.a = 0.0f;
    }
    Box::beforeDraw(event);
}

}  // namespace Velmor
