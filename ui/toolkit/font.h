// The editor's one font: DPF's built-in DejaVu Sans, registered in a NanoVG context under the
// name DPF gives it, before any text is drawn or measured in that context.
#pragma once

struct NVGcontext;

namespace Elements {

// The face name texts select; the name DPF's own NanoVG wrapper registers the font under.
constexpr const char* kFontFace = "__dpf_dejavusans_ttf__";

// Registers the built-in font in `context` unless it already holds a font of that name, and
// returns its id; -1 without a context or when NanoVG rejects the data. The font data is
// static and shared, so NanoVG never frees it. [main]
int ensureFont(NVGcontext* context);

}  // namespace Elements
