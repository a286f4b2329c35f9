// The object stock: hand-over of ready channels and simulations to the audio threads, and
// the worker that builds them ahead and frees what the scene no longer asks for.
#include "engine/object_stock.h"

#include "acoustics/source_simulation.h"
#include "dsp/convolution_channel.h"
#include "engine/source_objects.h"

#include <algorithm>

namespace {

// Takes the last object `fits` accepts out of the stock, or returns null.
template <typename T, typename Fits>
T* takeLast(std::vector<T*>& stock, Fits fits)
{
    for (size_t i = stock.size(); i-- > 0;) {
        T* object = stock[i];
        if (fits(object)) {
            stock[i] = stock.back();
            stock.pop_back();
            return object;
        }
    }
    return nullptr;
}

// Moves the objects `fits` refuses, and those beyond `wanted`, out to `spare`; how many stay.
template <typename T, typename Fits>
size_t keepFitting(std::vector<T*>& stock, Fits fits, size_t wanted, std::vector<T*>& spare)
{
    auto firstSpare = std::stable_partition(stock.begin(), stock.end(), fits);
    if (static_cast<size_t>(firstSpare - stock.begin()) > wanted)
        firstSpare = stock.begin() + static_cast<std::ptrdiff_t>(wanted);
    spare.assign(firstSpare, stock.end());
    stock.erase(firstSpare, stock.end());
    return stock.size();
}

}  // namespace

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
    return takeLast(channels_, [&](const ConvolutionChannel* c) { return fitsResponse(*c, irSeconds, sampleRate); });
}

SourceSimulation* ObjectStock::takeSimulation(int32_t bins)
{
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return nullptr;
    return takeLast(simulations_, [bins](const SourceSimulation* s) { return s->preparedBins() == bins; });
}

void ObjectStock::restock()
{
    std::lock_guard<std::mutex> one(restocking_);
    const StockOrder want = order_();

    // What no longer fits the order leaves under the lock; it is freed outside it.
    std::vector<ConvolutionChannel*> spareChannels;
    std::vector<SourceSimulation*> spareSimulations;
    size_t channelsHeld = 0;
    size_t simulationsHeld = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        channelsHeld = keepFitting(
            channels_, [&](const ConvolutionChannel* c) { return fitsResponse(*c, want.irSeconds, want.sampleRate); },
            want.channels, spareChannels);
        simulationsHeld = keepFitting(
            simulations_, [&](const SourceSimulation* s) { return s->preparedBins() == want.bins; },
            want.simulations, spareSimulations);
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
