// Build-time plug-in information the framework reads: name, ports, features, categories.
#pragma once

#define DISTRHO_PLUGIN_BRAND "Velmor Audio"
#define DISTRHO_PLUGIN_NAME  "Velmor"
#define DISTRHO_PLUGIN_URI   "urn:velmor:velmor"

#define DISTRHO_PLUGIN_HAS_UI 1
// The editor draws through a canvas widget with a NanoVG context of its own, not the UI's.
#define DISTRHO_UI_USE_NANOVG 0
#define DISTRHO_UI_DEFAULT_WIDTH 800
#define DISTRHO_UI_DEFAULT_HEIGHT 600
#define DISTRHO_PLUGIN_IS_RT_SAFE 0  // scene updates allocate on the audio thread
#define DISTRHO_PLUGIN_IS_SYNTH 0
#define DISTRHO_PLUGIN_NUM_INPUTS 1
#define DISTRHO_PLUGIN_NUM_OUTPUTS 8

#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_WANT_FULL_STATE 1  // otherwise the VST3 wrapper never asks at save
#define DISTRHO_PLUGIN_WANT_DIRECT_ACCESS 1
#define DISTRHO_PLUGIN_WANT_PROGRAMS 1
#define DISTRHO_PLUGIN_WANT_LATENCY 0
#define DISTRHO_PLUGIN_WANT_TIMEPOS 0
// The framework's VST3 wrapper would hide the first parameter behind its MIDI controller
// range; the plug-in ignores MIDI anyway.
#define DISTRHO_PLUGIN_WANT_MIDI_INPUT 0
#define DISTRHO_PLUGIN_WANT_MIDI_OUTPUT 0

#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|EQ"
