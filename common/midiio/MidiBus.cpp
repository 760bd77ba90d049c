/*
 * Simulates MIDI ports in memory, with the devices' ends and the host's ends joined through a
 * shared Core. A device message goes from sendFromDevice into a timed queue, whose thread finds
 * the open ports of that endpoint and calls their callbacks. A host message goes to the endpoint's
 * receiver directly, or through the output port's own timed queue for blocks. Core's lock guards
 * the lists, while callbacks and receivers run under separate locks and without Core's, so they
 * can call the bus again. Ports share ownership of the core or endpoint they use and can outlive
 * the bus.
 */
#include "MidiBus.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace vantor::midiio
{
namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** A thread that hands each queued item to a handler once it is due, on the
    millisecond counter's time scale. Items due at the same time keep the order
    they were queued in. */
template<typename Item> class TimedQueue
{
public:
    using Handler = std::function<void(Item&)>;

    ~TimedQueue() { stop(); }

    void start(const juce::String& threadName, Handler handlerToUse)
    {
        // A second start while the thread runs changes nothing: the first handler stays. The new
        // thread waits in run() until this function lets go of the lock.
        const std::lock_guard<std::mutex> l(lock);
        if (thread.joinable())
            return;

        quit = false;
        handler = std::move(handlerToUse);
        thread = std::thread(
            [this, threadName]
            {
                juce::Thread::setCurrentThreadName(threadName);
                run();
            });
    }

    /** Waits for a handler call in progress and drops whatever is still queued. */
    void stop()
    {
        {
            // quit is set under the lock so that run() cannot miss it between its check and its
            // wait.
            const std::lock_guard<std::mutex> l(lock);
            if (!thread.joinable())
                return;
            quit = true;
        }
        wake.notify_all();
        // Joined without the lock, which run() needs to finish. The handler must not call stop(),
        // as the thread would then wait for itself.
        thread.join();

        const std::lock_guard<std::mutex> l(lock);
        thread = {};
        items.clear();
    }

    bool isRunning() const
    {
        const std::lock_guard<std::mutex> l(lock);
        return thread.joinable();
    }

    void post(double dueMs, Item item)
    {
        {
            const std::lock_guard<std::mutex> l(lock);
            items.emplace(dueMs, std::move(item));
        }
        wake.notify_all();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> l(lock);

        while (!quit)
        {
            if (items.empty())
            {
                wake.wait(l);
                continue;
            }

            auto first = items.begin();
            // Looked up again after each wait, since an earlier item may have come in or the
            // wake-up may be early.
            const auto waitMs = first->first - nowMs();
            if (waitMs > 0)
            {
                // Converted to whole microseconds plus one, so the wait is never zero: 0.25 ms
                // gives 251, and 0.0004 ms gives 1 instead of a busy loop.
                wake.wait_for(l, std::chrono::microseconds((juce::int64)(waitMs * 1000.0) + 1));
                continue;
            }

            // Taken out of the map before unlocking: the handler runs without the lock, so it and
            // other threads can post meanwhile.
            auto item = std::move(first->second);
            items.erase(first);

            l.unlock();
            handler(item);
            l.lock();
        }
    }

    mutable std::mutex lock;
    std::condition_variable wake;
    std::multimap<double, Item> items; // equal keys stay in insertion order
    Handler handler;
    std::thread thread;
    bool quit = false;
};

struct InputEndpoint
{
    juce::MidiDeviceInfo info;
    bool failOpen = false;
    bool present = true; // guarded by the core's lock
};

struct OutputEndpoint
{
    juce::MidiDeviceInfo info;
    bool failOpen = false; // guarded by the core's lock

    // Held during each receiver call, so that calls come one at a time even from several open
    // ports of this endpoint, and removeOutput can wait for one.
    juce::CriticalSection receiverLock;
    MidiBus::Receiver receiver; // cleared when the port vanishes
};

// The part of an open host input that the delivery thread sees.
struct HostInput
{
    std::shared_ptr<InputEndpoint> endpoint;
    // Points back at the BusInputPort that made this. It is used only while started is true, and
    // the port's destructor clears that first.
    MidiInputPort* port = nullptr;
    MidiInputCallback* callback = nullptr;

    juce::CriticalSection callbackLock;
    bool started = false;
};

struct PendingMessage
{
    // Holds the endpoint rather than its identifier, so a message queued for a removed port does
    // not reach a new one of the same identifier.
    std::shared_ptr<InputEndpoint> endpoint;
    juce::MidiMessage message;
};
} // namespace

struct MidiBus::Core
{
    std::mutex lock;
    std::vector<std::shared_ptr<InputEndpoint>> inputs;
    std::vector<std::shared_ptr<OutputEndpoint>> outputs;
    std::vector<std::shared_ptr<HostInput>> openInputs;
    int nextIdentifier = 1;

    TimedQueue<PendingMessage> deliveries;

    std::shared_ptr<InputEndpoint> findInput(const juce::String& identifier) const
    {
        for (auto& input : inputs)
            if (input->info.identifier == identifier)
                return input;
        return nullptr;
    }

    std::shared_ptr<OutputEndpoint> findOutput(const juce::String& identifier) const
    {
        for (auto& output : outputs)
            if (output->info.identifier == identifier)
                return output;
        return nullptr;
    }

    juce::String makeIdentifier(const juce::String& requested)
    {
        return requested.isNotEmpty() ? requested : "bus-port-" + juce::String(nextIdentifier++);
    }

    void deliver(PendingMessage& pending)
    {
        std::vector<std::shared_ptr<HostInput>> targets;
        {
            const std::lock_guard<std::mutex> l(lock);
            if (!pending.endpoint->present)
                return;

            // Copied so the callbacks run without the core's lock; the shared pointers keep each
            // HostInput alive if its port is closed meanwhile.
            for (auto& input : openInputs)
                if (input->endpoint == pending.endpoint)
                    targets.push_back(input);
        }

        // Seconds, stamped on delivery: a counter of 2500 ms gives 2.5.
        pending.message.setTimeStamp(nowMs() * 0.001);
        for (auto& target : targets)
        {
            const juce::ScopedLock sl(target->callbackLock);
            // Checked under callbackLock, which stop() also takes: once stop() has returned,
            // neither callback nor port is used, even if the target was copied before.
            if (target->started && target->callback != nullptr)
                target->callback->handleIncomingMidiMessage(target->port, pending.message);
        }
    }
};

namespace
{
class BusInputPort final : public MidiInputPort
{
public:
    BusInputPort(std::shared_ptr<MidiBus::Core> coreToUse, std::shared_ptr<InputEndpoint> endpoint,
                 MidiInputCallback* callback)
        : core(std::move(coreToUse))
        , host(std::make_shared<HostInput>())
    {
        host->endpoint = std::move(endpoint);
        host->port = this;
        host->callback = callback;

        const std::lock_guard<std::mutex> l(core->lock);
        core->openInputs.push_back(host);
    }

    ~BusInputPort() override
    {
        // Comes first, as it waits for a callback in progress and keeps later ones off this port.
        stop();
        const std::lock_guard<std::mutex> l(core->lock);
        auto& open = core->openInputs;
        open.erase(std::remove(open.begin(), open.end(), host), open.end());
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return host->endpoint->info; }

    void start() override
    {
        const juce::ScopedLock sl(host->callbackLock);
        host->started = true;
    }

    void stop() override
    {
        const juce::ScopedLock sl(host->callbackLock);
        host->started = false;
    }

private:
    std::shared_ptr<MidiBus::Core> core;
    std::shared_ptr<HostInput> host;
};

class BusOutputPort final : public MidiOutputPort
{
public:
    explicit BusOutputPort(std::shared_ptr<OutputEndpoint> endpointToUse)
        : endpoint(std::move(endpointToUse))
    {
    }

    ~BusOutputPort() override { stopBackgroundThread(); }

    juce::MidiDeviceInfo getDeviceInfo() const override { return endpoint->info; }

    void sendMessageNow(const juce::MidiMessage& message) override
    {
        const juce::ScopedLock sl(endpoint->receiverLock);
        if (endpoint->receiver)
            endpoint->receiver(message);
    }

    void sendBlockOfMessages(const juce::MidiBuffer& buffer, double millisecondCounterToStartAt,
                             double samplesPerSecondForBuffer) override
    {
        // Sample 4800 at 48000 per second, with a start at 1000 ms, is due at 1100 ms. The events
        // stay queued until the background thread runs.
        for (const auto metadata : buffer)
            sender.post(millisecondCounterToStartAt +
                            1000.0 * metadata.samplePosition / samplesPerSecondForBuffer,
                        metadata.getMessage());
    }

    void startBackgroundThread() override
    {
        sender.start("MIDI bus output", [this](juce::MidiMessage& message) { sendMessageNow(message); });
    }

    void stopBackgroundThread() override { sender.stop(); }
    bool isBackgroundThreadRunning() const override { return sender.isRunning(); }

private:
    std::shared_ptr<OutputEndpoint> endpoint;
    TimedQueue<juce::MidiMessage> sender;
};
} // namespace

MidiBus::MidiBus()
    : core(std::make_shared<Core>())
{
    // A plain pointer: a shared one kept in the core's own queue would keep the core alive for
    // good. The destructor joins the thread before letting go of the core.
    core->deliveries.start("MIDI bus input",
                           [c = core.get()](PendingMessage& pending) { c->deliver(pending); });
}

MidiBus::~MidiBus()
{
    core->deliveries.stop();
}

juce::Array<juce::MidiDeviceInfo> MidiBus::getAvailableInputs()
{
    const std::lock_guard<std::mutex> l(core->lock);
    juce::Array<juce::MidiDeviceInfo> result;
    for (auto& input : core->inputs)
        result.add(input->info);
    return result;
}

juce::Array<juce::MidiDeviceInfo> MidiBus::getAvailableOutputs()
{
    const std::lock_guard<std::mutex> l(core->lock);
    juce::Array<juce::MidiDeviceInfo> result;
    for (auto& output : core->outputs)
        result.add(output->info);
    return result;
}

std::unique_ptr<MidiInputPort> MidiBus::openInput(const juce::String& identifier, MidiInputCallback* callback)
{
    std::shared_ptr<InputEndpoint> endpoint;
    {
        const std::lock_guard<std::mutex> l(core->lock);
        endpoint = core->findInput(identifier);
        if (endpoint == nullptr || endpoint->failOpen)
            return nullptr;
    }
    // The constructor takes the core's lock, which is not recursive, so it has been released by
    // now.
    return std::make_unique<BusInputPort>(core, std::move(endpoint), callback);
}

std::unique_ptr<MidiOutputPort> MidiBus::openOutput(const juce::String& identifier)
{
    const std::lock_guard<std::mutex> l(core->lock);
    auto endpoint = core->findOutput(identifier);
    if (endpoint == nullptr || endpoint->failOpen)
        return nullptr;
    return std::make_unique<BusOutputPort>(std::move(endpoint));
}

juce::MidiDeviceInfo MidiBus::addInput(const juce::String& name, const juce::String& identifier)
{
    auto endpoint = std::make_shared<InputEndpoint>();
    {
        const std::lock_guard<std::mutex> l(core->lock);
        endpoint->info = {name, core->makeIdentifier(identifier)};
    }
    // Takes the lock itself, so it is called between the two locked parts. It retires an endpoint
    // of the same identifier; ports open on that one do not move to the new one.
    removeInput(endpoint->info.identifier);

    const std::lock_guard<std::mutex> l(core->lock);
    core->inputs.push_back(endpoint);
    return endpoint->info;
}

juce::MidiDeviceInfo MidiBus::addOutput(const juce::String& name, Receiver receiver,
                                        const juce::String& identifier)
{
    auto endpoint = std::make_shared<OutputEndpoint>();
    endpoint->receiver = std::move(receiver);
    {
        const std::lock_guard<std::mutex> l(core->lock);
        endpoint->info = {name, core->makeIdentifier(identifier)};
    }
    removeOutput(endpoint->info.identifier);

    const std::lock_guard<std::mutex> l(core->lock);
    core->outputs.push_back(endpoint);
    return endpoint->info;
}

void MidiBus::removeInput(const juce::String& identifier)
{
    const std::lock_guard<std::mutex> l(core->lock);
    if (auto endpoint = core->findInput(identifier))
    {
        // Read by deliver() to drop messages still queued for this endpoint, which hold it beyond
        // its removal from the list.
        endpoint->present = false;
        auto& inputs = core->inputs;
        inputs.erase(std::remove(inputs.begin(), inputs.end(), endpoint), inputs.end());
    }
}

void MidiBus::removeOutput(const juce::String& identifier)
{
    std::shared_ptr<OutputEndpoint> endpoint;
    {
        const std::lock_guard<std::mutex> l(core->lock);
        endpoint = core->findOutput(identifier);
        if (endpoint == nullptr)
            return;
        auto& outputs = core->outputs;
        outputs.erase(std::remove(outputs.begin(), outputs.end(), endpoint), outputs.end());
    }

    // Waits for a receiver call in progress. The core's lock is free by now, so a receiver that
    // calls the bus can finish.
    const juce::ScopedLock sl(endpoint->receiverLock);
    endpoint->receiver = nullptr;
}

void MidiBus::setOpenFails(const juce::String& identifier, bool shouldFail)
{
    // An input and an output may share the identifier, and then both are set. Ports already open
    // are not affected.
    const std::lock_guard<std::mutex> l(core->lock);
    if (auto input = core->findInput(identifier))
        input->failOpen = shouldFail;
    if (auto output = core->findOutput(identifier))
        output->failOpen = shouldFail;
}

void MidiBus::sendFromDevice(const juce::String& inputIdentifier, const juce::MidiMessage& message,
                             int delayMs)
{
    std::shared_ptr<InputEndpoint> endpoint;
    {
        const std::lock_guard<std::mutex> l(core->lock);
        endpoint = core->findInput(inputIdentifier);
        if (endpoint == nullptr)
            return;
    }

    // A negative delay counts as 0. Messages are ordered by due time, so one with a shorter delay
    // can overtake an earlier one.
    core->deliveries.post(nowMs() + juce::jmax(0, delayMs), PendingMessage{std::move(endpoint), message});
}
} // namespace vantor::midiio
