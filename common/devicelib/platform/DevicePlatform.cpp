/*
 * Implements the audio object, USB and power calls over an in-memory registry that
 * DevicePlatform's own methods fill, change and make fail. The registry is one Impl, reached
 * through DevicePlatform::get and guarded by its lock. Changes are queued under the lock and
 * delivered without it: audio property changes on the notifier thread, USB and power notifications
 * on the message thread. Where a device has a backend, property writes and raw USB operations are
 * passed on to it with the lock released. reset empties the registry and makes deliveries already
 * posted to the message thread do nothing.
 */
#include "DevicePlatform.h"

#include "../DeviceIdentity.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace vantor::deviceplatform
{
// Compares all nine fields exactly. store relies on it, through the comparison of PropertyValue,
// to tell whether a format really changed.
bool AudioStreamBasicDescription::operator==(const AudioStreamBasicDescription& o) const
{
    return std::tie(mSampleRate, mFormatID, mFormatFlags, mBytesPerPacket, mFramesPerPacket, mBytesPerFrame,
                    mChannelsPerFrame, mBitsPerChannel, mReserved) ==
           std::tie(o.mSampleRate, o.mFormatID, o.mFormatFlags, o.mBytesPerPacket, o.mFramesPerPacket,
                    o.mBytesPerFrame, o.mChannelsPerFrame, o.mBitsPerChannel, o.mReserved);
}

namespace
{
using PropertyKey =
    std::tuple<AudioObjectPropertySelector, AudioObjectPropertyScope, AudioObjectPropertyElement>;
using FailureKey = std::pair<AudioObjectID, AudioObjectPropertySelector>;

// The wildcard counts on the listening side only; a changed address is expected to be concrete.
bool matches(uint32_t wanted, uint32_t actual, uint32_t wildcard)
{
    return wanted == wildcard || wanted == actual;
}

// All three parts must match. A listener for the mute selector with wildcard scope and element
// hears mute changes on each channel in both directions, but no volume changes.
bool addressMatches(const AudioObjectPropertyAddress& listened, const AudioObjectPropertyAddress& changed)
{
    return matches(listened.mSelector, changed.mSelector, kAudioObjectPropertySelectorWildcard) &&
           matches(listened.mScope, changed.mScope, kAudioObjectPropertyScopeWildcard) &&
           matches(listened.mElement, changed.mElement, kAudioObjectPropertyElementWildcard);
}

// A literal comparison, in which a wildcard equals nothing but the same wildcard. Removing a
// listener therefore takes the address it was added with.
bool sameAddress(const AudioObjectPropertyAddress& a, const AudioObjectPropertyAddress& b)
{
    return a.mSelector == b.mSelector && a.mScope == b.mScope && a.mElement == b.mElement;
}

// A listener is identified by address, procedure and client data together, so one procedure can be
// added twice with different client data and is then called twice.
struct Listener
{
    AudioObjectPropertyAddress address;
    AudioObjectPropertyListenerProc proc;
    void* clientData;

    bool is(const AudioObjectPropertyAddress& a, AudioObjectPropertyListenerProc p, void* data) const
    {
        return proc == p && clientData == data && sameAddress(address, a);
    }
};

// One audio device. The map holds each property value under its selector, scope and element.
// refusedRates and addListenerStatus make chosen writes or listener additions fail. Without a
// backend, writes are stored directly in the map.
struct AudioDevice
{
    std::map<PropertyKey, PropertyValue> properties;
    std::vector<Listener> listeners;
    std::set<double> refusedRates;
    OSStatus addListenerStatus = kAudioHardwareNoError;
    std::shared_ptr<AudioDeviceBackend> backend;
};

// A copy of what a listener call needs, so the call can be made after the lock is released. Once
// queued it is made even if the listener is removed meanwhile, so the client data must live on.
struct ListenerCall
{
    AudioObjectID object;
    AudioObjectPropertyAddress address;
    AudioObjectPropertyListenerProc proc;
    void* clientData;
};

// A plugged USB device. Unplugging sets present to false and keeps the entry until reset, so
// removal handlers can still read its identity, and its requests and counts stay available.
struct UsbService
{
    UsbDeviceSpec description;
    bool present = true;
    IOReturn requestStatus = kIOReturnSuccess;
    std::vector<RecordedUsbRequest> requests;
    RawDeviceState raw;
    IOUSBConfigurationDescriptor descriptor;
};

// One registered notification, stored under its iterator ID. pending holds the services that
// IOIteratorNext has yet to hand out, in the order they were added.
struct MatchingNotification
{
    IONotificationPortRef port;
    bool terminated;
    MatchingDictionary matching;
    IOServiceMatchingCallback callback;
    void* refCon;
    std::deque<io_service_t> pending;
    bool deliveryQueued = false;
};

struct PowerRegistration
{
    void* refCon;
    IOServiceInterestCallback callback;
};

bool dictionaryMatches(const MatchingDictionary& matching, const UsbDeviceSpec& description)
{
    // An ID missing from the dictionary accepts any device. An ID that is set must be equal, so a
    // device without that ID does not match.
    return matching.className == "IOUSBDevice" &&
           (!matching.idVendor || matching.idVendor == description.vendorId) &&
           (!matching.idProduct || matching.idProduct == description.productId);
}

// Counts DeviceInterface objects from construction to destruction, across resets too. It is atomic
// because these happen outside the registry lock.
std::atomic<int> liveInterfaces{0};
} // namespace

//==============================================================================
struct DevicePlatform::Impl : private juce::Thread
{
    Impl()
        : juce::Thread("Audio property notifier")
    {
        // The members are all constructed before this body runs, so the new thread can use the
        // lock and the queue at once.
        startThread();
    }

    // The thread must end before the members it uses are destroyed. An idle thread notices within
    // its 100 ms wait; one waiting for the message-manager lock in a listener gives up when asked
    // to stop.
    ~Impl() override { stopThread(2000); }

    // Guards the members below and is not recursive. Listeners, callbacks and backends must be
    // called without it, as they may call back into the platform.
    mutable std::mutex lock;
    uint32_t generation = 0; // bumped by reset, so queued deliveries from before it are dropped
    // One counter numbers devices, ports, iterators and power notifiers, so their IDs do not
    // collide. reset leaves it alone, so an ID from before a reset does not come to name a new
    // object. 0 stays free for "none".
    uint32_t nextObjectId = 0x1000;

    // Audio
    std::map<AudioObjectID, AudioDevice> audioDevices;
    std::vector<AudioObjectID> deviceOrder;
    // Statuses to answer instead of doing the work, kept per object and selector, whatever the
    // scope or element. Storing kAudioHardwareNoError lifts the failure again.
    std::map<FailureKey, OSStatus> getFailures, sizeFailures, setFailures;
    std::deque<ListenerCall> listenerQueue;
    // True from taking a call off the queue until its procedure has returned, so notifierIdle does
    // not report an empty queue as idle while the last call is still running.
    bool listenerRunning = false;
    juce::WaitableEvent listenerWork;

    // USB
    std::map<io_service_t, UsbService> services;
    std::map<io_iterator_t, MatchingNotification> notifications;
    std::set<IONotificationPortRef> ports;
    kern_return_t masterPortStatus = kIOReturnSuccess;
    bool matchingAvailable = true;

    // Power
    std::map<io_object_t, PowerRegistration> powerRegistrations;
    bool powerRefused = false;
    std::vector<intptr_t> acknowledgements;
    // Numbers the power messages, starting at 1. Like the object IDs it goes on across a reset.
    intptr_t nextPowerArgument = 1;
    std::function<void(intptr_t)> acknowledgementListener;

    Sleeper sleeper;

    uint32_t newId() { return nextObjectId++; }

    //==============================================================================
    // Audio properties (lock held)
    AudioDevice* findDevice(AudioObjectID id)
    {
        // The pointer points into the map, so it may be used while the lock is held and the device
        // is not erased.
        auto it = audioDevices.find(id);
        return it == audioDevices.end() ? nullptr : &it->second;
    }

    static OSStatus failureFor(const std::map<FailureKey, OSStatus>& failures, AudioObjectID id,
                               AudioObjectPropertySelector selector)
    {
        auto it = failures.find({id, selector});
        return it == failures.end() ? kAudioHardwareNoError : it->second;
    }

    /** The stored keys an address names: a wildcard scope names every scope, and
        a device-wide property answers in any scope. */
    std::vector<PropertyKey> keysFor(AudioDevice& device, const AudioObjectPropertyAddress& address)
    {
        std::vector<PropertyKey> keys;

        for (auto& [key, value] : device.properties)
        {
            juce::ignoreUnused(value);
            const auto [selector, scope, element] = key;

            // Selector and element must be equal; there is no wildcard for the element. A name
            // stored under the global scope also answers a query in the input scope, which is how
            // the device search reads it.
            if (selector == address.mSelector && element == address.mElement &&
                (scope == address.mScope || address.mScope == kAudioObjectPropertyScopeWildcard ||
                 scope == kAudioObjectPropertyScopeGlobal))
                keys.push_back(key);
        }

        // A wildcard read prefers the device-wide value, then the output scope.
        std::sort(keys.begin(), keys.end(),
                  [](const PropertyKey& a, const PropertyKey& b)
                  {
                      // The first key serves a read and the last key matters only for wildcard
                      // writes. If a property exists for input and output, a wildcard read returns
                      // the output value.
                      auto rank = [](AudioObjectPropertyScope s) {
                          return s == kAudioObjectPropertyScopeGlobal   ? 0
                                 : s == kAudioObjectPropertyScopeOutput ? 1
                                                                        : 2;
                      };
                      return rank(std::get<1>(a)) < rank(std::get<1>(b));
                  });
        return keys;
    }

    // Answers a read in a fixed order: a configured failure first, then the system object's device
    // list, then the device's own properties. The output is written on success only.
    OSStatus read(AudioObjectID id, const AudioObjectPropertyAddress& address, PropertyValue& out)
    {
        if (auto status = failureFor(getFailures, id, address.mSelector))
            return status;

        if (id == kAudioObjectSystemObject)
        {
            // The device list is the one property the system object has here.
            if (address.mSelector != kAudioHardwarePropertyDevices)
                return kAudioHardwareUnknownPropertyError;

            out = deviceOrder;
            return kAudioHardwareNoError;
        }

        auto* device = findDevice(id);

        if (device == nullptr)
            return kAudioHardwareBadObjectError;

        const auto keys = keysFor(*device, address);

        if (keys.empty())
            return kAudioHardwareUnknownPropertyError;

        out = device->properties[keys.front()];
        return kAudioHardwareNoError;
    }

    // The byte size reported for a value. A string counts 8 bytes whatever its length. A stream
    // configuration with one buffer gives 8 + 16 * 1 = 24, whatever its channel count, and a list
    // of two devices gives 4 * 2 = 8.
    static uint32_t sizeOf(const PropertyValue& value)
    {
        struct Visitor
        {
            uint32_t operator()(double) const { return 8; }
            uint32_t operator()(float) const { return 4; }
            uint32_t operator()(uint32_t) const { return 4; }
            uint32_t operator()(const juce::String&) const { return 8; }
            uint32_t operator()(const AudioStreamBasicDescription&) const { return 40; }
            uint32_t operator()(const StreamConfiguration& c) const
            {
                return uint32_t(8 + 16 * c.bufferChannels.size());
            }
            uint32_t operator()(const std::vector<AudioObjectID>& ids) const
            {
                return uint32_t(4 * ids.size());
            }
        };
        return std::visit(Visitor{}, value);
    }

    // Queues the calls and makes none. The lock must be held, and write wakes the notifier thread
    // after all its changes are queued.
    void notifyChange(AudioObjectID id, AudioDevice& device, const AudioObjectPropertyAddress& changed)
    {
        for (auto& listener : device.listeners)
            if (addressMatches(listener.address, changed))
                listenerQueue.push_back({id, changed, listener.proc, listener.clientData});
    }

    /** Stores a value; the nominal rate and the physical formats' rates move together. */
    void store(AudioObjectID id, AudioDevice& device, const PropertyKey& key, const PropertyValue& value)
    {
        auto& slot = device.properties[key];

        // An unchanged value causes no notification. This also ends the mutual calls of store and
        // storeRate, once each rate of the device has the new value.
        if (slot == value)
            return;

        slot = value;
        notifyChange(id, device, {std::get<0>(key), std::get<1>(key), std::get<2>(key)});

        // For example, writing 96000 to the nominal rate of a device at 48000 also stores it in
        // the input and output formats, and each changed property is notified separately.
        if (std::get<0>(key) == kAudioStreamPropertyPhysicalFormat)
            storeRate(id, device, std::get<AudioStreamBasicDescription>(value).mSampleRate);
        else if (std::get<0>(key) == kAudioDevicePropertyNominalSampleRate)
            storeRate(id, device, std::get<double>(value));
    }

    void storeRate(AudioObjectID id, AudioDevice& device, double rate)
    {
        // store changes values under existing keys and inserts none here, so the iteration stays
        // valid through the nested calls.
        for (auto& [key, value] : device.properties)
        {
            if (std::get<0>(key) == kAudioDevicePropertyNominalSampleRate && std::get<double>(value) != rate)
                store(id, device, key, rate);

            if (std::get<0>(key) == kAudioStreamPropertyPhysicalFormat)
            {
                // A copy is changed, because store compares the new value with the stored one and
                // would otherwise see no difference.
                auto format = std::get<AudioStreamBasicDescription>(value);

                if (format.mSampleRate != rate)
                {
                    format.mSampleRate = rate;
                    store(id, device, key, format);
                }
            }
        }
    }

    /** Checks a write and finds the keys it stores to, without storing. */
    OSStatus prepareWrite(AudioObjectID id, const AudioObjectPropertyAddress& address,
                          const PropertyValue& value, bool asSystem, std::vector<PropertyKey>& keys)
    {
        // A write made as the system skips the configured failures and, further down, the refused
        // rates, so changeProperty can still set what the program itself may not.
        if (!asSystem)
            if (auto status = failureFor(setFailures, id, address.mSelector))
                return status;

        auto* device = findDevice(id);

        // The system object exists but takes no writes, so it gets a different error from an
        // unknown device.
        if (device == nullptr)
            return id == kAudioObjectSystemObject ? kAudioHardwareIllegalOperationError
                                                  : kAudioHardwareBadObjectError;

        keys = keysFor(*device, address);

        if (keys.empty())
            return kAudioHardwareUnknownPropertyError;

        // The value must have the same type as each stored one. store and the rate check below
        // fetch values by type and would throw without this test.
        for (auto& key : keys)
            if (device->properties[key].index() != value.index())
                return kAudioHardwareBadPropertySizeError;

        if (!asSystem)
        {
            // Stays 0 for a write that carries no rate, such as a mute change, so it passes unless
            // 0 itself is refused.
            double rate = 0;

            if (auto* format = std::get_if<AudioStreamBasicDescription>(&value))
                rate = format->mSampleRate;
            else if (address.mSelector == kAudioDevicePropertyNominalSampleRate)
                rate = std::get<double>(value);

            if (device->refusedRates.count(rate) > 0)
                return kAudioDeviceUnsupportedFormatError;
        }

        // A write to the wildcard scope reaches every scope that holds the property.
        if (address.mScope != kAudioObjectPropertyScopeWildcard)
            keys.resize(1);

        return kAudioHardwareNoError;
    }

    OSStatus write(AudioObjectID id, const AudioObjectPropertyAddress& address, const PropertyValue& value,
                   bool asSystem)
    {
        std::vector<PropertyKey> keys;

        // All checks are done before the first store, so a rejected write leaves the device
        // unchanged.
        if (auto status = prepareWrite(id, address, value, asSystem, keys))
            return status;

        auto* device = findDevice(id);

        for (auto& key : keys)
            store(id, *device, key, value);

        // Signalled once after all keys are stored. If nothing changed, the thread wakes, finds no
        // call and waits again.
        listenerWork.signal();
        return kAudioHardwareNoError;
    }

    //==============================================================================
    // The notifier thread: runs listener procs one by one, outside the lock.
    void run() override
    {
        while (!threadShouldExit())
        {
            std::optional<ListenerCall> call;
            {
                std::lock_guard<std::mutex> guard(lock);

                if (!listenerQueue.empty())
                {
                    // Taking the call and marking it as running happen under one lock, so
                    // notifierIdle sees either the queued call or the running one.
                    call = listenerQueue.front();
                    listenerQueue.pop_front();
                    listenerRunning = true;
                }
            }

            if (!call)
            {
                // A signal ends the wait early. The 100 ms limit lets the loop look at
                // threadShouldExit even when no change comes.
                listenerWork.wait(100);
                continue;
            }

            // Called without the lock, since the listener reads and writes properties itself. It
            // gets one address per call, so its count is 1.
            call->proc(call->object, 1, &call->address, call->clientData);

            std::lock_guard<std::mutex> guard(lock);
            listenerRunning = false;
        }
    }

    // Compares thread objects, so it is false on the message thread and on threads not created by
    // JUCE.
    bool isNotifier() const { return juce::Thread::getCurrentThread() == this; }

    //==============================================================================
    // USB notifications (lock held)
    void queueUsbDelivery(io_iterator_t iteratorId, MatchingNotification& notification)
    {
        // One posted delivery covers all pending services, because the callback empties the
        // iterator. Two devices plugged in before the message loop runs lead to one callback with
        // two services.
        if (notification.deliveryQueued)
            return;

        notification.deliveryQueued = true;
        const auto gen = generation;

        // Posted and not called directly, because the lock is held here and the callback has to
        // run on the message thread.
        juce::MessageManager::callAsync(
            [this, iteratorId, gen]
            {
                IOServiceMatchingCallback callback = nullptr;
                void* refCon = nullptr;
                {
                    std::lock_guard<std::mutex> guard(lock);
                    auto it = notifications.find(iteratorId);

                    // Between posting and running, a reset may have happened or the port may have
                    // been destroyed; either one cancels the delivery.
                    if (gen != generation || it == notifications.end())
                        return;

                    // Cleared before the callback runs, so a device that arrives during the
                    // callback gets a delivery of its own.
                    it->second.deliveryQueued = false;
                    callback = it->second.callback;
                    refCon = it->second.refCon;
                }
                callback(refCon, iteratorId);
            });
    }

    // Adds the service to the iterators that wait for this kind of event and whose dictionary
    // fits. The service must still be in the registry, also when it has just left.
    void announce(io_service_t serviceId, bool terminated)
    {
        const auto& description = services.at(serviceId).description;

        for (auto& [iteratorId, notification] : notifications)
        {
            if (notification.terminated == terminated &&
                dictionaryMatches(notification.matching, description))
            {
                notification.pending.push_back(serviceId);
                queueUsbDelivery(iteratorId, notification);
            }
        }
    }
};

//==============================================================================
struct DevicePlatform::Holder : private juce::DeletedAtShutdown
{
    // A reference to the pointer, so get can fill it and the destructor can clear it.
    static Holder*& instance()
    {
        static Holder* holder = nullptr;
        return holder;
    }

    ~Holder() override
    {
        // Not under the creation lock: the notifier thread may still be asking
        // for the platform while it winds down.
        delete platform;
        // Clearing the pointer lets a later get build a new platform instead of returning the
        // deleted one.
        std::lock_guard<std::mutex> guard(creationLock());
        instance() = nullptr;
    }

    static std::mutex& creationLock()
    {
        // A function-local static lives on after the Holder is deleted, so the lock can still be
        // taken while the platform winds down.
        static std::mutex m;
        return m;
    }

    DevicePlatform* platform = nullptr;
};

DevicePlatform& DevicePlatform::get()
{
    // The lock makes two threads that ask at the same time get the same platform. The reference is
    // valid until JUCE deletes the Holder at shutdown.
    std::lock_guard<std::mutex> guard(Holder::creationLock());
    auto*& holder = Holder::instance();

    if (holder == nullptr)
    {
        holder = new Holder();
        holder->platform = new DevicePlatform();
    }

    return *holder->platform;
}

DevicePlatform::DevicePlatform()
    : pimpl(std::make_unique<Impl>())
{
}
// Defined here, where Impl is a complete type, as the unique_ptr needs for deleting it.
DevicePlatform::~DevicePlatform() = default;

namespace
{
DevicePlatform::Impl& state()
{
    return DevicePlatform::get().impl();
}
} // namespace

// Brings the registry back to its empty state while the notifier thread keeps running. ID and
// power message counters continue. A listener call already in progress is not waited for, and a
// device interface still held answers kIOReturnNoDevice to requests from then on.
void DevicePlatform::reset()
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    auto& s = *pimpl;
    // Must change together with the clearing, under the same lock, so that each posted delivery
    // sees either the old registry and generation or the new ones.
    ++s.generation;
    s.audioDevices.clear();
    s.deviceOrder.clear();
    s.getFailures.clear();
    s.sizeFailures.clear();
    s.setFailures.clear();
    s.listenerQueue.clear();
    s.services.clear();
    s.notifications.clear();
    s.ports.clear();
    s.masterPortStatus = kIOReturnSuccess;
    s.matchingAvailable = true;
    s.powerRegistrations.clear();
    s.powerRefused = false;
    s.acknowledgements.clear();
    s.acknowledgementListener = nullptr;
    s.sleeper = nullptr;
}

//==============================================================================
// Audio object calls
OSStatus AudioObjectGetPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                        uint32_t* outDataSize)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);

    if (auto status = DevicePlatform::Impl::failureFor(s.sizeFailures, object, address->mSelector))
        return status;

    PropertyValue value;

    // The value is read in order to measure it, so a failure set with failGet fails the size query
    // as well, while one set with failGetSize does not affect reads.
    if (auto status = s.read(object, *address, value))
        return status;

    *outDataSize = DevicePlatform::Impl::sizeOf(value);
    return kAudioHardwareNoError;
}

OSStatus AudioObjectGetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                    PropertyValue& outData)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.read(object, *address, outData);
}

// Without a backend the value is stored here, under the lock. With one, the write is checked in
// the same way and then handed to the backend; the stored value is not changed here.
OSStatus AudioObjectSetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                    const PropertyValue& data)
{
    auto& s = state();
    std::shared_ptr<AudioDeviceBackend> backend;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        auto* device = s.findDevice(object);

        if (device == nullptr || device->backend == nullptr)
            return s.write(object, *address, data, false);

        std::vector<PropertyKey> keys;

        if (auto status = s.prepareWrite(object, *address, data, false, keys))
            return status;

        // The copied shared_ptr keeps the backend alive if the device is unplugged while the call
        // below is running.
        backend = device->backend;
    }

    // The system may take its time (a sound server answering), so the
    // registry stays free meanwhile.
    return backend->setProperty(object, *address, data);
}

namespace
{
/** Adds (or, with add false, removes) a listener under the registry lock. */
OSStatus changeListeners(AudioObjectID object, const AudioObjectPropertyAddress& address,
                         AudioObjectPropertyListenerProc listener, void* clientData, bool add)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto* device = s.findDevice(object);

    if (device == nullptr)
        return kAudioHardwareBadObjectError;

    auto& ls = device->listeners;
    // Used for both directions, so adding and removing agree on what counts as the same listener.
    const auto same = [&](const Listener& l) { return l.is(address, listener, clientData); };

    if (!add)
    {
        // Removing a listener that was never added also succeeds, as long as the device exists.
        ls.erase(std::remove_if(ls.begin(), ls.end(), same), ls.end());
        return kAudioHardwareNoError;
    }

    // Placed after the removal branch, so a device set to refuse listeners still lets existing
    // ones go.
    if (device->addListenerStatus != kAudioHardwareNoError)
        return device->addListenerStatus;

    // Adding the same listener again changes nothing, so it is still called once per change.
    if (std::none_of(ls.begin(), ls.end(), same))
        ls.push_back({address, listener, clientData});

    return kAudioHardwareNoError;
}
} // namespace

OSStatus AudioObjectAddPropertyListener(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                        AudioObjectPropertyListenerProc listener, void* clientData)
{
    return changeListeners(object, *address, listener, clientData, true);
}

OSStatus AudioObjectRemovePropertyListener(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                           AudioObjectPropertyListenerProc listener, void* clientData)
{
    return changeListeners(object, *address, listener, clientData, false);
}

//==============================================================================
// USB calls
kern_return_t IOMasterPort(mach_port_t, mach_port_t* masterPort)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    *masterPort = s.masterPortStatus == kIOReturnSuccess ? 1 : 0;
    return s.masterPortStatus;
}

std::optional<MatchingDictionary> IOServiceMatching(const char* className)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);

    if (!s.matchingAvailable)
        return std::nullopt;

    return MatchingDictionary{juce::String(className), {}, {}};
}

IONotificationPortRef IONotificationPortCreate(mach_port_t)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // The port is just a registered number. IOServiceAddMatchingNotification refuses ports that
    // are not in this set.
    const auto port = s.newId();
    s.ports.insert(port);
    return port;
}

void IONotificationPortDestroy(IONotificationPortRef port)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // The port's notifications go with it. Their iterators then yield 0, and deliveries already
    // posted find no entry and return.
    s.ports.erase(port);

    for (auto it = s.notifications.begin(); it != s.notifications.end();)
        it = it->second.port == port ? s.notifications.erase(it) : std::next(it);
}

kern_return_t IOServiceAddMatchingNotification(IONotificationPortRef port, const char* notificationType,
                                               const MatchingDictionary& matching,
                                               IOServiceMatchingCallback callback, void* refCon,
                                               io_iterator_t* notification)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    const juce::String type(notificationType);
    const bool terminated = type == kIOTerminatedNotification;

    // An unknown port, a missing callback or another notification type is refused before anything
    // is stored, and the caller's iterator keeps its old value.
    if (s.ports.count(port) == 0 || callback == nullptr ||
        (!terminated && type != kIOMatchedNotification && type != kIOFirstMatchNotification))
        return kIOReturnBadArgument;

    MatchingNotification n{port, terminated, matching, callback, refCon, {}, false};

    // Devices already present are put on the iterator, but no callback is posted for them: the
    // caller has to go through the iterator once itself. A termination notification starts empty,
    // so earlier departures are not reported.
    if (!terminated)
        for (auto& [id, service] : s.services)
            if (service.present && dictionaryMatches(matching, service.description))
                n.pending.push_back(id);

    *notification = s.newId();
    s.notifications.emplace(*notification, std::move(n));
    return kIOReturnSuccess;
}

io_object_t IOIteratorNext(io_iterator_t iterator)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.notifications.find(iterator);

    // 0 ends the callers' loops, both for an empty iterator and for one that is unknown, such as
    // the initial 0.
    if (it == s.notifications.end() || it->second.pending.empty())
        return 0;

    const auto service = it->second.pending.front();
    it->second.pending.pop_front();
    return service;
}

kern_return_t IOObjectRelease(io_object_t object)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);

    // Releasing an iterator ends its notification. Releasing a service is acknowledged but does
    // not erase it, so it can be released once per iterator that handed it out.
    if (s.notifications.erase(object) > 0 || s.services.count(object) > 0)
        return kIOReturnSuccess;

    return kIOReturnBadArgument;
}

kern_return_t IORegistryEntryCreateCFProperties(io_registry_entry_t entry, UsbRegistryProperties& properties)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.services.find(entry);

    // Looks for the entry but not for its present flag, so a removal callback can still identify
    // the device that has left.
    if (it == s.services.end())
        return kIOReturnBadArgument;

    const auto& description = it->second.description;

    if (!description.propertiesReadable)
        return kIOReturnError;

    properties.idVendor = description.vendorId;
    properties.idProduct = description.productId;
    properties.vendorName = description.vendorName;
    properties.productName = description.productName;
    return kIOReturnSuccess;
}

//==============================================================================
namespace
{
/** One opened-device interface; it reaches its service through the registry,
    so a request after the device left answers kIOReturnNoDevice. */
class DeviceInterface final : public IOUSBDeviceStruct942
{
public:
    explicit DeviceInterface(io_service_t s)
        : service(s)
    {
        // Paired with the decrement in the destructor; liveDeviceInterfaces shows whether each
        // interface has been released.
        ++liveInterfaces;
    }

    IOUSBDeviceStruct942** handle() { return &self; }

    IOReturn GetDeviceVendor(uint16_t* vendor) override
    {
        return withService(false,
                           [&](UsbService& s)
                           {
                               *vendor = uint16_t(s.description.vendorId.value_or(0));
                               return kIOReturnSuccess;
                           });
    }

    IOReturn GetDeviceProduct(uint16_t* product) override
    {
        return withService(false,
                           [&](UsbService& s)
                           {
                               *product = uint16_t(s.description.productId.value_or(0));
                               return kIOReturnSuccess;
                           });
    }

    IOReturn GetDeviceReleaseNumber(uint16_t* release) override
    {
        return withService(false,
                           [&](UsbService& s)
                           {
                               *release = s.description.releaseNumber;
                               return kIOReturnSuccess;
                           });
    }

    // Without a backend the service is checked and marked open in one locked step. With one there
    // are three steps: check under the lock, open the backend without it, then mark under the
    // lock. USBDeviceClose is needed only after success.
    IOReturn USBDeviceOpen() override
    {
        std::shared_ptr<RawUsbBackend> backend;
        // raw.open belongs to the service and shuts out a second interface, while isOpen tells
        // whether this interface is the one that opened it.
        auto markOpen = [&](UsbService& s)
        {
            if (s.raw.open)
                return kIOReturnExclusiveAccess;

            s.raw.open = isOpen = true;
            ++s.raw.opens;
            return kIOReturnSuccess;
        };

        const auto status = withService(false,
                                        [&](UsbService& s)
                                        {
                                            // A configured open failure takes precedence, even
                                            // over a device that is already open.
                                            if (s.description.openStatus != kIOReturnSuccess)
                                                return s.description.openStatus;

                                            backend = s.description.backend;
                                            return backend != nullptr && s.raw.open ? kIOReturnExclusiveAccess
                                                   : backend != nullptr             ? kIOReturnSuccess
                                                                                    : markOpen(s);
                                        });

        if (status != kIOReturnSuccess || backend == nullptr)
            return status;

        if (const auto opened = backend->open())
            return opened;

        // The device may have left, or another interface may have opened it, while the lock was
        // free. The test is therefore repeated, and the backend is closed again if it fails.
        const auto marked = withService(false, markOpen);

        if (marked != kIOReturnSuccess)
            backend->close();

        return marked;
    }

    // Looks up the service itself, because withService refuses a device that is no longer present
    // and closing must still work then.
    IOReturn USBDeviceClose() override
    {
        std::shared_ptr<RawUsbBackend> backend;
        {
            auto& st = state();
            std::lock_guard<std::mutex> guard(st.lock);

            if (!isOpen)
                return kIOReturnNotOpen;

            // Cleared before the backend is closed, so a second call answers kIOReturnNotOpen and
            // the backend is closed once per open.
            isOpen = false;
            auto it = st.services.find(service);

            if (it != st.services.end())
            {
                it->second.raw.open = false;
                ++it->second.raw.closes;
                backend = it->second.description.backend;
            }
        }

        // A device that has left is closed on the system's side too.
        if (backend != nullptr)
            backend->close();

        return kIOReturnSuccess;
    }

    IOReturn GetNumberOfConfigurations(uint8_t* count) override
    {
        return withService(false,
                           [&](UsbService& s)
                           {
                               *count = s.description.numConfigurations;
                               return kIOReturnSuccess;
                           });
    }

    IOReturn GetConfigurationDescriptorPtr(uint8_t index, IOUSBConfigurationDescriptor** descriptor) override
    {
        std::optional<uint8_t> systemValue;

        // The backend is asked before withService takes the lock, since it must not be called
        // while the lock is held. The device need not be open for this.
        if (auto backend = backendOf(false))
        {
            uint8_t value = 0;

            if (const auto status = backend->configurationValue(index, value))
                return status;

            systemValue = value;
        }

        return withService(false,
                           [&](UsbService& s)
                           {
                               // These checks also apply with a backend, so a configured failure
                               // or an index out of range wins over the value it gave.
                               if (s.description.configurationDescriptorStatus != kIOReturnSuccess)
                                   return s.description.configurationDescriptorStatus;

                               if (index >= s.description.numConfigurations)
                                   return kIOReturnBadArgument;

                               // The descriptor lives in the service entry, so the pointer stays
                               // valid until reset and the caller must not free it. A later call
                               // for another index overwrites it.
                               s.descriptor.bConfigurationValue =
                                   systemValue.value_or(s.description.configurationValue);
                               *descriptor = &s.descriptor;
                               return kIOReturnSuccess;
                           });
    }

    IOReturn SetConfiguration(uint8_t value) override
    {
        if (auto backend = backendOf(true))
        {
            if (const auto status = backend->setConfiguration(value))
                return status;

            // The device can leave during the backend call; the second lookup then answers
            // kIOReturnNoDevice instead of recording a configuration.
            return withService(true,
                               [&](UsbService& s)
                               {
                                   s.raw.configuration = value;
                                   return kIOReturnSuccess;
                               });
        }

        return withService(true,
                           [&](UsbService& s)
                           {
                               if (s.description.setConfigurationStatus != kIOReturnSuccess)
                                   return s.description.setConfigurationStatus;

                               s.raw.configuration = value;
                               return kIOReturnSuccess;
                           });
    }

    IOReturn DeviceRequest(IOUSBDevRequest* request) override
    {
        // Requests that go to a backend are not recorded, and setUsbRequestStatus does not affect
        // them.
        if (auto backend = backendOf(true))
            return backend->deviceRequest(*request);

        return withService(true,
                           [&](UsbService& s)
                           {
                               // A request made to fail is not recorded either, so usbRequests
                               // lists the successful ones.
                               if (s.requestStatus != kIOReturnSuccess)
                                   return s.requestStatus;

                               const auto* bytes = static_cast<const uint8_t*>(request->pData);
                               RecordedUsbRequest r{request->bmRequestType, request->bRequest,
                                                    request->wValue,        request->wIndex,
                                                    request->wLength,       {}};

                               // Bit 0x80 of the request type marks a transfer from the device,
                               // whose buffer holds nothing to record. For 0x21 the bit is clear,
                               // and wLength bytes are copied, so the caller's buffer must hold
                               // that many.
                               if (bytes != nullptr && (request->bmRequestType & 0x80) == 0)
                                   r.data.assign(bytes, bytes + request->wLength);

                               s.requests.push_back(std::move(r));
                               request->wLenDone = request->wLength;
                               return kIOReturnSuccess;
                           });
    }

    // There is no reference count: one call closes the device if needed and deletes the object,
    // after which the handle must not be used. The destructor is private, so deletion goes through
    // here.
    uint32_t Release() override
    {
        if (isOpen)
            USBDeviceClose();

        delete this;
        return 0;
    }

private:
    ~DeviceInterface() override { --liveInterfaces; }

    /** The service's backend, when it has one and the call may go ahead. A
        missing service or closed device falls through to withService, which
        answers it. */
    std::shared_ptr<RawUsbBackend> backendOf(bool needsOpen)
    {
        // The backend is copied out under the lock and used by the callers after it is released.
        std::shared_ptr<RawUsbBackend> backend;
        const auto status = withService(needsOpen,
                                        [&](UsbService& s)
                                        {
                                            backend = s.description.backend;
                                            return kIOReturnSuccess;
                                        });
        return status == kIOReturnSuccess ? backend : nullptr;
    }

    // Runs fn on the service under the registry lock. fn must therefore not call a backend or a
    // platform function, as the lock is not recursive. A departed device is reported before a
    // closed one.
    template<typename Fn> IOReturn withService(bool needsOpen, Fn&& fn)
    {
        auto& st = state();
        std::lock_guard<std::mutex> guard(st.lock);
        auto it = st.services.find(service);

        if (it == st.services.end() || !it->second.present)
            return kIOReturnNoDevice;

        if (needsOpen && !isOpen)
            return kIOReturnNotOpen;

        return fn(it->second);
    }

    // Callers hold the address of this member and call through two pointers, as in
    // (*device)->Release(). The address is valid as long as the object.
    IOUSBDeviceStruct942* self = this;
    io_service_t service;
    bool isOpen = false;
};

// The short-lived step between a service and its device interface. It takes the configured
// interface status when it is created, and the device interface it makes does not depend on it, so
// it can be released first.
class PlugIn final : public IOCFPlugInInterface
{
public:
    explicit PlugIn(io_service_t s, IOReturn status)
        : service(s)
        , interfaceStatus(status)
    {
    }

    IOCFPlugInInterface** handle() { return &self; }

    IOReturn QueryInterface(IOUSBDeviceStruct942*** device) override
    {
        if (interfaceStatus != kIOReturnSuccess)
            return interfaceStatus;

        *device = (new DeviceInterface(service))->handle();
        return kIOReturnSuccess;
    }

    uint32_t Release() override
    {
        delete this;
        return 0;
    }

private:
    ~PlugIn() override = default;

    IOCFPlugInInterface* self = this;
    io_service_t service;
    IOReturn interfaceStatus;
};
} // namespace

IOReturn IOCreatePlugInInterfaceForService(io_service_t service, IOCFPlugInInterface*** plugIn,
                                           int32_t* score)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.services.find(service);

    // A departed device stays in the registry, so the present flag has to be tested as well.
    if (it == s.services.end() || !it->second.present)
        return kIOReturnNoDevice;

    if (it->second.description.plugInStatus != kIOReturnSuccess)
        return it->second.description.plugInStatus;

    *score = 0;
    *plugIn = (new PlugIn(service, it->second.description.interfaceStatus))->handle();
    return kIOReturnSuccess;
}

//==============================================================================
// Power
io_connect_t IORegisterForSystemPower(void* refCon, IONotificationPortRef* port,
                                      IOServiceInterestCallback callback, io_object_t* notifier)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);

    // 0 is the failure result, and the notifier and port are then left as they were.
    if (s.powerRefused || callback == nullptr)
        return 0;

    *notifier = s.newId();
    // The notifier ID is the key for deregistering. The returned connection is a separate number
    // that IOAllowPowerChange only tests for 0.
    s.powerRegistrations[*notifier] = {refCon, callback};

    if (port != nullptr)
        *port = s.newId();

    return s.newId();
}

IOReturn IODeregisterForSystemPower(io_object_t* notifier)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // The caller's variable is not changed, so withdrawRegistrations sets it to 0 itself. A second
    // call with the same ID answers kIOReturnBadArgument.
    return s.powerRegistrations.erase(*notifier) > 0 ? kIOReturnSuccess : kIOReturnBadArgument;
}

IOReturn IOAllowPowerChange(io_connect_t connection, intptr_t notificationID)
{
    auto& s = state();
    std::function<void(intptr_t)> listener;
    {
        std::lock_guard<std::mutex> guard(s.lock);

        // An acknowledgement without a connection is refused and not recorded, so the listener is
        // not told either.
        if (connection == 0)
            return kIOReturnBadArgument;

        s.acknowledgements.push_back(notificationID);
        // Copied so that it can be called after the lock is released and may use the platform
        // itself.
        listener = s.acknowledgementListener;
    }

    if (listener)
        listener(notificationID);

    return kIOReturnSuccess;
}

//==============================================================================
void setSleeper(Sleeper sleeper)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.sleeper = std::move(sleeper);
}

void sleepFor(int milliseconds)
{
    // The sleeper is copied and called without the lock, so it can change the registry, for
    // example plug in audio devices between two search attempts. Without one the thread really
    // sleeps.
    Sleeper sleeper;
    {
        auto& s = state();
        std::lock_guard<std::mutex> guard(s.lock);
        sleeper = s.sleeper;
    }

    if (sleeper)
        sleeper(milliseconds);
    else
        juce::Thread::sleep(milliseconds);
}

//==============================================================================
// Driving the registry
io_service_t DevicePlatform::plugUsbDevice(const UsbDeviceSpec& description)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    const auto id = pimpl->newId();
    pimpl->services[id].description = description;
    pimpl->services[id].raw.present = true;
    // Posts the notifications to the message thread. The device is registered at once, but the
    // callbacks run when the message loop gets to them.
    pimpl->announce(id, false);
    return id;
}

void DevicePlatform::unplugUsbDevice(io_service_t service)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    auto it = pimpl->services.find(service);

    // A second unplug is ignored, so a departure is announced once.
    if (it == pimpl->services.end() || !it->second.present)
        return;

    it->second.present = false;
    // The raw state is cleared except for the open and close counts. An interface that was open
    // keeps its own flag, so its later USBDeviceClose is still carried out and counted.
    it->second.raw = {false, false, 0, it->second.raw.opens, it->second.raw.closes};
    pimpl->announce(service, true);
}

void DevicePlatform::setUsbRequestStatus(io_service_t service, IOReturn status)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    auto it = pimpl->services.find(service);

    // Unknown IDs are ignored here; the query functions below answer them with empty results.
    if (it != pimpl->services.end())
        it->second.requestStatus = status;
}

std::vector<RecordedUsbRequest> DevicePlatform::usbRequests(io_service_t service) const
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    auto it = pimpl->services.find(service);
    return it == pimpl->services.end() ? std::vector<RecordedUsbRequest>{} : it->second.requests;
}

RawDeviceState DevicePlatform::rawDeviceState(io_service_t service) const
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    auto it = pimpl->services.find(service);
    return it == pimpl->services.end() ? RawDeviceState{} : it->second.raw;
}

int DevicePlatform::liveDeviceInterfaces() const
{
    return liveInterfaces.load();
}

void DevicePlatform::setMasterPortStatus(kern_return_t status)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    pimpl->masterPortStatus = status;
}

void DevicePlatform::setMatchingDictionaryAvailable(bool available)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    pimpl->matchingAvailable = available;
}

// Registers a device and its properties but notifies nobody, so a program learns of it by reading
// the device list again, as findAudioDevice does.
AudioObjectID DevicePlatform::plugAudioDevice(const AudioDeviceSpec& description)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    const auto id = pimpl->newId();
    auto& props = pimpl->audioDevices[id].properties;
    const auto global = kAudioObjectPropertyScopeGlobal;

    props[{kAudioDevicePropertyDeviceUID, global, 0}] = description.uid;
    props[{kAudioObjectPropertyName, global, 0}] = description.name;
    props[{kAudioObjectPropertyManufacturer, global, 0}] = description.manufacturer;
    props[{kAudioDevicePropertyNominalSampleRate, global, 0}] = description.sampleRate;

    auto addScope = [&](AudioObjectPropertyScope scope, const std::vector<uint32_t>& buffers)
    {
        // Stored even without buffers, so a query for that direction succeeds with an empty list
        // instead of failing. The device search skips such a direction.
        props[{kAudioDevicePropertyStreamConfiguration, scope, 0}] = StreamConfiguration{buffers};

        if (buffers.empty())
            return;

        uint32_t channels = 0;

        for (auto c : buffers)
            channels += c;

        // One frame with all channels: 6 channels of 24 bits give 6 * 3 = 18 bytes. The format has
        // one frame per packet, so the packet size is the same.
        const auto bytes = channels * (description.bitsPerChannel / 8);
        props[{kAudioStreamPropertyPhysicalFormat, scope, 0}] =
            AudioStreamBasicDescription{description.sampleRate,
                                        kAudioFormatLinearPCM,
                                        kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked,
                                        bytes,
                                        1,
                                        bytes,
                                        channels,
                                        description.bitsPerChannel,
                                        0};

        if (!description.channelControls)
            return;

        // Element 0 is the master control, 1..n the channels.
        for (uint32_t element = 0; element <= channels; ++element)
        {
            props[{kAudioDevicePropertyVolumeDecibels, scope, element}] = 0.0f;
            props[{kAudioDevicePropertyVolumeScalar, scope, element}] = 1.0f;
            props[{kAudioDevicePropertyMute, scope, element}] = uint32_t(0);

            // Play-through and, below, the data source exist for input only, so an output query
            // for them answers with an unknown property.
            if (scope == kAudioObjectPropertyScopeInput)
                props[{kAudioDevicePropertyPlayThru, scope, element}] = uint32_t(0);
        }

        if (scope == kAudioObjectPropertyScopeInput)
            props[{kAudioDevicePropertyDataSource, scope, 0}] = uint32_t(0);
    };

    addScope(kAudioObjectPropertyScopeInput, description.inputBuffers);
    addScope(kAudioObjectPropertyScopeOutput, description.outputBuffers);
    pimpl->audioDevices[id].backend = description.backend;
    pimpl->deviceOrder.push_back(id);
    return id;
}

// The listeners go with the device. Plugging it in again gives a new ID, so they have to be added
// anew.
void DevicePlatform::unplugAudioDevice(AudioObjectID device)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    pimpl->audioDevices.erase(device);
    auto& order = pimpl->deviceOrder;
    order.erase(std::remove(order.begin(), order.end(), device), order.end());
}

OSStatus DevicePlatform::changeProperty(AudioObjectID device, const AudioObjectPropertyAddress& address,
                                        const PropertyValue& value)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    // Written as the system: configured set failures, refused rates and the backend are passed
    // over, while listeners are notified as for any other change.
    return pimpl->write(device, address, value, true);
}

void DevicePlatform::failGet(AudioObjectID object, AudioObjectPropertySelector selector, OSStatus status)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    pimpl->getFailures[{object, selector}] = status;
}

void DevicePlatform::failGetSize(AudioObjectID object, AudioObjectPropertySelector selector, OSStatus status)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    pimpl->sizeFailures[{object, selector}] = status;
}

void DevicePlatform::failSet(AudioObjectID object, AudioObjectPropertySelector selector, OSStatus status)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    pimpl->setFailures[{object, selector}] = status;
}

void DevicePlatform::failAddListener(AudioObjectID device, OSStatus status)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);

    // An unknown device is ignored. Listeners added earlier stay and are still called.
    if (auto* d = pimpl->findDevice(device))
        d->addListenerStatus = status;
}

void DevicePlatform::refuseRate(AudioObjectID device, double rate, bool refuse)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);

    if (auto* d = pimpl->findDevice(device))
    {
        // Concerns writes made through AudioObjectSetPropertyData, both of the nominal rate and of
        // a format that contains this rate. The comparison is exact.
        if (refuse)
            d->refusedRates.insert(rate);
        else
            d->refusedRates.erase(rate);
    }
}

int DevicePlatform::listenerCount(AudioObjectID device) const
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    auto it = pimpl->audioDevices.find(device);
    return it == pimpl->audioDevices.end() ? 0 : int(it->second.listeners.size());
}

bool DevicePlatform::isNotifierThread() const
{
    return pimpl->isNotifier();
}

bool DevicePlatform::notifierIdle() const
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    // Both parts are read under one lock; apart from each other, a call could move from the queue
    // to running between the two reads.
    return pimpl->listenerQueue.empty() && !pimpl->listenerRunning;
}

UsbDeviceSpec interfaceUsbSpec()
{
    // Uses the shared identity values, so the device passes isTheInterface when initDevice was
    // given the same ones.
    UsbDeviceSpec description;
    description.vendorId = kUsbVendorId;
    description.productId = kUsbProductId;
    description.vendorName = kManufacturerName;
    description.productName = kDeviceName;
    return description;
}

AudioDeviceSpec interfaceInputSpec()
{
    // One input buffer with six channels and no output buffers. The output device is the reverse
    // with eight channels, so the search finds two devices and stores two different IDs.
    return {"VantorK6:input", kDeviceName, kManufacturerName, {6}, {}, 48000.0, 24};
}

AudioDeviceSpec interfaceOutputSpec()
{
    return {"VantorK6:output", kDeviceName, kManufacturerName, {}, {8}, 48000.0, 24};
}

InterfaceDevices DevicePlatform::plugInterface(const InterfaceOptions& options)
{
    InterfaceDevices devices;

    // The audio devices are there before the USB arrival is delivered, as when
    // the system has already set them up.
    if (options.withAudioDevices)
    {
        auto input = interfaceInputSpec();
        input.sampleRate = options.inputRate;
        auto output = interfaceOutputSpec();
        output.sampleRate = options.outputRate;
        devices.input = plugAudioDevice(input);
        devices.output = plugAudioDevice(output);
    }

    // Comes last and posts the arrival. Without audio devices, their IDs in the result keep their
    // initial values.
    devices.usb = plugUsbDevice(interfaceUsbSpec());
    return devices;
}

void DevicePlatform::unplugInterface(const InterfaceDevices& devices)
{
    // The audio devices go before the USB departure is posted, so removal callbacks find them
    // already gone. An ID of 0 means that part was never plugged in.
    if (devices.input != 0)
        unplugAudioDevice(devices.input);

    if (devices.output != 0)
        unplugAudioDevice(devices.output);

    if (devices.usb != 0)
        unplugUsbDevice(devices.usb);
}

//==============================================================================
void DevicePlatform::refusePowerRegistration(bool refuse)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    pimpl->powerRefused = refuse;
}

// Posts the message and returns its argument at once. The same number comes back through
// IOAllowPowerChange, so a caller can match an acknowledgement to its message.
intptr_t DevicePlatform::sendPowerMessage(natural_t messageType)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    const auto argument = pimpl->nextPowerArgument++;
    const auto gen = pimpl->generation;
    auto* s = pimpl.get();

    juce::MessageManager::callAsync(
        [s, messageType, argument, gen]
        {
            std::vector<PowerRegistration> targets;
            std::function<void(intptr_t)> listener;
            {
                std::lock_guard<std::mutex> g(s->lock);

                // A reset after posting cancels the message, so new registrations do not receive
                // an old one.
                if (gen != s->generation)
                    return;

                // The registrations are copied, so the callbacks can run without the lock and may
                // register or deregister themselves.
                for (auto& [id, registration] : s->powerRegistrations)
                    targets.push_back(registration);

                listener = s->acknowledgementListener;
            }

            for (auto& t : targets)
                t.callback(t.refCon, 0, messageType, reinterpret_cast<void*>(argument));

            // Nobody here holds the sleep back when nobody is registered.
            const bool asksLeave =
                messageType == kIOMessageSystemWillSleep || messageType == kIOMessageCanSystemSleep;

            // With no registrations the listener is told directly, but nothing is added to the
            // recorded acknowledgements. Wake messages ask for no leave and get no such answer.
            if (targets.empty() && asksLeave && listener)
                listener(argument);
        });

    return argument;
}

void DevicePlatform::sendSystemWake()
{
    // Two separate messages, delivered in this order, as the message queue keeps the order of
    // posting.
    sendPowerMessage(kIOMessageSystemWillPowerOn);
    sendPowerMessage(kIOMessageSystemHasPoweredOn);
}

std::vector<intptr_t> DevicePlatform::powerAcknowledgements() const
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    return pimpl->acknowledgements;
}

void DevicePlatform::setPowerAcknowledgementListener(std::function<void(intptr_t)> listener)
{
    std::lock_guard<std::mutex> guard(pimpl->lock);
    // Replaces the previous listener; an empty function removes it. It is called on the thread
    // that acknowledges, without the lock.
    pimpl->acknowledgementListener = std::move(listener);
}
} // namespace vantor::deviceplatform
