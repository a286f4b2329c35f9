// The shared "Omni" and built-in pattern of each source and microphone type, each built once
// on first use (thread-safe static initialisation) and read-only afterwards but for its bake.
#include "patterns/pattern_library.h"

#include "patterns/builtin_patterns.h"

Pfr* omniPattern()
{
    static Pfr omni = makeOmniPfr();
    return &omni;
}

Pfr* sourcePattern(int type)
{
    switch (type) {
    case 0:
        return omniPattern();
    case 1: {
        static Pfr voice = makeVoicePfr();
        return &voice;
    }
    case 2: {
        static Pfr brass = makeBrassPfr();
        return &brass;
    }
    case 3: {
        static Pfr winds = makeWindsPfr();
        return &winds;
    }
    case 4: {
        static Pfr strings = makeStringsPfr();
        return &strings;
    }
    default:
        return nullptr;
    }
}

Pfr* micPattern(int type)
{
    switch (type) {
    case 0:
        return omniPattern();
    case 1: {
        static Pfr sm57 = makeSm57Pfr();
        return &sm57;
    }
    case 2: {
        static Pfr sm58 = makeSm58Pfr();
        return &sm58;
    }
    case 3: {
        static Pfr nt2a = makeNt2aPfr();
        return &nt2a;
    }
    case 4: {
        static Pfr earLeft = makeEarLeftPfr();
        return &earLeft;
    }
    case 5: {
        static Pfr earRight = makeEarRightPfr();
        return &earRight;
    }
    default:
        return nullptr;
    }
}
