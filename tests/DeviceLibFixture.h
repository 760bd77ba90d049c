/*
 * Support for tests that drive the device library against the simulated platform. A callback
 * recorder and a logger gather what arrives, each under its own lock, and the fixture hooks both
 * into process-wide state before a test and takes them out after it. A test plugs simulated
 * devices, calls registerDevice, and uses the wait helpers to run the message loop until the
 * expected events are in the recorder. The platform is a singleton, so it is reset at both ends of
 * a test.
 */
#pragma once

#include "MessageLoop.h"
#include "devicelib/DeviceAccessInternal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

namespace vantor::test
{
namespace dp = vantor::deviceplatform;

/** What reached the registered callback, and on which thread. */
struct EventRecorder
{
    struct Entry
    {
        QVX_CallbackEvent event;
        bool onMessageThread, onNotifierThread, holdsMessageLock;
    };

    static void callback(void* context, void* device, QVX_CallbackEvent event)
    {
        EXPECT_EQ(device, nullptr);
        auto* self = static_cast<EventRecorder*>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        self->entries.push_back({event, juce::MessageManager::existsAndIsCurrentThread(),
                                 dp::DevicePlatform::get().isNotifierThread(),
                                 juce::MessageManager::existsAndIsLockedByCurrentThread()});

        // The hook runs after the event is recorded and with the lock still held. It must not call
        // snapshot, events, count or clear, because the mutex is not recursive and the call would
        // deadlock.
        if (self->onEvent)
            self->onEvent(event);
    }

    std::vector<Entry> snapshot() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return entries;
    }

    std::vector<QVX_CallbackEvent> events() const
    {
        std::vector<QVX_CallbackEvent> result;

        // Iterates over a copy, so the lock is already free while the result is built.
        for (auto& e : snapshot())
            result.push_back(e.event);

        return result;
    }

    int count(QVX_CallbackEvent event) const
    {
        auto all = events();
        return int(std::count(all.begin(), all.end(), event));
    }

    void clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        entries.clear();
    }

    std::function<void(QVX_CallbackEvent)> onEvent;
    mutable std::mutex lock;
    std::vector<Entry> entries;
};

/** Collects what goes through the JUCE logger, from any thread. */
struct LogCapture : juce::Logger
{
    void logMessage(const juce::String& message) override
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.add(message);
    }

    juce::StringArray get() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return lines;
    }

    bool contains(const juce::String& line) const { return get().contains(line); }

    mutable std::mutex lock;
    juce::StringArray lines;
};

/** Each test starts with an empty registry, no registration, no open USB
    device, and a sleeper that records instead of waiting. */
class DeviceLibTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform.reset();
        juce::Logger::setCurrentLogger(&log);
        dp::setSleeper(
            [this](int ms)
            {
                sleeps.push_back(ms);

                if (onSleep)
                    onSleep(ms);
            });
    }

    void TearDown() override
    {
        // The registration goes first, so that no callback can reach the recorder while the rest
        // is taken down. The notifier must be idle before the platform is reset, and the logger is
        // detached last, since log is a member that dies with the test.
        exitDevice();
        closeUSBDevice();
        deleteDeviceObjects();
        EXPECT_TRUE(runUntil([this] { return platform.notifierIdle(); }));
        platform.reset();
        juce::Logger::setCurrentLogger(nullptr);
    }

    void registerDevice()
    {
        initDevice(EventRecorder::callback, &recorder, kUsbVendorId, kUsbProductId, kDeviceName, kDeviceName,
                   kManufacturerName);
    }

    bool waitForEvent(QVX_CallbackEvent event, int count = 1)
    {
        // Counts everything recorded since the last clear, not only what arrives during the wait.
        // A second attach therefore needs a count of 2 unless the recorder was cleared in between.
        return runUntil([&] { return recorder.count(event) >= count; });
    }

    bool waitForNotifier()
    {
        return runUntil([this] { return platform.notifierIdle(); });
    }

    static double nominalRate(dp::AudioObjectID device)
    {
        double rate = 0;
        dp::getPropertyAs(device,
                          {dp::kAudioDevicePropertyNominalSampleRate, dp::kAudioObjectPropertyScopeGlobal, 0},
                          rate);
        return rate;
    }

    dp::DevicePlatform& platform = dp::DevicePlatform::get();
    EventRecorder recorder;
    LogCapture log;
    std::vector<int> sleeps;
    std::function<void(int)> onSleep;
};
} // namespace vantor::test
