// The built-in pattern library: the process-wide shared instance of "Omni" and of every
// source and microphone type, each built once on first use.
#pragma once

#include "patterns/pfr.h"

// The shared "Omni" pattern: 0 dB everywhere. [thread-safe; built on first use]
Pfr* omniPattern();
// The shared built-in pattern of a source or microphone type, or null when the type names
// none. [thread-safe; each built once on first use]
Pfr* sourcePattern(int type);
Pfr* micPattern(int type);
