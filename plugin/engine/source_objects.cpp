// The one place that makes and destroys convolution channels and source simulations.
#include "engine/source_objects.h"

#include "acoustics/source_simulation.h"
#include "dsp/convolution_channel.h"

ConvolutionChannel* createChannel(float irSeconds, float sampleRate)
{
    return new ConvolutionChannel(irSeconds, sampleRate);
}

void destroyChannel(ConvolutionChannel* channel)
{
    delete channel;
}

SourceSimulation* createSimulation()
{
    return new SourceSimulation;
}

void destroySimulation(SourceSimulation* simulation)
{
    delete simulation;
}
