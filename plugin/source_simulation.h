// SourceSimulation: traces one source's particles and writes its impulse responses.
// Owned by the Controller at the source's index.
#pragma once

// The particle tracer comes with the simulation engine; until then the scene only owns,
// moves and frees simulations.
struct SourceSimulation {};
