/*
 * Finds the interface through udev and feeds its USB device, sound card and power events to the
 * device platform. start() opens the monitor, takes in what is already plugged and then hands the
 * maps to one thread, which polls the wake descriptor, udev and the system bus. Events pass
 * through handle() to the add and remove methods, and a timed check follows running rates and
 * retries cards that could not be read yet. stop() joins the thread before it takes everything out
 * of the registry. The functions at the end keep one feeder for the process.
 */
#include "SystemFeeder.h"

#include "../../DeviceIdentity.h"
#include "LogindPower.h"
#include "SoundCardDevices.h"

#include <libudev.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <map>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace vantor::platform
{
namespace dp = deviceplatform;

namespace
{
void log(const juce::String& text)
{
    juce::Logger::writeToLog("Device platform: " + text);
}

/** A sysfs text as the device gave it; bytes that are not UTF-8 become '?'. */
juce::String textAttribute(udev_device* device, const char* name)
{
    const char* value = udev_device_get_sysattr_value(device, name);

    if (value == nullptr)
        return {};

    const auto length = std::strlen(value);

    if (juce::CharPointer_UTF8::isValidString(value, int(length)))
        return juce::String(juce::CharPointer_UTF8(value), length);

    std::string cleaned(value, length);

    // Once the text is known not to be UTF-8, each byte from 0x80 up is replaced, so a lone 0xE9
    // becomes one '?' and the length stays the same.
    for (auto& c : cleaned)
        if (static_cast<unsigned char>(c) >= 0x80)
            c = '?';

    return juce::String(cleaned);
}

// Gives the attribute as a number, or empty when it is missing, too long or holds anything but
// digits of the base. Signs and a "0x" prefix are refused. The digit limit keeps the result inside
// an int: four hex digits reach 65535 at most.
std::optional<int> numberAttribute(udev_device* device, const char* name, int base, size_t maxDigits)
{
    const char* value = udev_device_get_sysattr_value(device, name);

    if (value == nullptr)
        return std::nullopt;

    const std::string text = juce::String(value).trim().toStdString();

    if (text.empty() || text.size() > maxDigits ||
        !std::all_of(text.begin(), text.end(),
                     [base](char c)
                     {
                         // The character tests are undefined for negative values, which a plain
                         // char can have.
                         const auto u = static_cast<unsigned char>(c);
                         return base == 16 ? std::isxdigit(u) != 0 : std::isdigit(u) != 0;
                     }))
        return std::nullopt;

    return int(std::strtol(text.c_str(), nullptr, base));
}

// The usb subsystem also lists the interfaces of each device, and enumerate() does not filter by
// type, so they are sorted out here.
bool isUsbDevice(udev_device* device)
{
    const char* type = udev_device_get_devtype(device);
    return type != nullptr && std::strcmp(type, "usb_device") == 0;
}

bool isTheInterface(udev_device* usbDevice)
{
    // An empty optional is unequal to any number, so a device whose ids cannot be read is not
    // taken for the interface.
    return numberAttribute(usbDevice, "idVendor", 16, 4) == kUsbVendorId &&
           numberAttribute(usbDevice, "idProduct", 16, 4) == kUsbProductId;
}

/** The card number of a sound card device ("card3"); empty for the card's PCM and control nodes. */
std::optional<int> cardNumber(udev_device* device)
{
    const std::string name = udev_device_get_sysname(device);

    // Allows "card" and one to three digits, so std::stoi() can neither fail nor overflow. Names
    // such as "controlC3" and "pcmC3D0p" do not pass.
    if (name.size() < 5 || name.size() > 7 || name.compare(0, 4, "card") != 0 ||
        !std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;

    return std::stoi(name.substr(4));
}

/** An eventfd that wakes the feeder's thread; shared with the power
    listener, which may be called after the feeder has stopped. */
struct Waker
{
    Waker()
        : fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }
    ~Waker()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor a second time.
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    void wake() const
    {
        // An eventfd takes eight bytes and adds them to its counter, so several wakes before the
        // next drain() merge into one.
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(fd, &one, sizeof(one));
    }

    void drain() const
    {
        // Reading sets the counter back to zero. Without that the descriptor would stay readable
        // and poll() would return at once on every pass.
        uint64_t value = 0;
        [[maybe_unused]] const auto got = ::read(fd, &value, sizeof(value));
    }

    const int fd;
};

// Takes over one reference and gives it back at the end of the scope. Null is allowed, as when a
// device has vanished before it was opened.
struct UdevDeviceRef
{
    explicit UdevDeviceRef(udev_device* d)
        : device(d)
    {
    }
    ~UdevDeviceRef()
    {
        if (device != nullptr)
            udev_device_unref(device);
    }
    UdevDeviceRef(const UdevDeviceRef&) = delete;
    UdevDeviceRef& operator=(const UdevDeviceRef&) = delete;

    udev_device* device;
};
} // namespace

//==============================================================================
struct LinuxDeviceFeeder::Impl
{
    // The power object is built from options.busAddress, so options must stay declared before it.
    // A sound server or USB system passed in is kept; the real ones fill the gaps.
    explicit Impl(SystemFeederOptions o)
        : options(std::move(o))
        , power(std::make_shared<LogindPower>(options.busAddress))
    {
        if (options.soundServer == nullptr)
            options.soundServer = std::make_shared<PipeWireSoundServer>();

        if (options.usb == nullptr)
            options.usb = makeLibusbSystem();
    }

    ~Impl() { stop(); }

    bool start()
    {
        udevContext = udev_new();
        monitor = udevContext != nullptr ? udev_monitor_new_from_netlink(udevContext, "udev") : nullptr;

        // The monitor listens before the first enumeration, so nothing that
        // arrives in between is missed; a device seen twice is taken once.
        if (monitor == nullptr ||
            udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0 ||
            udev_monitor_filter_add_match_subsystem_devtype(monitor, "sound", nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor) < 0 || waker->fd < 0)
        {
            log("udev cannot be used, so the interface is not found");
            // Gives back whichever of the two udev handles was made. The thread has not started,
            // so a later stop() returns at once.
            release();
            return false;
        }

        // Runs on the caller's thread before the feeder's own exists, so the maps need no lock.
        // USB devices come first, then sound cards.
        enumerate("usb");
        enumerate("sound");

        // The listener holds shared copies and no pointer to this object, so a call that comes
        // late still finds both alive. The acknowledgement must be recorded before the wake, or
        // the thread could look, find nothing allowed and go back to waiting.
        dp::DevicePlatform::get().setPowerAcknowledgementListener(
            [p = power, w = waker](intptr_t argument)
            {
                p->allow(argument);
                w->wake();
            });

        thread = std::thread([this] { run(); });
        return true;
    }

    void stop()
    {
        // Covers a feeder that never started and a second stop().
        if (!thread.joinable())
            return;

        // The flag must be set before the wake, so that the thread sees it when poll() returns.
        // After the join this thread alone uses the maps and the bus.
        quit = true;
        waker->wake();
        thread.join();

        dp::DevicePlatform::get().setPowerAcknowledgementListener(nullptr);
        power->disconnect();
        powerFollowed = false;

        // Cards leave the registry before the USB devices they sit on, the same order as in
        // usbRemoved().
        for (auto& [path, card] : cards)
            card.devices->unplug();

        for (auto& [path, service] : usbDevices)
            dp::DevicePlatform::get().unplugUsbDevice(service);

        cards.clear();
        usbDevices.clear();
        pendingCards.clear();
        release();
    }

    // The monitor goes before the context it was made from. Both handles become null, so a
    // repeated call does nothing.
    void release()
    {
        if (monitor != nullptr)
            monitor = udev_monitor_unref(monitor);

        if (udevContext != nullptr)
            udevContext = udev_unref(udevContext);
    }

    //==============================================================================
    void run()
    {
        // Connecting here keeps the bus work on the thread that later calls process(). A failure
        // leaves udev and the rate checks running without power events.
        powerFollowed = power->connect();
        // Starting at the present time makes the first check run on the first pass.
        auto nextCheck = std::chrono::steady_clock::now();

        while (!quit)
        {
            const auto now = std::chrono::steady_clock::now();

            if (now >= nextCheck)
            {
                checkCards();
                nextCheck = now + std::chrono::milliseconds(options.rateCheckIntervalMs);
            }

            auto timeout =
                int(std::chrono::duration_cast<std::chrono::milliseconds>(nextCheck - now).count());

            // The wait ends at whichever comes first. With 800 ms to the next check and a bus
            // timeout of 200 ms, poll() waits 200 ms.
            if (const auto busTimeout = power->timeoutMs(); busTimeout >= 0)
                timeout = std::min(timeout, busTimeout);

            // The third place is filled only while the bus is connected; otherwise count stays 2
            // and poll() does not look at it.
            pollfd fds[3] = {{waker->fd, POLLIN, 0}, {udev_monitor_get_fd(monitor), POLLIN, 0}, {-1, 0, 0}};
            nfds_t count = 2;

            if (power->isConnected())
                fds[count++] = {power->fd(), power->events(), 0};

            // A negative timeout would make poll() wait without end, hence the lower bound of 0.
            // An interrupted wait leaves no events set, and the pass goes on.
            if (::poll(fds, count, std::max(timeout, 0)) < 0 && errno != EINTR)
                break;

            if (fds[0].revents != 0)
                waker->drain();

            if (fds[1].revents != 0)
                while (udev_device* device = udev_monitor_receive_device(monitor))
                {
                    UdevDeviceRef ref(device);
                    const char* action = udev_device_get_action(device);
                    handle(device, action != nullptr ? action : "");
                }

            // Called on each pass and not just when the descriptor is ready, because the bus also
            // has timeouts to serve. Without a connection it returns at once.
            power->process();
            // An acknowledgement from another thread just wakes this one; the inhibitor is
            // released here, on the bus thread.
            power->releaseIfAllowed();
            powerFollowed = power->isConnected();
        }
    }

    void enumerate(const char* subsystem)
    {
        auto* enumeration = udev_enumerate_new(udevContext);

        if (enumeration == nullptr)
            return;

        udev_enumerate_add_match_subsystem(enumeration, subsystem);
        udev_enumerate_scan_devices(enumeration);
        udev_list_entry* entry = nullptr;

        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration))
        {
            // The device may have gone since the scan, in which case it cannot be opened and is
            // skipped.
            UdevDeviceRef device(udev_device_new_from_syspath(udevContext, udev_list_entry_get_name(entry)));

            // Devices already present take the same path as new arrivals.
            if (device.device != nullptr)
                handle(device.device, "add");
        }

        udev_enumerate_unref(enumeration);
    }

    void handle(udev_device* device, const std::string& action)
    {
        const char* subsystem = udev_device_get_subsystem(device);
        // The sysfs path is the key in the maps, so a removal finds its entry without reading
        // attributes that may be gone by then.
        const std::string path = udev_device_get_syspath(device);

        if (subsystem == nullptr)
            return;

        // Unbinding counts as removal, and a later "bind" adds the USB device anew.
        const bool gone = action == "remove" || action == "unbind";

        if (std::strcmp(subsystem, "usb") == 0 && isUsbDevice(device))
        {
            if (gone)
                usbRemoved(path);
            else if (action == "add" || action == "bind" || action == "change")
                usbAdded(device, path);
        }
        else if (std::strcmp(subsystem, "sound") == 0 && cardNumber(device))
        {
            if (gone)
                cardRemoved(path);
            else if (action == "add" || action == "change")
                cardAdded(path, options.cardReadAttempts);
        }
    }

    //==============================================================================
    void usbAdded(udev_device* device, const std::string& path)
    {
        // The same device can come from the enumeration and the monitor, or as "add" and then
        // "bind"; a second entry would lose the first one's service id.
        if (usbDevices.count(path) > 0 || !isTheInterface(device))
            return;

        dp::UsbDeviceSpec description;
        description.vendorId = kUsbVendorId;
        description.productId = kUsbProductId;
        // The release number is written in hex digits, so "0110" is stored as 0x0110, which is
        // 272.
        description.releaseNumber = uint16_t(numberAttribute(device, "bcdDevice", 16, 4).value_or(0));
        description.vendorName = textAttribute(device, "manufacturer");
        description.productName = textAttribute(device, "product");
        description.numConfigurations = uint8_t(numberAttribute(device, "bNumConfigurations", 10, 3).value_or(0));

        const auto bus = numberAttribute(device, "busnum", 10, 3);
        const auto address = numberAttribute(device, "devnum", 10, 3);

        if (bus && address)
            description.backend = std::make_shared<UsbDeviceBackend>(options.usb, *bus, *address);
        else
            description.openStatus = dp::kIOReturnNoDevice; // without its place on the bus it cannot be opened

        usbDevices[path] = dp::DevicePlatform::get().plugUsbDevice(description);
    }

    void usbRemoved(const std::string& path)
    {
        // Its card goes with it, whether or not the card's own removal came first.
        const auto below = path + "/";

        // A card is matched by its stored USB path or by lying below the removed device. The slash
        // at the end of the prefix keeps a device ending in "1-2" from matching cards under
        // "1-21".
        for (auto it = cards.begin(); it != cards.end();)
        {
            if (it->second.usbPath == path || it->first.compare(0, below.size(), below) == 0)
            {
                it->second.devices->unplug();
                it = cards.erase(it);
            }
            else
                ++it;
        }

        for (auto it = pendingCards.begin(); it != pendingCards.end();)
            it = it->first.compare(0, below.size(), below) == 0 ? pendingCards.erase(it) : std::next(it);

        if (auto it = usbDevices.find(path); it != usbDevices.end())
        {
            dp::DevicePlatform::get().unplugUsbDevice(it->second);
            usbDevices.erase(it);
        }
    }

    //==============================================================================
    void cardAdded(const std::string& path, int attemptsLeft)
    {
        if (cards.count(path) > 0)
            return;

        // Opened by path because a retry from checkCards() has no udev event to take the device
        // from.
        UdevDeviceRef card(udev_device_new_from_syspath(udevContext, path.c_str()));

        if (card.device == nullptr)
        {
            pendingCards.erase(path); // gone again
            return;
        }

        // The parent belongs to the card's handle and gets no reference of its own, so it must not
        // be released and is valid only as long as card.
        auto* usbDevice = udev_device_get_parent_with_subsystem_devtype(card.device, "usb", "usb_device");

        if (usbDevice == nullptr || !isTheInterface(usbDevice))
            return;

        // The count includes the present try. With 3 attempts, a first failure stores 2, the next
        // check stores 1, and a third failure gives up with a log line.
        auto info = readCard(card.device, usbDevice);

        if (!info)
        {
            // The driver may not have filled in its files yet, or the card
            // left while they were read: try again at the next check.
            if (attemptsLeft > 1)
                pendingCards[path] = attemptsLeft - 1;
            else
            {
                pendingCards.erase(path);
                log("the interface's sound card at " + juce::String(path) +
                    " could not be read, so its audio devices are left out");
            }

            return;
        }

        pendingCards.erase(path);
        // Must be a shared_ptr, since plug() hands the object to the registry through
        // shared_from_this().
        auto devices = std::make_shared<SoundCardDevices>(std::move(*info), options.soundServer);
        // The number is read back from the new object because info has been moved from. A card
        // that is not running gives 0, and plug() then picks the starting rate itself.
        devices->plug(readRunningRate(devices->info().number).value_or(0));
        cards[path] = {udev_device_get_syspath(usbDevice), devices};
    }

    std::optional<SoundCardInfo> readCard(udev_device* card, udev_device* usbDevice)
    {
        SoundCardInfo info;
        // Relies on handle() having let through only names that cardNumber() accepts; an empty
        // optional must not be dereferenced.
        info.number = *cardNumber(card);
        const auto folder = "/proc/asound/card" + std::to_string(info.number);
        const auto streamText = readTextFile(folder + "/stream0");

        if (!streamText)
            return std::nullopt;

        info.streams = parseStreamInfo(*streamText);

        // A file without one complete format counts as not ready, so the caller tries again later.
        if (info.streams.playback.empty() && info.streams.capture.empty())
            return std::nullopt;

        const auto cardsText = readTextFile("/proc/asound/cards");
        const auto shortName = cardsText ? parseCardName(*cardsText, info.number) : std::nullopt;
        // The kernel's short name is preferred, and the USB product text stands in when the list
        // cannot be read or has no entry.
        info.name =
            shortName ? juce::String::fromUTF8(shortName->c_str()) : textAttribute(usbDevice, "product");
        info.manufacturer = textAttribute(usbDevice, "manufacturer");
        info.id = textAttribute(card, "id");

        // The id becomes part of the device uids, so it must not be empty; card 3 would get
        // "card3".
        if (info.id.isEmpty())
            info.id = "card" + juce::String(info.number);

        return info;
    }

    void cardRemoved(const std::string& path)
    {
        // Also ends the retries for a card that leaves before it could be read.
        pendingCards.erase(path);

        if (auto it = cards.find(path); it != cards.end())
        {
            it->second.devices->unplug();
            cards.erase(it);
        }
    }

    void checkCards()
    {
        // An idle card reports no rate, and its devices then keep the last one known.
        for (auto& [path, card] : cards)
            if (auto rate = readRunningRate(card.devices->info().number))
                card.devices->observeRate(*rate);

        // Works on a copy because cardAdded() changes and erases entries of pendingCards, which
        // would upset the loop.
        const auto pending = pendingCards;

        for (auto& [path, attemptsLeft] : pending)
            cardAdded(path, attemptsLeft);
    }

    //==============================================================================
    struct Card
    {
        // Lets usbRemoved() find the card by the device it belongs to.
        std::string usbPath;
        std::shared_ptr<SoundCardDevices> devices;
    };

    SystemFeederOptions options;
    // Shared with the acknowledgement listener, as is the waker below, so both can outlive this
    // object.
    std::shared_ptr<LogindPower> power;
    std::shared_ptr<Waker> waker = std::make_shared<Waker>();
    udev* udevContext = nullptr;
    udev_monitor* monitor = nullptr;
    std::thread thread;
    std::atomic<bool> quit{false};
    // Written by the feeder's thread and read by followsPower() from others.
    std::atomic<bool> powerFollowed{false};

    // Feeder thread only, and the starting and stopping thread while it does not run.
    std::map<std::string, dp::io_service_t> usbDevices;
    std::map<std::string, Card> cards;
    std::map<std::string, int> pendingCards; // attempts left
};

//==============================================================================
LinuxDeviceFeeder::LinuxDeviceFeeder(SystemFeederOptions options)
    : impl(std::make_unique<Impl>(std::move(options)))
{
}

// Defined here, where Impl is complete, as its unique_ptr needs. Destroying Impl calls stop().
LinuxDeviceFeeder::~LinuxDeviceFeeder() = default;

bool LinuxDeviceFeeder::start()
{
    return impl->start();
}

void LinuxDeviceFeeder::stop()
{
    impl->stop();
}

// The bus is joined on the feeder's thread, so this can still be false shortly after start() and
// turns false again when the connection is lost.
bool LinuxDeviceFeeder::followsPower() const
{
    return impl->powerFollowed.load();
}

bool LinuxDeviceFeeder::holdsSleepInhibitor() const
{
    return impl->power != nullptr && impl->power->holdsInhibitor();
}

namespace
{
std::unique_ptr<LinuxDeviceFeeder>& theFeeder()
{
    // Made on first use and kept for the life of the process; the pointer itself is null while no
    // feeder runs.
    static std::unique_ptr<LinuxDeviceFeeder> feeder;
    return feeder;
}
} // namespace

// A second call while a feeder exists changes nothing and reports success. No lock guards the
// pointer, so starting and stopping must not overlap.
bool startSystemFeeder()
{
    auto& feeder = theFeeder();

    if (feeder != nullptr)
        return true;

    feeder = std::make_unique<LinuxDeviceFeeder>();

    if (!feeder->start())
    {
        // Dropping the failed feeder lets a later call try again from the beginning.
        feeder.reset();
        return false;
    }

    return true;
}

void stopSystemFeeder()
{
    // Destroying the feeder stops its thread and unplugs its devices before this returns. Without
    // a feeder nothing happens.
    theFeeder().reset();
}
} // namespace vantor::platform
