#pragma once

// The updater's main component against the simulated interface: the in-process
// MIDI bus, the device registry, the boot loader, intervals shortened, message
// boxes and program launches seen by the test.
#include "DeviceLibFixture.h"
#include "MainComponent.h"
#include "launch/ProgramLauncher.h"
#include "notify/UserNotifier.h"
#include "sim/SimStcBootLoader.h"
#include "sim/SimulatedInterface.h"

#include <gtest/gtest.h>

namespace vantor::test
{
inline const juce::String stcDoneText = "Step 1 finished\nBegin to update DXP";
inline const juce::String powerCycleText = "Please power the device\nOFF and ON!";
inline const juce::String completedText =
    "Programming completed successfully.\nPlease restart the device \nby power-cycling it.";

/** The program's intervals, all shortened by one factor so that they keep the
    program's order (the stall limit below the wait before Update is offered
    again, the probe's connect pause below its period...). */
constexpr int timingFactor = 5;

inline UpdaterTimings fastTimings()
{
    return UpdaterTimings{}.shortenedBy(timingFactor);
}

class UpdaterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform.reset();
        deviceplatform::setSleeper([](int) {});
        juce::Logger::setCurrentLogger(&log);
        device.addPortHandler(&bootLoader);
        ASSERT_TRUE(splitFolder.getFile().createDirectory());
    }

    void TearDown() override
    {
        component.reset();
        device.removePortHandler(&bootLoader);
        device.unplug();
        runUntil([this] { return platform.notifierIdle(); });
        platform.reset();
        juce::Logger::setCurrentLogger(nullptr);
    }

    void plugIn()
    {
        device.plugIn();
        usb = platform.plugInterface();
    }

    void unplug()
    {
        platform.unplugInterface(usb);
        device.unplug();
    }

    MainComponent& start(const UpdaterTimings& timings = fastTimings(),
                         const juce::StringArray& commandLine = {})
    {
        component = std::make_unique<MainComponent>(timings, commandLine);
        component->splitFolder = splitFolder.getFile().getChildFile("split");
        component->quitApplication = [this](int value) { quitValues.add(value); };
        return *component;
    }

    bool waitForStatus(const juce::String& text, int timeoutMs = 20000)
    {
        return runUntil([&] { return component->getStatusText() == text; }, timeoutMs);
    }

    /** Plugs the interface in and waits until the update can be confirmed:
        the button is enabled and the port search after the arrival has ended. */
    void plugInAndWaitForUpdate()
    {
        plugIn();
        ASSERT_TRUE(runUntil([this] { return component->getUpdateButton().isEnabled(); }, 20000));
        ASSERT_TRUE(
            runUntil([this] { return log.contains("Close all MIDI Ports for discovering FW Version...."); }));
    }

    deviceplatform::DevicePlatform& platform = deviceplatform::DevicePlatform::get();
    deviceplatform::InterfaceDevices usb;
    LogCapture log;
    midiio::MidiBus bus;
    midiio::ScopedMidiSystem scopedBus{bus};
    sim::SimulatedInterface device{bus};
    sim::SimStcBootLoader bootLoader{bus};
    juce::TemporaryFile splitFolder;

    int answer = 0; // the button the user presses in every message box
    juce::Array<notify::Message> boxes;
    notify::ScopedHandler boxHandler{[this](const notify::Message& message, std::function<void(int)> onResult)
                                     {
                                         boxes.add(message);
                                         if (onResult)
                                             onResult(answer);
                                     }};
    launch::ScopedLaunchRecorder launches;
    juce::Array<int> quitValues;
    std::unique_ptr<MainComponent> component;
};
} // namespace vantor::test
