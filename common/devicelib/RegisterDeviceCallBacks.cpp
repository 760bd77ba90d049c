/*
 * Watches for the interface's arrival and departure, its audio property changes and the system's
 * sleep and wake, and reports them through one registered callback. initDevice fills
 * mydeviceStruct and passes its address as the reference of each notification, so the handlers
 * find the identity and the callback there. An arrival leads through USBPlugCallback and
 * findAudioDevice to CreateInputDeviceArray, which stores the audio device IDs and adds the
 * property listener. USB and power events arrive on the message thread, property changes on the
 * notifier thread, and both go out through sendEvent.
 */
#include "DeviceAccessInternal.h"

using namespace vantor::deviceplatform;

// One global registration, so its address stays valid for notifications that are delivered late.
DeviceRegistration mydeviceStruct{};
std::atomic<AudioObjectID> gInAudioObjectID{0};
std::atomic<AudioObjectID> gOutAudioObjectID{0};

namespace
{
mach_port_t gMasterDevicePort = 0;
IONotificationPortRef gNotifyPort = 0;
// The connection that IOAllowPowerChange needs; 0 means there is no power registration.
io_connect_t root_port = 0;
io_object_t gPowerNotifier = 0;

constexpr int kSearchAttempts = 5;
constexpr int kSearchRetryMs = 1000;

/** Hands an event to the registered callback. Off the message thread the call
    is made under the message-manager lock, so that exitDevice, which runs on
    the message thread, cannot withdraw the callback while it is being called. */
void sendEvent(void* reference, QVX_CallbackEvent event)
{
    auto* registration = static_cast<DeviceRegistration*>(reference);

    auto call = [&]
    {
        // exitDevice clears the callback but does not remove the audio listeners, so a property
        // change can still arrive here afterwards. It is dropped.
        if (registration->callback != nullptr)
            registration->callback(registration->context, nullptr, event);
    };

    // USB and power handlers already run on the message thread, so the callback has returned by
    // the time sendEvent does. MySleepCallBack depends on this.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        call();
        return;
    }

    // Without a message manager there is nothing to lock, so the event is dropped.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    // Given the current thread, the lock attempt gives up when that thread is
    // asked to stop, e.g. while the platform shuts down.
    const juce::MessageManagerLock lock(juce::Thread::getCurrentThread());

    if (lock.lockWasGained())
        call();
}

// The comparison is exact: 44100.0 is accepted, while 22050.0 and 44100.5 are not.
bool isWantedRate(double rate)
{
    for (auto known : {32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
        if (rate == known)
            return true;

    return false;
}

/** The four-part identity test of a USB service. USB names are compared exactly. */
bool isTheInterface(const DeviceRegistration& registration, io_service_t service)
{
    UsbRegistryProperties properties;

    if (IORegistryEntryCreateCFProperties(service, properties) != kIOReturnSuccess)
        return false;

    // Both IDs must be present, since they are dereferenced below.
    if (!properties.idProduct || !properties.idVendor)
        return false;

    // initDevice sets productId2 and productId3 to 0, so for a device with a non-zero product ID
    // the comparison with productId decides.
    const auto product = *properties.idProduct;

    if (product != registration.productId && product != registration.productId3 &&
        product != registration.productId2)
        return false;

    if (*properties.idVendor != registration.vendorId)
        return false;

    // A missing name counts as an empty one, so it fails against a registered name that is not
    // empty.
    const auto vendorName = properties.vendorName.value_or(juce::String());
    const auto productName = properties.productName.value_or(juce::String());
    return vendorName == juce::String(registration.manufacturer) &&
           productName == juce::String(registration.productName);
}

/** A device name is accepted when it equals the wanted name ignoring case, or
    when it is a non-empty leading part of it (case counts there). */
bool isWantedDeviceName(const juce::String& wanted, const juce::String& name)
{
    // Needed because startsWith accepts an empty string, which would let a nameless device
    // through.
    if (name.isEmpty())
        return false;

    // With the wanted name "Alpha Two", "ALPHA TWO" passes the first test and "Alpha" the second,
    // while "alpha" and "Alpha Two B" fail both.
    return wanted.equalsIgnoreCase(name) || wanted.startsWith(name);
}

// Ends the USB and power notifications. The handles are set to 0 afterwards, so initDevice and
// exitDevice can call this in any order and more than once.
void withdrawRegistrations()
{
    if (gNotifyPort != 0)
    {
        IONotificationPortDestroy(gNotifyPort);
        gNotifyPort = 0;
    }

    if (gPowerNotifier != 0)
    {
        IODeregisterForSystemPower(&gPowerNotifier);
        gPowerNotifier = 0;
        root_port = 0;
    }
}
} // namespace

//==============================================================================
void initDevice(DeviceEventCallback callback, void* context, int vendorId, int productId,
                const char* productName, const char* audioDeviceName, const char* manufacturer)
{
    jassert(callback != nullptr);

    // One registration at a time: a repeated call replaces the previous one
    // instead of doubling every later event.
    withdrawRegistrations();

    // The registration must be complete before anything is registered: the direct USBPlugCallback
    // call below already reads the identity and can send an event.
    mydeviceStruct.vendorId = vendorId;
    mydeviceStruct.productId = productId;
    mydeviceStruct.productId2 = 0;
    mydeviceStruct.productId3 = 0;
    mydeviceStruct.context = context;
    mydeviceStruct.productName = productName;
    mydeviceStruct.audioDeviceName = audioDeviceName;
    mydeviceStruct.manufacturer = manufacturer;
    mydeviceStruct.callback = callback;

    startSleepNotification(&mydeviceStruct);
    IOMasterPort(0, &gMasterDevicePort);

    const auto matching = IOServiceMatching("IOUSBDevice");
    gNotifyPort = IONotificationPortCreate(gMasterDevicePort);

    io_iterator_t addedIterator = 0, removedIterator = 0;
    // This value stays, and is logged, when no matching dictionary could be made. The iterators
    // are then still 0 and the two direct calls find nothing.
    kern_return_t status = kIOReturnNoResources;

    if (matching)
    {
        IOServiceAddMatchingNotification(gNotifyPort, kIOMatchedNotification, *matching, USBPlugCallback,
                                         &mydeviceStruct, &addedIterator);
        status = IOServiceAddMatchingNotification(gNotifyPort, kIOTerminatedNotification, *matching,
                                                  USBRemoveCallback, &mydeviceStruct, &removedIterator);
    }

    // Devices plugged in before registration wait on the added iterator without a callback, so
    // they are handled by direct calls. Departures go first, because USBRemoveCallback clears the
    // audio IDs that the arrival pass is about to find.
    USBRemoveCallback(&mydeviceStruct, removedIterator);
    USBPlugCallback(&mydeviceStruct, addedIterator);

    qvxLog(juce::String(status));
}

// Notifications are withdrawn first, then the callback is cleared. Audio listeners stay on their
// devices, and sendEvent ignores what they report from then on.
void exitDevice()
{
    withdrawRegistrations();
    mydeviceStruct.callback = nullptr;
    mydeviceStruct.context = nullptr;
}

// Forgets both IDs, so the next findAudioDevice cannot succeed on those of a device that has left.
// It does not touch the audio devices or their listeners.
void deleteDeviceObjects()
{
    qvxLog("ASDASDAS");
    gInAudioObjectID = 0;
    gOutAudioObjectID = 0;
}

//==============================================================================
void USBPlugCallback(void* reference, io_iterator_t iterator)
{
    const auto& registration = *static_cast<DeviceRegistration*>(reference);
    qvxLog("USBPlugCallback");

    while (const auto service = IOIteratorNext(iterator))
    {
        // The matching dictionary asks for USB devices in general, so services of other devices
        // come through here too. They are released without a search.
        if (isTheInterface(registration, service))
            findAudioDevice(reference);

        IOObjectRelease(service);
    }
}

void USBRemoveCallback(void* reference, io_iterator_t iterator)
{
    const auto& registration = *static_cast<DeviceRegistration*>(reference);

    while (const auto service = IOIteratorNext(iterator))
    {
        // The service's properties can still be read after the device has left, which is what
        // makes this test possible.
        if (isTheInterface(registration, service))
        {
            // The callback runs before the IDs are cleared, so it can still read which audio
            // devices were in use.
            sendEvent(reference, QVX_CallbackEvent_DeviceDetached);
            deleteDeviceObjects();
        }

        IOObjectRelease(service);
    }
}

// Searches up to five times, because the audio devices may appear later than the USB device. The
// attached event is sent once both directions have an ID; if the last attempt fails, no event is
// sent. It waits on the calling thread, 1000 ms after each failed attempt, so a fruitless search
// takes about 5 seconds.
void findAudioDevice(void* reference)
{
    const auto& registration = *static_cast<DeviceRegistration*>(reference);
    const juce::String name(registration.audioDeviceName != nullptr ? registration.audioDeviceName : "");
    const juce::String manufacturer(registration.manufacturer != nullptr ? registration.manufacturer : "");

    for (int attempt = 0; attempt < kSearchAttempts; ++attempt)
    {
        CreateInputDeviceArray(name, manufacturer, reference);

        // The test reads the stored IDs, not the returned array, since an ID is stored when its
        // listener is in place as well.
        if (gInAudioObjectID != 0 && gOutAudioObjectID != 0)
        {
            sendEvent(reference, QVX_CallbackEvent_DeviceAttached);
            return;
        }

        sleepFor(kSearchRetryMs);
    }
}

juce::var CreateInputDeviceArray(const juce::String& deviceName, const juce::String& manufacturer,
                                 void* reference)
{
    const AudioObjectPropertyAddress devicesAddress{
        kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMaster};
    // Both size queries write here, but it is their status that counts; the value is not used.
    uint32_t size = 0;

    if (auto status = AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &devicesAddress, &size))
    {
        qvxLog("AudioObjectGetPropertyDataSize (kAudioHardwarePropertyDevices) failed: " +
               juce::String(status));
        return {};
    }

    std::vector<AudioObjectID> devices;

    if (auto status = getPropertyAs(kAudioObjectSystemObject, devicesAddress, devices))
    {
        qvxLog("AudioObjectGetPropertyData (kAudioHardwarePropertyDevices) failed: " + juce::String(status));
        return {};
    }

    juce::Array<juce::var> result;

    // The devices are gone through once per direction, so separate input and output devices each
    // reach their own ID. A device that has streams in both directions is stored in both and
    // listed twice.
    for (const auto scope : {kAudioObjectPropertyScopeInput, kAudioObjectPropertyScopeOutput})
    {
        const bool inputPass = scope == kAudioObjectPropertyScopeInput;
        auto& thisId = inputPass ? gInAudioObjectID : gOutAudioObjectID;
        auto& otherId = inputPass ? gOutAudioObjectID : gInAudioObjectID;

        for (const auto device : devices)
        {
            // Name, UID and manufacturer are held device-wide and still answer to the scope of the
            // pass; the stream configuration differs by scope.
            auto address = [scope](AudioObjectPropertySelector selector) {
                return AudioObjectPropertyAddress{selector, scope, kAudioObjectPropertyElementMaster};
            };

            juce::String uid, name, maker;

            if (auto status = getPropertyAs(device, address(kAudioDevicePropertyDeviceUID), uid))
            {
                qvxLog("AudioObjectGetPropertyData (kAudioDevicePropertyDeviceUID) failed: " +
                       juce::String(status));
                continue;
            }

            qvxLog(uid);

            // An unreadable property skips this device for this pass and lets the search go on
            // with the others.
            if (getPropertyAs(device, address(kAudioObjectPropertyName), name) != kAudioHardwareNoError)
                continue;

            qvxLog(name);

            if (getPropertyAs(device, address(kAudioObjectPropertyManufacturer), maker) !=
                kAudioHardwareNoError)
                continue;

            const auto layoutAddress = address(kAudioDevicePropertyStreamConfiguration);

            if (auto status = AudioObjectGetPropertyDataSize(device, &layoutAddress, &size))
            {
                qvxLog("AudioObjectGetPropertyDataSize (kAudioDevicePropertyStreamConfiguration) failed: " +
                       juce::String(status));
                continue;
            }

            StreamConfiguration layout;

            if (auto status = getPropertyAs(device, layoutAddress, layout))
            {
                qvxLog("AudioObjectGetPropertyData (kAudioDevicePropertyStreamConfiguration) failed: " +
                       juce::String(status));
                continue;
            }

            // No buffers means that the device has no streams in this direction.
            if (layout.bufferChannels.empty())
                continue;

            if (!isWantedDeviceName(deviceName, name) || !manufacturer.equalsIgnoreCase(maker))
                continue;

            qvxLog(maker);
            qvxLog(name);
            qvxLog(juce::String(inputPass ? "IN" : "OUT") + " --ID: " + juce::String(device));

            // Wildcards in all three parts make one listener hear all of the device's changes. A
            // search that is repeated adds the same listener again, which the platform does not
            // double.
            const AudioObjectPropertyAddress everything{kAudioObjectPropertySelectorWildcard,
                                                        kAudioObjectPropertyScopeWildcard,
                                                        kAudioObjectPropertyElementWildcard};

            // The ID is stored when the listener was added. If adding fails, the device is still
            // accepted when the other direction already uses it, because that ID was stored with a
            // listener covering both scopes.
            if (AudioObjectAddPropertyListener(device, &everything, myAudioObjectPropertyListenerProc,
                                               reference) == kAudioHardwareNoError)
                thisId = device;
            else if (otherId == device)
                thisId = device;

            // The var made below takes a counted reference to the object, so the array owns it and
            // it needs no delete.
            auto* entry = new juce::DynamicObject();
            entry->setProperty("deviceUID", uid);
            entry->setProperty("deviceName", name);
            entry->setProperty("deviceManufacturer", maker);
            result.add(juce::var(entry));
        }
    }

    return result;
}

//==============================================================================
OSStatus myAudioObjectPropertyListenerProc(AudioObjectID object, uint32_t count,
                                           const AudioObjectPropertyAddress* addresses, void* reference)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto& address = addresses[i];

        // Runs on the notifier thread. Selectors without a case are ignored, although the wildcard
        // listener delivers them too.
        switch (address.mSelector)
        {
        case kAudioDevicePropertyMute:
        case kAudioDevicePropertyPlayThru:
        case kAudioDevicePropertyDataSource:
            sendEvent(reference, QVX_CallbackEvent_ConfigurationChanged);
            break;

        case kAudioDevicePropertyVolumeScalar:
        {
            float volume = 0;

            // The value is not passed on; the read confirms that the control can still be reached
            // before the event goes out.
            if (getPropertyAs(object, address, volume) == kAudioHardwareNoError)
                sendEvent(reference, QVX_CallbackEvent_ConfigurationChanged);
            break;
        }

        case kAudioDevicePropertyNominalSampleRate:
        {
            double rate = 0;

            if (getPropertyAs(object, address, rate) == kAudioHardwareNoError)
            {
                // Carry the new rate over to whichever device does not have it yet.
                const AudioObjectPropertyAddress rateAddress{kAudioDevicePropertyNominalSampleRate,
                                                             kAudioObjectPropertyScopeWildcard,
                                                             kAudioObjectPropertyElementMaster};

                // Keeps input and output at one rate. If the input goes to 96000 while the output
                // has 48000, the output is written. That write notifies again, and this time both
                // already have 96000.
                for (const AudioObjectID device : {gInAudioObjectID.load(), gOutAudioObjectID.load()})
                {
                    double current = 0;

                    // An ID of 0 or a device that has left fails this read. The write that follows
                    // then fails too, and its status is ignored.
                    if (getPropertyAs(device, rateAddress, current) != kAudioHardwareNoError)
                        current = 0;

                    // Writing only on a difference is what ends the exchange between the two
                    // devices.
                    if (current != rate)
                        AudioObjectSetPropertyData(device, &rateAddress, rate);
                }
            }
            else
            {
                qvxLog("Upsss get data was wrong in callback sample rate");
                // 0 is not a wanted rate, so a failed read ends in the log line below and sends no
                // event.
                rate = 0;
            }

            if (isWantedRate(rate))
                sendEvent(reference, QVX_CallbackEvent_ConfigurationChanged);
            else
                qvxLog("Ups not known sample rate: " + rateText(rate));
            break;
        }

        default:
            break;
        }
    }

    return kAudioHardwareNoError;
}

//==============================================================================
int startSleepNotification(void* reference)
{
    qvxLog("startSleepNotification");
    IONotificationPortRef port = 0;
    // Stores the notifier for withdrawRegistrations and the connection for MySleepCallBack. The
    // port is not kept. Returns 0 on success and 1 when the registration was refused.
    root_port = IORegisterForSystemPower(reference, &port, MySleepCallBack, &gPowerNotifier);

    if (root_port == 0)
    {
        qvxLog("IORegisterForSystemPower failed\n");
        return 1;
    }

    return 0;
}

void MySleepCallBack(void* reference, io_service_t, natural_t messageType, void* messageArgument)
{
    qvxLog("MySleepCallback: " + juce::String(static_cast<juce::uint64>(messageType)));
    // The argument identifies the power message and must be handed back unchanged in the
    // acknowledgement.
    const auto argument = reinterpret_cast<intptr_t>(messageArgument);

    switch (messageType)
    {
    case kIOMessageCanSystemSleep:
        qvxLog("kIOMessageCanSystemSleep");
        // The question whether the system may sleep is agreed to at once, without telling the
        // owner.
        IOAllowPowerChange(root_port, argument);
        break;

    case kIOMessageSystemWillSleep:
        // The owner saves its state here, before the system is told to go on.
        sendEvent(reference, QVX_CallbackEvent_SystemWillSleep);
        qvxLog("kIOMessageSystemWillSleep");
        // Comes after sendEvent, so the owner's callback has finished before sleep is allowed. The
        // wake messages below need no acknowledgement.
        IOAllowPowerChange(root_port, argument);
        break;

    case kIOMessageSystemWillPowerOn:
        qvxLog("kIOMessageSystemWillPowerOn");
        sendEvent(reference, QVX_CallbackEvent_SystemWillPowerOn);
        break;

    case kIOMessageSystemHasPoweredOn:
        qvxLog("kIOMessageSystemHasPoweredOn");
        sendEvent(reference, QVX_CallbackEvent_SystemHasPoweredOn);
        break;

    case kIOMessageSystemWillRestart:
        qvxLog("kIOMessageSystemWillRestart");
        break;
    case kIOMessageSystemPagingOff:
        qvxLog("kIOMessageSystemPagingOff");
        break;
    case kIOMessageSystemWillPowerOff:
        qvxLog("kIOMessageSystemWillPowerOff");
        break;
    case kIOMessageDeviceWillPowerOff:
        qvxLog("kIOMessageDeviceWillPowerOff");
        break;
    default:
        qvxLog("default sleep");
        break;
    }
}
