// The object stock: hand-over of ready channels and simulations to the audio threads, and
// the worker that builds them ahead and frees what the scene no longer asks for.
#include "engine/object_stock.h"

#include "acoustics/source_simulation.h"
#include "dsp/convolution_channel.h"
#include "engine/source_objects.h"

#include <algorithm>

ObjectStock::ObjectStock(std::function<StockOrder()> order) : order_(std::move(order))
{
}

ObjectStock::~ObjectStock()
{
    stop();
    for (ConvolutionChannel* channel : channels_)
        destroyChannel(channel);
    for (SourceSimulation* simulation : simulations_)
        destroySimulation(simulation);
}

void ObjectStock::start(std::chrono::milliseconds period)
{
    if (worker_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        stopping_ = false;
    }
    worker_ = std::thread([this, period] { run(period); });
}

void ObjectStock::stop()
{
    if (!worker_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        stopping_ = true;
    }
    wakeUp_.notify_one();
    worker_.join();
}

void ObjectStock::run(std::chrono::milliseconds period)
{
    std::unique_lock<std::mutex> lock(wakeMutex_);
    while (!stopping_) {
        // The period also covers a wake that came while this thread held the lock.
        wakeUp_.wait_for(lock, period, [this] { return woken_ || stopping_; });
        if (stopping_)
            break;
        woken_ = false;
        lock.unlock();
        restock();
        lock.lock();
    }
}

void ObjectStock::wake()
{
    // An audio thread never waits for the worker: when the worker holds the lock it is
    // about to restock or to wait, and its period catches the rare wake lost between.
    if (wakeMutex_.try_lock()) {
        woken_ = true;
        wakeMutex_.unlock();
        wakeUp_.notify_one();
    }
}

ConvolutionChannel* ObjectStock::takeChannel(float irSeconds, float sampleRate)
{
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return nullptr;
    const uint64_t samples = irSampleCount(irSeconds, sampleRate);
    for (size_t i = channels_.size(); i-- > 0;) {
        ConvolutionChannel* channel = channels_[i];
        if (channel->irSamples == samples && channel->sampleRate == sampleRate) {
            channels_[i] = channels_.back();
            channels_.pop_back();
            return channel;
        }
    }
    return nullptr;
}

SourceSimulation* ObjectStock::takeSimulation(int32_t bins)
{
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return nullptr;
    for (size_t i = simulations_.size(); i-- > 0;) {
        SourceSimulation* simulation = simulations_[i];
        if (simulation->preparedBins() == bins) {
            simulations_[i] = simulations_.back();
            simulations_.pop_back();
            return simulation;
        }
    }
    return nullptr;
}

void ObjectStock::restock()
{
    std::lock_guard<std::mutex> one(restocking_);
    const StockOrder want = order_();
    const uint64_t samples = irSampleCount(want.irSeconds, want.sampleRate);

    // What no longer fits the order leaves under the lock; it is freed outside it.
    std::vector<ConvolutionChannel*> spareChannels;
    std::vector<SourceSimulation*> spareSimulations;
    size_t channelsHeld = 0;
    size_t simulationsHeld = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto fits = [&](const ConvolutionChannel* c) {
            return c->irSamples == samples && c->sampleRate == want.sampleRate;
        };
        auto firstSpare = std::stable_partition(channels_.begin(), channels_.end(), fits);
        if (static_cast<size_t>(firstSpare - channels_.begin()) > want.channels)
            firstSpare = channels_.begin() + static_cast<std::ptrdiff_t>(want.channels);
        spareChannels.assign(firstSpare, channels_.end());
        channels_.erase(firstSpare, channels_.end());
        channelsHeld = channels_.size();

        auto prepared = [&](const SourceSimulation* s) { return s->preparedBins() == want.bins; };
        auto firstSpareSimulation = std::stable_partition(simulations_.begin(), simulations_.end(), prepared);
        if (static_cast<size_t>(firstSpareSimulation - simulations_.begin()) > want.simulations)
            firstSpareSimulation = simulations_.begin() + static_cast<std::ptrdiff_t>(want.simulations);
        spareSimulations.assign(firstSpareSimulation, simulations_.end());
        simulations_.erase(firstSpareSimulation, simulations_.end());
        simulationsHeld = simulations_.size();
    }
    for (ConvolutionChannel* channel : spareChannels)
        destroyChannel(channel);
    for (SourceSimulation* simulation : spareSimulations)
        destroySimulation(simulation);

    // One at a time into the stock, so the first waiting channel need not wait for the last.
    for (size_t i = channelsHeld; i < want.channels; ++i) {
        ConvolutionChannel* channel = createChannel(want.irSeconds, want.sampleRate);
        channel->crossfadeSamples = want.crossfadeSamples;
        channel->layOut(kPreparedFrames);
        std::lock_guard<std::mutex> lock(mutex_);
        channels_.push_back(channel);
    }
    for (size_t i = simulationsHeld; i < want.simulations; ++i) {
        SourceSimulation* simulation = createSimulation();
        simulation->prepare(want.bins, want.sampleRate);
        std::lock_guard<std::mutex> lock(mutex_);
        simulations_.push_back(simulation);
    }
}

size_t ObjectStock::channelCount()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return channels_.size();
}

size_t ObjectStock::simulationCount()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return simulations_.size();
}
