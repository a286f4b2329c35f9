// ObjectStock: convolution channels and source simulations built ahead of the audio threads
// that take them, so no audio block lays out a channel or makes FFT objects.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct ConvolutionChannel;
struct SourceSimulation;

// What the scene will take: objects beyond those it holds, and the shape they must have.
struct StockOrder {
    size_t channels = 0;
    size_t simulations = 0;
    float irSeconds = 0;  // s
    float sampleRate = 48000;  // Hz
    int32_t bins = 0;
    uint64_t crossfadeSamples = 0;  // of every channel
};

// Real-time contract: `takeChannel`, `takeSimulation` and `wake` never wait and never
// allocate (a busy stock reads as an empty one: the caller tries again at its next block).
// Building and freeing happen in `restock`, on the worker thread or a main thread that calls it.
class ObjectStock {
public:
    // `order` is asked on the restocking thread, holding none of the stock's locks.
    explicit ObjectStock(std::function<StockOrder()> order);
    // Stops the worker and frees what is in stock.
    ~ObjectStock();
    ObjectStock(const ObjectStock&) = delete;
    ObjectStock& operator=(const ObjectStock&) = delete;

    // Starts the worker, which restocks when woken and at least every `period`.
    void start(std::chrono::milliseconds period = std::chrono::milliseconds(100));
    void stop();

    // A laid-out channel of that shape, or null. [audio]
    ConvolutionChannel* takeChannel(float irSeconds, float sampleRate);
    // A simulation prepared for `bins`, or null. [audio]
    SourceSimulation* takeSimulation(int32_t bins);
    // Asks the worker to restock now. [audio]
    void wake();

    // Builds what the order asks for beyond the stock and frees what it no longer asks for.
    // One restock at a time. [main or worker]
    void restock();

    // In stock now (for tests and benchmarks). [any]
    size_t channelCount();
    size_t simulationCount();

    // The longest block a stocked channel's scratch is sized for. Hosts' blocks are rarely
    // longer; a longer one grows the scratch once, in its first block. (The scratch costs a
    // channel 16 bytes a frame, of its 8 MB.)
    static constexpr uint64_t kPreparedFrames = 2048;

private:
    void run(std::chrono::milliseconds period);

    std::function<StockOrder()> order_;
    std::mutex restocking_;  // one restock at a time
    std::mutex mutex_;  // guards the two lists; held only to move pointers
    std::vector<ConvolutionChannel*> channels_;
    std::vector<SourceSimulation*> simulations_;
    std::mutex wakeMutex_;
    std::condition_variable wakeUp_;
    bool woken_ = false;
    bool stopping_ = false;
    std::thread worker_;
};
