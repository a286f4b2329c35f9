// The per-source engine objects that scene records point at (a microphone's convolution
// channels, the Controller's simulations) and their destruction, which the erase passes call.
#pragma once

#include <vector>

struct ConvolutionChannel;
struct SourceSimulation;

using SimulationTable = std::vector<SourceSimulation*>;  // entry i belongs to source i

// Destroy what createChannel and createSimulation made; null does nothing. The engine layer
// defines them (engine/source_objects.cpp, beside the makers), so the scene and state layers
// free the objects without knowing their types. [main or audio; the scene held exclusive]
void destroyChannel(ConvolutionChannel* channel);
void destroySimulation(SourceSimulation* simulation);
