// Builders of the built-in source and microphone directivity patterns, one per pattern,
// and the loop they share to turn a level table into bands.
#pragma once

#include "patterns/pfr.h"

#include <cstddef>
#include <vector>

// Sources (name stays "Pfr"): types 1 to 4.
Pfr makeVoicePfr();
Pfr makeBrassPfr();
Pfr makeWindsPfr();
Pfr makeStringsPfr();

// Microphones: types 1 to 5.
Pfr makeSm57Pfr();
Pfr makeSm58Pfr();
Pfr makeNt2aPfr();
Pfr makeEarLeftPfr();
Pfr makeEarRightPfr();

namespace builtin_patterns {

// Adds one band per row of `levels`, in table order (lowest frequency first), pairing
// column r with angles[r]; addBand sorts the rows and drops repeated angles itself.
template <size_t Columns, size_t Bands>
void addBands(Pfr& pfr, const float (&frequencies)[Bands], const float (&angles)[Columns],
              const float (&levels)[Bands][Columns])
{
    for (size_t b = 0; b < Bands; ++b) {
        std::vector<PatternRow> rows;
        rows.reserve(Columns);
        for (size_t r = 0; r < Columns; ++r)
            rows.push_back({angles[r], levels[b][r]});
        pfr.addBand(rows, frequencies[b]);
    }
}

}  // namespace builtin_patterns
