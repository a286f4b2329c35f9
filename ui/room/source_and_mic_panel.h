// Velmor::SourceAndMicPanel: the "Source / Mic" tab, knobs for gain, distance, band and type of
// the selected sources and gain, channel, band and type of the selected microphones, with plots.
#pragma once

#include "toolkit/element.h"

namespace Elements {
class Knob;
}

namespace Velmor {

class PfrPlot;

// Every frame binds each knob to its field of every selected record (one turn writes them all)
// and each plot to the pattern and band of the last selected record in record order. A change
// marks what the edit protocol asks for that field; a Type change is heard: the selected
// sources' (for a source type) or every source's (for a microphone type) responses are
// simulated again. Input [main, scene held exclusive], the frame [main, scene held shared].
class SourceAndMicPanel : public Element {
public:
    explicit SourceAndMicPanel(Element* parent);

    void beforeDraw(Dynamic::Event& event) override;
    void onChange(Dynamic::Event& event) override;

    PfrPlot* sourcePlot = nullptr;
    PfrPlot* micPlot = nullptr;
    Elements::Knob* sourceGain = nullptr;
    Elements::Knob* sourceDistance = nullptr;
    Elements::Knob* sourceBand = nullptr;
    Elements::Knob* sourceType = nullptr;
    Elements::Knob* micGain = nullptr;
    Elements::Knob* micChannel = nullptr;
    Elements::Knob* micBand = nullptr;
    Elements::Knob* micType = nullptr;
};

}  // namespace Velmor
