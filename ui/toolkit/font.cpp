// Registration of the built-in font from DGL's compiled-in resources (Resources.cpp, linked
// with DGL in the plug-in and with the test support library in the tests).
#include "toolkit/font.h"

#include "nanovg.h"

// DGL's data header, not a UI header: it declares the font bytes (a symbol of DGL's
// Resources.cpp) and their size (a constant only this header carries), so both stay in step
// with the data DGL was built with.
#include "Resources.hpp"

namespace Elements {

int ensureFont(NVGcontext* context)
{
    if (context == nullptr)
        return -1;
    const int found = nvgFindFont(context, kFontFace);
    if (found >= 0)
        return found;
    // freeData 0: the bytes are DGL's static array. NanoVG's signature is not const-correct,
    // but fontstash only reads the data.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(dpf_resources::dejavusans_ttf));
    return nvgCreateFontMem(context, kFontFace, data, int(dpf_resources::dejavusans_ttf_size), 0);
}

}  // namespace Elements
