// The firmware update against the simulated interface at the program's own
// intervals, with the program's file log, beside what the protocols and the
// in-process bus cost by themselves.
#include "Bench.h"
#include "MainComponent.h"
#include "VantorPortGuard.h"
#include "devicelib/platform/DevicePlatform.h"
#include "launch/ProgramLauncher.h"
#include "midiio/MidiBus.h"
#include "notify/UserNotifier.h"
#include "sim/SimFlashLoader.h"
#include "sim/SimStcBootLoader.h"
#include "sim/SimulatedInterface.h"
#include "usbconnect.h"

#include <mutex>

using namespace vantor;
using namespace vantor::bench;

namespace
{
constexpr int roundTrips = 2000;

/** A device port that sends back whatever reaches it, and a host that answers
    each echo with the next message from the message thread: the hand-over the
    boot-loader probe makes, with nothing else on the way. */
class BareRoundTrip : private midiio::MidiInputCallback, private juce::AsyncUpdater
{
public:
    explicit BareRoundTrip(midiio::MidiBus& busToUse)
        : bus(busToUse)
    {
        bus.addInput("Echo", "echo");
        bus.addOutput(
            "Echo", [this](const juce::MidiMessage& message) { bus.sendFromDevice("echo", message); },
            "echo");
        input = bus.openInput("echo", this);
        output = bus.openOutput("echo");
        input->start();
    }

    ~BareRoundTrip() override
    {
        input.reset();
        output.reset();
        cancelPendingUpdate();
        bus.removeOutput("echo");
        bus.removeInput("echo");
    }

    /** The round trips' times in microseconds; empty when the loop timed out. */
    std::vector<double> measure(int count)
    {
        times.clear();
        remaining = count;
        sent = nowMs();
        output->sendMessageNow(packetSizedMessage());
        if (!DispatchLoop::run(60000))
            return {};
        return times;
    }

private:
    static juce::MidiMessage packetSizedMessage()
    {
        std::vector<juce::uint8> bytes(51, 0x11);
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;
        return juce::MidiMessage(bytes.data(), (int)bytes.size());
    }

    void handleIncomingMidiMessage(midiio::MidiInputPort*, const juce::MidiMessage& message) override
    {
        {
            const std::lock_guard<std::mutex> l(lock);
            echoes.push_back(message);
        }
        triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        std::vector<juce::MidiMessage> taken;
        {
            const std::lock_guard<std::mutex> l(lock);
            taken.swap(echoes);
        }
        for (auto& message : taken)
        {
            const auto now = nowMs();
            times.push_back(1000.0 * (now - sent));
            if (--remaining == 0)
            {
                DispatchLoop::stop();
                return;
            }
            sent = now;
            output->sendMessageNow(message);
        }
    }

    midiio::MidiBus& bus;
    std::unique_ptr<midiio::MidiInputPort> input;
    std::unique_ptr<midiio::MidiOutputPort> output;
    std::mutex lock;
    std::vector<juce::MidiMessage> echoes;
    std::vector<double> times;
    int remaining = 0;
    double sent = 0.0;
};

/** The updater's main component with the program's file log, against the
    simulated interface with its boot loader and flash loader. */
struct UpdaterRig
{
    UpdaterRig()
    {
        platform.reset();
        deviceplatform::setSleeper([](int) {});
        juce::Logger::setCurrentLogger(&log);
        device.addPortHandler(&bootLoader);
        device.addPortHandler(&flashLoader);
    }

    ~UpdaterRig()
    {
        component.reset();
        device.removePortHandler(&flashLoader);
        device.removePortHandler(&bootLoader);
        device.unplug();
        DispatchLoop::runUntil([this] { return platform.notifierIdle(); }, 10000);
        platform.reset();
        juce::Logger::setCurrentLogger(nullptr);
        folder.deleteRecursively();
    }

    MainComponent& start()
    {
        component = std::make_unique<MainComponent>(timings, juce::StringArray());
        component->splitFolder = folder.getChildFile("split");
        component->quitApplication = [](int) {};
        return *component;
    }

    void plugIn()
    {
        device.plugIn();
        usb = platform.plugInterface();
    }

    const UpdaterTimings timings;
    deviceplatform::DevicePlatform& platform = deviceplatform::DevicePlatform::get();
    deviceplatform::InterfaceDevices usb;
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getNonexistentChildFile("updater_bench", "");
    // As in the program: every line goes to the log file.
    juce::FileLogger log{folder.getChildFile("VantorUpdate.log"), "App start", 10240};
    midiio::MidiBus bus;
    midiio::ScopedMidiSystem scopedBus{bus};
    sim::SimulatedInterface device{bus};
    sim::SimStcBootLoader bootLoader{bus};
    sim::SimFlashLoader flashLoader{bus};
    notify::ScopedHandler boxes{[](const notify::Message&, std::function<void(int)> onResult)
                                {
                                    if (onResult)
                                        onResult(0);
                                }};
    launch::ScopedLaunchRecorder launches;
    std::unique_ptr<MainComponent> component;
};

/** The probe ticks until the hello reaches this output: it tries the allowed
    outputs one per tick, from the last towards the first. */
int probesUntil(const juce::String& identifier)
{
    const auto outputs = midiio::getMidiSystem().getAvailableOutputs();
    const auto allowed = VantorPortGuard::allowedPorts(outputs);
    int ticks = 0;
    for (int i = outputs.size(); --i >= 0;)
    {
        if (allowed[i])
            ++ticks;
        if (outputs[i].identifier == identifier)
            return ticks;
    }
    return 0;
}

/** Times between packets reaching the boot loader, in microseconds: each is
    one acknowledged round trip through the updater. */
std::vector<double> packetRoundTrips(const sim::SimStcBootLoader& loader)
{
    std::vector<double> arrivals;
    for (auto& message : loader.getReceivedMessages())
        if (message.getRawDataSize() > 5 && message.getRawData()[5] == 0x04)
            arrivals.push_back(message.getTimeStamp() * 1.0e6);

    std::vector<double> times;
    for (size_t i = 1; i < arrivals.size(); ++i)
        times.push_back(arrivals[i] - arrivals[i - 1]);
    return times;
}
} // namespace

VANTOR_BENCHMARK(updater)
{
    // The bare round trips are measured before and after the update, so that
    // both figures see the machine in the same state.
    midiio::MidiBus bus;
    BareRoundTrip bare(bus);
    bare.measure(200); // warms up the threads and the allocator
    auto bareTimes = bare.measure(roundTrips);

    UpdaterRig rig;
    auto& updater = rig.start();
    rig.plugIn();
    // The port search after the arrival ends first, as when a person clicks.
    if (!DispatchLoop::runUntil(
            [&]
            { return updater.getUpdateButton().isEnabled() && !updater.isTimerRunning(portDiscoveryTimer); },
            30000))
        return fail("the update was never offered");

    const juce::String stcDone = "Step 1 finished\nBegin to update DXP";
    const juce::String completed =
        "Programming completed successfully.\nPlease restart the device \nby power-cycling it.";
    const int probesUntilBootLoader = probesUntil(sim::SimStcBootLoader::defaultPortIdentifier);
    double stcDoneAt = 0.0;
    const auto begin = nowMs();
    updater.getUpdateButton().triggerClick();
    const bool finished = DispatchLoop::runUntil(
        [&]
        {
            const auto text = updater.getStatusText();
            if (stcDoneAt == 0.0 && text == stcDone)
                stcDoneAt = nowMs();
            return text == completed;
        },
        120000);
    const auto end = nowMs();
    if (!finished)
        return fail("the update did not complete: " + updater.getStatusText().replace("\n", " "));

    juce::MemoryBlock dxpImage;
    juce::File(updater.getDxpFilePath()).loadFileAsData(dxpImage);
    const auto* dxpBytes = static_cast<const std::uint8_t*>(dxpImage.getData());
    if (dxpImage.isEmpty() || rig.flashLoader.getFlash(0, (int)dxpImage.getSize()) !=
                                  std::vector<std::uint8_t>(dxpBytes, dxpBytes + dxpImage.getSize()))
        return fail("the flash does not hold the DXP image");

    const auto moreBareTimes = bare.measure(roundTrips);
    if (bareTimes.empty() || moreBareTimes.empty())
        return fail("the bare round trips did not finish");
    bareTimes.insert(bareTimes.end(), moreBareTimes.begin(), moreBareTimes.end());
    const double bareRoundTrip = median(bareTimes);

    const auto& t = rig.timings;
    const communication::Timings flash;
    // What the protocols wait for whatever the transfer speed: a probe period
    // for each output tried from the last one down to the boot loader's, the
    // pause before the found pair is opened, the 20 ticks between the start
    // message and packet 0; the 3 ticks before the flash stage and the
    // engine's discovery period before its first operation.
    const double stcWaits = probesUntilBootLoader * t.probePeriodMs +
                            usbconnect::connectTicks * t.probeConnectTickMs + 20.0 * t.protocolTickMs;
    const double dxpWaits = 3.0 * t.protocolTickMs + flash.discoveryMs;

    const auto packetTimes = packetRoundTrips(rig.bootLoader);
    double transfer = 0.0;
    for (auto time : packetTimes)
        transfer += time;
    printFigure("packet round trip (median)", median(packetTimes), "us", "bare bus round trip (median)",
                bareRoundTrip);
    printFigure(juce::String(packetTimes.size()) + " packet round trips", transfer / 1000.0, "ms",
                "as many bare round trips", (double)packetTimes.size() * bareRoundTrip / 1000.0);
    printFigure("microcontroller stage", stcDoneAt - begin, "ms", "its protocol's own waits", stcWaits);
    printFigure("DXP stage", end - stcDoneAt, "ms", "its protocol's own waits", dxpWaits);
    printFigure("whole update", end - begin, "ms", "the protocols' own waits", stcWaits + dxpWaits);
}
