#pragma once

// The Linux feeder against emulated devices: a umockdev testbed stands in for
// sysfs, udev's monitor and /proc/asound, and stand-ins answer for the sound
// server and libusb. The suites run under umockdev-wrapper.

#include "DeviceLibFixture.h"
#include "devicelib/platform/linux/SystemFeeder.h"

#include <umockdev.h>

#include <map>

namespace vantor::test
{
/** The one testbed of the process: making one points the preload library at
    its folder, which must not change while threads run. */
class Testbed
{
public:
    static Testbed& get()
    {
        static Testbed testbed;
        return testbed;
    }

    static bool available() { return umockdev_in_mock_environment() != 0; }

    /** A USB device with these sysfs attributes (pairs of name and value). */
    std::string addUsbDevice(const std::string& name, const std::vector<std::string>& attributes)
    {
        std::vector<const gchar*> list;

        for (auto& a : attributes)
            list.push_back(a.c_str());

        list.push_back(nullptr);
        const gchar* properties[] = {"DEVTYPE", "usb_device", nullptr};
        return take(umockdev_testbed_add_devicev(bed, "usb", name.c_str(), nullptr,
                                                 const_cast<gchar**>(list.data()),
                                                 const_cast<gchar**>(properties)));
    }

    /** The interface's USB device as the kernel shows it, with its audio control interface below. */
    std::string addInterface(const std::string& name = "1-3", const std::string& product = "Vantor k6")
    {
        const auto usb = addUsbDevice(name, {"idVendor", "2573", "idProduct", "0027", "manufacturer",
                                             "QVX Tonwerk GmbH", "product", product, "bcdDevice", "0102",
                                             "bNumConfigurations", "1", "busnum", "1", "devnum", "7"});
        const gchar* properties[] = {"DEVTYPE", "usb_interface", nullptr};
        const gchar* attributes[] = {"bInterfaceNumber", "00", nullptr};
        interfaces[usb] = take(umockdev_testbed_add_devicev(bed, "usb", (name + ":1.0").c_str(), usb.c_str(),
                                                            const_cast<gchar**>(attributes),
                                                            const_cast<gchar**>(properties)));
        return usb;
    }

    /** Writes a file under the testbed's /proc. */
    void writeProc(const std::string& relative, const std::string& text)
    {
        const auto path = juce::File(root()).getChildFile("proc").getChildFile(relative);
        path.getParentDirectory().createDirectory();
        path.replaceWithText(text, false, false, nullptr);
    }

    void removeProc(const std::string& relative)
    {
        juce::File(root()).getChildFile("proc").getChildFile(relative).deleteFile();
    }

    /** The card's /proc files first, then the card device below the USB device's interface. */
    std::string addCard(const std::string& usb, int number, const std::string& streams)
    {
        writeCardFiles(number, streams);
        return addCardDevice(usb, number);
    }

    void writeCardFiles(int number, const std::string& streams)
    {
        const auto card = "asound/card" + std::to_string(number);
        writeProc(card + "/stream0", streams);
        writeProc(card + "/pcm0p/sub0/hw_params", "closed\n");
        writeProc(card + "/pcm0c/sub0/hw_params", "closed\n");
        writeProc("asound/cards",
                  " " + std::to_string(number) +
                      " [k6             ]: USB-Audio - Vantor k6\n"
                      "                      QVX Tonwerk GmbH Vantor k6 at usb-0000:00:14.0-3\n");
    }

    std::string addCardDevice(const std::string& usb, int number)
    {
        const auto parent = interfaces.count(usb) > 0 ? interfaces[usb] : usb;
        const gchar* attributes[] = {"id", "k6", "number", nullptr, nullptr};
        const auto numberText = std::to_string(number);
        attributes[3] = numberText.c_str();
        const gchar* properties[] = {nullptr};
        return take(umockdev_testbed_add_devicev(bed, "sound", ("card" + numberText).c_str(), parent.c_str(),
                                                 const_cast<gchar**>(attributes),
                                                 const_cast<gchar**>(properties)));
    }

    /** Sends the removal uevent, then takes the device and what is below it
        away, deepest first, so that no bus or class link is left behind. */
    void remove(const std::string& path)
    {
        umockdev_testbed_uevent(bed, path.c_str(), "remove");
        removeBelow(path + "/");
        forget(path);
    }

    void clear()
    {
        removeBelow("/");
        umockdev_testbed_clear(bed);
        interfaces.clear();
        juce::File(root()).getChildFile("proc").deleteRecursively();
    }

    std::string root() const
    {
        gchar* dir = umockdev_testbed_get_root_dir(bed);
        std::string result(dir);
        g_free(dir);
        return result;
    }

private:
    Testbed()
        : bed(umockdev_testbed_new())
    {
    }

    std::string take(gchar* text)
    {
        std::string result(text != nullptr ? text : "");
        g_free(text);

        if (!result.empty())
            added.push_back(result);

        return result;
    }

    void removeBelow(const std::string& prefix)
    {
        auto below = added;
        std::sort(below.begin(), below.end(), [](auto& a, auto& b) { return a.size() > b.size(); });

        for (auto& p : below)
            if (p.compare(0, prefix.size(), prefix) == 0)
                forget(p);
    }

    void forget(const std::string& path)
    {
        umockdev_testbed_remove_device(bed, path.c_str());
        added.erase(std::remove(added.begin(), added.end(), path), added.end());
    }

    UMockdevTestbed* bed;
    std::map<std::string, std::string> interfaces;
    std::vector<std::string> added;
};

/** The stream file of a card with 8 playback and 6 capture channels of 24 bits. */
inline std::string k6Streams(const std::string& rates = "44100, 48000, 88200, 96000")
{
    return "QVX Tonwerk GmbH Vantor k6 at usb-0000:00:14.0-3, high speed : USB Audio\n"
           "\n"
           "Playback:\n"
           "  Status: Stop\n"
           "  Interface 1\n"
           "    Altset 1\n"
           "    Format: S24_3LE\n"
           "    Channels: 8\n"
           "    Endpoint: 0x01 (1 OUT) (ASYNC)\n"
           "    Rates: " +
           rates +
           "\n"
           "    Data packet interval: 125 us\n"
           "    Bits: 24\n"
           "\n"
           "Capture:\n"
           "  Status: Stop\n"
           "  Interface 2\n"
           "    Altset 1\n"
           "    Format: S24_3LE\n"
           "    Channels: 6\n"
           "    Endpoint: 0x82 (2 IN) (ASYNC)\n"
           "    Rates: " +
           rates +
           "\n"
           "    Bits: 24\n";
}

/** Records what the sound server was asked for; refuses while told to. */
struct FakeSoundServer : platform::SoundServer
{
    bool forceRate(int rate, juce::String& reason) override
    {
        std::lock_guard<std::mutex> guard(lock);
        asked.push_back(rate);

        if (refuse)
            reason = "no server";

        return !refuse;
    }

    std::vector<int> requests() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return asked;
    }

    std::atomic<bool> refuse{false};
    mutable std::mutex lock;
    std::vector<int> asked;
};

/** Each test starts with an empty testbed and registry and a feeder not yet started. */
class LinuxPlatformTest : public DeviceLibTest
{
protected:
    void SetUp() override
    {
        if (!Testbed::available())
            GTEST_SKIP() << "not under umockdev-wrapper, so there is no emulated udev";

        DeviceLibTest::SetUp();
        bed.clear();
        options.rateCheckIntervalMs = 20;
        options.soundServer = soundServer;
        options.busAddress = "unix:path=/nonexistent/vantor-test-bus";
    }

    void TearDown() override
    {
        if (!Testbed::available())
            return;

        stopFeeder();
        DeviceLibTest::TearDown();
        bed.clear();
    }

    void startFeeder()
    {
        feeder = std::make_unique<platform::LinuxDeviceFeeder>(options);
        ASSERT_TRUE(feeder->start());
    }

    void stopFeeder()
    {
        if (feeder != nullptr)
            feeder->stop();

        feeder.reset();
    }

    static std::vector<dp::AudioObjectID> audioDevices()
    {
        std::vector<dp::AudioObjectID> devices;
        dp::getPropertyAs(dp::kAudioObjectSystemObject,
                          {dp::kAudioHardwarePropertyDevices, dp::kAudioObjectPropertyScopeGlobal, 0},
                          devices);
        return devices;
    }

    /** The library's search waits for the card's devices instead of sleeping. */
    void waitForCardOnSleep()
    {
        onSleep = [](int ms)
        {
            const auto until = juce::Time::getMillisecondCounter() + juce::uint32(ms);

            while (audioDevices().size() < 2 && juce::Time::getMillisecondCounter() < until)
                juce::Thread::sleep(2);
        };
    }

    Testbed& bed = Testbed::get();
    std::shared_ptr<FakeSoundServer> soundServer = std::make_shared<FakeSoundServer>();
    platform::SystemFeederOptions options;
    std::unique_ptr<platform::LinuxDeviceFeeder> feeder;
};
} // namespace vantor::test
