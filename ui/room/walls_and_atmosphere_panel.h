// Velmor::WallsAndAtmospherePanel: the "Walls / Atmosphere" tab, the air absorption plotted over
// frequency, knobs for altitude, temperature and humidity, and the selected walls' curve editors.
#pragma once

#include "base/pos.h"
#include "toolkit/element.h"

#include <cstdint>
#include <functional>

class Controller;
namespace Elements {
class Knob;
}

namespace Velmor {

class FunctionEditor;

// Every frame binds the knobs to the scene's atmosphere and the editors to the curves of the
// selected walls (the first one shown), and samples the absorption curve. An atmosphere change
// recomputes the air at once; a curve edit marks the selected walls; either sets every source
// up again. Input [main, scene held exclusive], the frame [main, scene held shared].
class WallsAndAtmospherePanel : public Element {
public:
    explicit WallsAndAtmospherePanel(Element* parent);

    void beforeDraw(Dynamic::Event& event) override;
    void onChange(Dynamic::Event& event) override;

    Elements::Knob* altitudeKnob = nullptr;
    Elements::Knob* temperatureKnob = nullptr;
    Elements::Knob* humidityKnob = nullptr;
    FunctionEditor* absorptionPlot = nullptr;
    FunctionEditor* reflectivityEditor = nullptr;
    FunctionEditor* diffusivityEditor = nullptr;
    uint8_t atmosphereChanged = 0;
    uint8_t curvesChanged = 0;
    // Sets a point's y to minus the air's attenuation in dB per km at the frequency of its x.
    std::function<void(Pos&)> absorptionAt;
};

}  // namespace Velmor
