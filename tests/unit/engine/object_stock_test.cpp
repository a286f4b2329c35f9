// The object stock: what a restock builds and frees, what the audio side may take, the
// worker; and the Controller's set-ups waiting for stocked channels.
#include "engine/object_stock.h"

#include "acoustics/source_simulation.h"
#include "dsp/convolution_channel.h"
#include "engine/controller.h"
#include "engine/source_objects.h"
#include "test_block.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Every order shares one response length: 360000 samples at 48000 Hz and 720000 at 96000 are both
// 7.5 seconds. The crossfade is a sample count and does not follow the rate argument.
StockOrder order(size_t channels, size_t simulations, float rate = 48000)
{
    StockOrder o;
    o.channels = channels;
    o.simulations = simulations;
    o.irSeconds = kResponseSeconds;
    o.sampleRate = rate;
    o.bins = 128;
    o.crossfadeSamples = 9600;
    return o;
}

TEST(ObjectStock, ARestockBuildsTheOrderLaidOutAndPrepared)
{
    StockOrder want = order(3, 2);
    // The callable hands the stock a copy of the order as it stands when asked. It refers to a
    // local, so that local is declared first and outlives the stock.
    ObjectStock stock([&] { return want; });
    stock.restock();
    EXPECT_EQ(stock.channelCount(), 3u);
    EXPECT_EQ(stock.simulationCount(), 2u);

    EXPECT_EQ(stock.takeChannel(kResponseSeconds, 44100), nullptr) << "another rate's channel";
    EXPECT_EQ(stock.takeSimulation(64), nullptr) << "another bin count's simulation";
    // The counts of 2 and 1 checked below show that the two refused requests took nothing: 3 - 1
    // channels and 2 - 1 simulations remain.
    ConvolutionChannel* channel = stock.takeChannel(kResponseSeconds, 48000);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->initialised);
    EXPECT_EQ(channel->irSamples, 360000u);
    EXPECT_EQ(channel->crossfadeSamples, 9600u);
    // The input buffer already has its size when the channel is handed out, before any block has
    // run through it.
    EXPECT_GE(channel->scaledInput.size(), ObjectStock::kPreparedFrames);
    SourceSimulation* simulation = stock.takeSimulation(128);
    ASSERT_NE(simulation, nullptr);
    EXPECT_EQ(simulation->preparedBins(), 128);
    EXPECT_EQ(stock.channelCount(), 2u);
    EXPECT_EQ(stock.simulationCount(), 1u);

    // The order is what the scene lacks beyond the stock: asked again, it builds the rest.
    stock.restock();
    EXPECT_EQ(stock.channelCount(), 3u);
    EXPECT_EQ(stock.simulationCount(), 2u);
    // A taken object no longer belongs to the stock, so whoever took it has to destroy it.
    destroyChannel(channel);
    destroySimulation(simulation);
}

// 32 tracks with 8 microphones hold 256 channels: each stays within 8 MB (10^6 bytes).
TEST(ObjectStock, AStockedChannelHoldsAtMostEightMegabytes)
{
    ObjectStock stock([] { return order(1, 0); });
    stock.restock();
    ConvolutionChannel* channel = stock.takeChannel(kResponseSeconds, 48000);
    ASSERT_NE(channel, nullptr);
    // Capacities are summed rather than sizes, since a vector can hold more memory than it uses.
    // For scale, one float buffer of 360000 samples takes 1.44 MB.
    const size_t bytes = channel->convolver->heapBytes() + sizeof(float) * channel->ir.capacity() +
        sizeof(float) * (channel->scaledInput.capacity() + channel->convolved.capacity());
    EXPECT_LE(bytes, 8000000u);
    destroyChannel(channel);
}

// Each case starts from a stock of three channels and two simulations at 48 kHz; `then` replaces
// that order before the second restock.
struct SurplusCase {
    const char* name;
    StockOrder then;
    size_t channels, simulations;  // in stock after the second restock
};

class ObjectStockSurplus : public ::testing::TestWithParam<SurplusCase> { };

TEST_P(ObjectStockSurplus, WhatTheOrderNoLongerAsksForIsFreed)
{
    StockOrder want = order(3, 2);
    ObjectStock stock([&] { return want; });
    stock.restock();
    // The lambda captures `want` by reference, so this assignment is what the next restock sees.
    want = GetParam().then;
    stock.restock();
    EXPECT_EQ(stock.channelCount(), GetParam().channels);
    EXPECT_EQ(stock.simulationCount(), GetParam().simulations);
    if (GetParam().channels > 0)
        destroyChannel(stock.takeChannel(want.irSeconds, want.sampleRate));
}

// Counts may fall as well as rise: "Fewer" goes from 3 and 2 to 1 and 0. In "AnotherRate" the
// three 48 kHz channels must go, or the count would exceed the two ordered at 96 kHz.
INSTANTIATE_TEST_SUITE_P(Cases, ObjectStockSurplus,
                         ::testing::Values(SurplusCase {"Fewer", order(1, 0), 1, 0},
                                           SurplusCase {"None", order(0, 0), 0, 0},
                                           SurplusCase {"AnotherRate", order(2, 2, 96000), 2, 2}),
                         [](const ::testing::TestParamInfo<SurplusCase>& info) { return info.param.name; });

TEST(ObjectStock, TheWorkerRestocksWhenWoken)
{
    StockOrder want = order(2, 1);
    ObjectStock stock([&] { return want; });
    stock.start(std::chrono::hours(1));  // only a wake restocks
    stock.wake();
    // The restock runs on another thread, so the count is polled for up to 10000 sleeps of 1 ms,
    // ending as soon as both channels are there.
    for (int i = 0; i < 10000 && stock.channelCount() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(stock.channelCount(), 2u);
    stock.stop();
}

TEST(ControllerStock, AttachingAnInstanceStocksItsDefaultSource)
{
    Controller c;
    c.objects.stop();
    c.attachInstance();
    // The counts are read with no wait, so the stocking has to be complete when attachInstance
    // returns: one channel per microphone and one simulation for the single source.
    EXPECT_EQ(c.objects.channelCount(), c.room.mics.size());
    EXPECT_EQ(c.objects.simulationCount(), 1u);
    c.detachInstance();
}

TEST(ControllerStock, ASetUpWaitsUntilEveryChannelOfItsSourceIsThere)
{
    Controller c;
    c.objects.stop();  // the test restocks
    const uint32_t owner = c.registerOwner(5);
    Block block(256);  // processed alone: nothing restocks before it
    // 60 blocks of 256 samples are 15360 samples, or 0.32 s at 48 kHz.
    for (int i = 0; i < 60; ++i)  // past several timer ticks
        block.process(c, 256, owner);
    ASSERT_EQ(c.room.sources.size(), 1u);
    EXPECT_EQ(c.room.sources[0].dirty, 1) << "set up without its channels";
    // An empty channel list passes here as well as one holding nulls; the list's size is asserted
    // only after the set-up.
    for (const MicModel& mic : c.room.mics)
        for (ConvolutionChannel* channel : mic.channels)
            EXPECT_EQ(channel, nullptr);
    EXPECT_EQ(block.storage[0][0], 0.0f) << "the outputs are still cleared";

    c.restock();
    block.process(c, 256, owner);  // the set-up is tried again at the very next block
    EXPECT_EQ(c.room.sources[0].dirty, 0);
    ASSERT_NE(c.simulations[0], nullptr);
    for (const MicModel& mic : c.room.mics) {
        ASSERT_EQ(mic.channels.size(), 1u);
        ASSERT_NE(mic.channels[0], nullptr);
        EXPECT_EQ(mic.channels[0]->irSamples, 360000u);
    }
    // The set-up took exactly what the restock built, one channel per microphone, and left no
    // spare.
    EXPECT_EQ(c.objects.channelCount(), 0u);
}

TEST(ControllerStock, ARateChangeTakesChannelsLaidOutForTheNewRate)
{
    Controller c;
    c.objects.stop();
    const uint32_t owner = c.registerOwner(5);
    c.restock();
    Block block(256);  // processed alone: nothing restocks before it
    // The stock was filled beforehand, so these 12800 samples (0.27 s) are enough for the first
    // set-up to finish.
    for (int i = 0; i < 50; ++i)
        block.process(c, 256, owner);
    ASSERT_EQ(c.room.sources[0].dirty, 0);

    c.setSampleRate(96000);
    // Twice the blocks at twice the rate: 25600 samples at 96 kHz again last 0.27 s.
    for (int i = 0; i < 100; ++i)  // past the next timer tick at the new rate
        block.process(c, 256, owner);
    // The source is pending again, because nothing has restocked since the rate changed.
    EXPECT_EQ(c.room.sources[0].dirty, 1);
    for (const MicModel& mic : c.room.mics)
        EXPECT_EQ(mic.channels[0], nullptr) << "the 48 kHz channel is gone, its successor not yet there";

    c.restock();
    block.process(c, 256, owner);
    EXPECT_EQ(c.room.sources[0].dirty, 0);
    for (const MicModel& mic : c.room.mics) {
        ASSERT_NE(mic.channels[0], nullptr);
        EXPECT_EQ(mic.channels[0]->sampleRate, 96000.0f);
        // The same 7.5 seconds need twice the samples at twice the rate, while the crossfade below
        // keeps its count and so lasts half as long.
        EXPECT_EQ(mic.channels[0]->irSamples, 720000u);
        EXPECT_EQ(mic.channels[0]->crossfadeSamples, 9600u) << "0.2 s at 48 kHz at any rate";
    }
}

}  // namespace
