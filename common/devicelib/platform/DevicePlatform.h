#pragma once

// The in-process device registry that the device-access library talks to: USB
// services with their registry properties and raw-device interface, audio
// objects with properties and listeners, and system power messages. It is
// filled through the calls under "Driving the registry": by tests and the
// simulated interface, and on a real system by the feeder in linux/, which
// also answers raw-device calls and property writes through the backends below.
//
// Delivery threads: USB arrival/removal and power messages reach their
// callbacks on the message thread; audio property listeners run on the
// registry's own notifier thread.

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vantor::deviceplatform
{
//==============================================================================
// Status codes and object handles.
using OSStatus = int32_t;
using IOReturn = int32_t;
using kern_return_t = int32_t;
using natural_t = uint32_t;
using mach_port_t = uint32_t;
using io_object_t = uint32_t;
using io_service_t = io_object_t;
using io_iterator_t = io_object_t;
using io_registry_entry_t = io_object_t;
using io_connect_t = uint32_t;
using IONotificationPortRef = uint32_t;

using AudioObjectID = uint32_t;
using AudioObjectPropertySelector = uint32_t;
using AudioObjectPropertyScope = uint32_t;
using AudioObjectPropertyElement = uint32_t;

constexpr uint32_t fourCC(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

constexpr OSStatus kAudioHardwareNoError = 0;
constexpr OSStatus kAudioHardwareUnspecifiedError = OSStatus(fourCC("what"));
constexpr OSStatus kAudioHardwareUnknownPropertyError = OSStatus(fourCC("who?"));
constexpr OSStatus kAudioHardwareBadPropertySizeError = OSStatus(fourCC("!siz"));
constexpr OSStatus kAudioHardwareBadObjectError = OSStatus(fourCC("!obj"));
constexpr OSStatus kAudioHardwareIllegalOperationError = OSStatus(fourCC("nope"));
constexpr OSStatus kAudioDeviceUnsupportedFormatError = OSStatus(fourCC("!dat"));

constexpr IOReturn kIOReturnSuccess = 0;
constexpr IOReturn kIOReturnError = IOReturn(0xE00002BC);
constexpr IOReturn kIOReturnNoMemory = IOReturn(0xE00002BD);
constexpr IOReturn kIOReturnNoResources = IOReturn(0xE00002BE);
constexpr IOReturn kIOReturnNoDevice = IOReturn(0xE00002C0);
constexpr IOReturn kIOReturnBadArgument = IOReturn(0xE00002C2);
constexpr IOReturn kIOReturnExclusiveAccess = IOReturn(0xE00002C5);
constexpr IOReturn kIOReturnNotOpen = IOReturn(0xE00002CD);
constexpr IOReturn kIOReturnUnsupported = IOReturn(0xE00002C7);
constexpr IOReturn kIOReturnTimeout = IOReturn(0xE00002D6);
constexpr IOReturn kIOReturnNotPermitted = IOReturn(0xE00002E2);
constexpr IOReturn kIOUSBPipeStalled = IOReturn(0xE000404F);

//==============================================================================
// Audio objects.
constexpr AudioObjectID kAudioObjectSystemObject = 1;

constexpr AudioObjectPropertySelector kAudioHardwarePropertyDevices = fourCC("dev#");
constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceUID = fourCC("uid ");
constexpr AudioObjectPropertySelector kAudioObjectPropertyName = fourCC("lnam");
constexpr AudioObjectPropertySelector kAudioObjectPropertyManufacturer = fourCC("lmak");
constexpr AudioObjectPropertySelector kAudioDevicePropertyStreamConfiguration = fourCC("slay");
constexpr AudioObjectPropertySelector kAudioDevicePropertyNominalSampleRate = fourCC("nsrt");
constexpr AudioObjectPropertySelector kAudioStreamPropertyPhysicalFormat = fourCC("pft ");
constexpr AudioObjectPropertySelector kAudioDevicePropertyVolumeDecibels = fourCC("vold");
constexpr AudioObjectPropertySelector kAudioDevicePropertyVolumeScalar = fourCC("volm");
constexpr AudioObjectPropertySelector kAudioDevicePropertyMute = fourCC("mute");
constexpr AudioObjectPropertySelector kAudioDevicePropertyDataSource = fourCC("ssrc");
constexpr AudioObjectPropertySelector kAudioDevicePropertyPlayThru = fourCC("thru");
constexpr AudioObjectPropertySelector kAudioObjectPropertySelectorWildcard = fourCC("****");

constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeGlobal = fourCC("glob");
constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeInput = fourCC("inpt");
constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeOutput = fourCC("outp");
constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeWildcard = fourCC("****");

constexpr AudioObjectPropertyElement kAudioObjectPropertyElementMaster = 0;
constexpr AudioObjectPropertyElement kAudioObjectPropertyElementWildcard = 0xFFFFFFFF;

constexpr uint32_t kAudioFormatLinearPCM = fourCC("lpcm");
constexpr uint32_t kAudioFormatFlagIsSignedInteger = 4;
constexpr uint32_t kAudioFormatFlagIsPacked = 8;

struct AudioObjectPropertyAddress
{
    AudioObjectPropertySelector mSelector = 0;
    AudioObjectPropertyScope mScope = kAudioObjectPropertyScopeGlobal;
    AudioObjectPropertyElement mElement = kAudioObjectPropertyElementMaster;
};

struct AudioStreamBasicDescription
{
    double mSampleRate = 0;
    uint32_t mFormatID = 0;
    uint32_t mFormatFlags = 0;
    uint32_t mBytesPerPacket = 0;
    uint32_t mFramesPerPacket = 0;
    uint32_t mBytesPerFrame = 0;
    uint32_t mChannelsPerFrame = 0;
    uint32_t mBitsPerChannel = 0;
    uint32_t mReserved = 0;

    bool operator==(const AudioStreamBasicDescription& other) const;
    bool operator!=(const AudioStreamBasicDescription& other) const { return !(*this == other); }
};

/** A device's stream configuration in one scope: the channel count of each buffer. */
struct StreamConfiguration
{
    std::vector<uint32_t> bufferChannels;

    bool operator==(const StreamConfiguration& other) const { return bufferChannels == other.bufferChannels; }
};

/** One property's value. A read or write with the wrong alternative fails with
    kAudioHardwareBadPropertySizeError, as a wrong data size would. */
using PropertyValue = std::variant<double, float, uint32_t, juce::String, AudioStreamBasicDescription,
                                   StreamConfiguration, std::vector<AudioObjectID>>;

using AudioObjectPropertyListenerProc = OSStatus (*)(AudioObjectID object, uint32_t numberAddresses,
                                                     const AudioObjectPropertyAddress* addresses,
                                                     void* clientData);

OSStatus AudioObjectGetPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                        uint32_t* outDataSize);
OSStatus AudioObjectGetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                    PropertyValue& outData);
OSStatus AudioObjectSetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                    const PropertyValue& data);
OSStatus AudioObjectAddPropertyListener(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                        AudioObjectPropertyListenerProc listener, void* clientData);
OSStatus AudioObjectRemovePropertyListener(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                           AudioObjectPropertyListenerProc listener, void* clientData);

/** Reads a property of a known type; a value of another type fails like a bad size. */
template<typename T>
OSStatus getPropertyAs(AudioObjectID object, const AudioObjectPropertyAddress& address, T& out)
{
    PropertyValue value;
    const auto status = AudioObjectGetPropertyData(object, &address, value);

    if (status != kAudioHardwareNoError)
        return status;

    if (auto* typed = std::get_if<T>(&value))
    {
        out = *typed;
        return kAudioHardwareNoError;
    }

    return kAudioHardwareBadPropertySizeError;
}

//==============================================================================
// USB services and notifications.
inline constexpr const char* kIOMatchedNotification = "IOServiceMatched";
inline constexpr const char* kIOFirstMatchNotification = "IOServiceFirstMatch";
inline constexpr const char* kIOTerminatedNotification = "IOServiceTerminate";

struct MatchingDictionary
{
    juce::String className;
    std::optional<int32_t> idVendor, idProduct;
};

/** The registry properties of a USB service that the library reads. */
struct UsbRegistryProperties
{
    std::optional<int32_t> idVendor, idProduct;
    std::optional<juce::String> vendorName, productName; // "USB Vendor Name", "USB Product Name"
};

using IOServiceMatchingCallback = void (*)(void* refCon, io_iterator_t iterator);

kern_return_t IOMasterPort(mach_port_t bootstrapPort, mach_port_t* masterPort);
/** Empty when no dictionary can be made. */
std::optional<MatchingDictionary> IOServiceMatching(const char* className);
/** 0 when no port can be made. Destroying a port ends every notification made on it. */
IONotificationPortRef IONotificationPortCreate(mach_port_t masterPort);
void IONotificationPortDestroy(IONotificationPortRef port);
/** The iterator starts out holding the services that match now (for the matched
    kinds) and is refilled, and the callback called on the message thread, as
    services come and go. */
kern_return_t IOServiceAddMatchingNotification(IONotificationPortRef port, const char* notificationType,
                                               const MatchingDictionary& matching,
                                               IOServiceMatchingCallback callback, void* refCon,
                                               io_iterator_t* notification);
io_object_t IOIteratorNext(io_iterator_t iterator);
kern_return_t IOObjectRelease(io_object_t object);
kern_return_t IORegistryEntryCreateCFProperties(io_registry_entry_t entry, UsbRegistryProperties& properties);

//==============================================================================
// The raw USB device interface.
struct IOUSBDevRequest
{
    uint8_t bmRequestType = 0;
    uint8_t bRequest = 0;
    uint16_t wValue = 0;
    uint16_t wIndex = 0;
    uint16_t wLength = 0;
    void* pData = nullptr;
    uint32_t wLenDone = 0;
};

struct IOUSBConfigurationDescriptor
{
    uint8_t bLength = 9;
    uint8_t bDescriptorType = 2;
    uint16_t wTotalLength = 9;
    uint8_t bNumInterfaces = 1;
    uint8_t bConfigurationValue = 1;
    uint8_t iConfiguration = 0;
    uint8_t bmAttributes = 0x80;
    uint8_t MaxPower = 50;
};

/** The opened-device interface. Callers hold it as IOUSBDeviceStruct942** and
    call through (*device)->...; Release() ends it. */
class IOUSBDeviceStruct942
{
public:
    virtual IOReturn GetDeviceVendor(uint16_t* vendor) = 0;
    virtual IOReturn GetDeviceProduct(uint16_t* product) = 0;
    virtual IOReturn GetDeviceReleaseNumber(uint16_t* release) = 0;
    virtual IOReturn USBDeviceOpen() = 0;
    virtual IOReturn USBDeviceClose() = 0;
    virtual IOReturn GetNumberOfConfigurations(uint8_t* count) = 0;
    virtual IOReturn GetConfigurationDescriptorPtr(uint8_t index,
                                                   IOUSBConfigurationDescriptor** descriptor) = 0;
    virtual IOReturn SetConfiguration(uint8_t configurationValue) = 0;
    virtual IOReturn DeviceRequest(IOUSBDevRequest* request) = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IOUSBDeviceStruct942() = default;
};

class IOCFPlugInInterface
{
public:
    virtual IOReturn QueryInterface(IOUSBDeviceStruct942*** device) = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IOCFPlugInInterface() = default;
};

/** The real device behind a USB service's raw-device interface. A service
    without one is answered by the registry itself, which records the requests.
    Calls come from whichever thread uses the device interface, never under
    the registry's lock. */
class RawUsbBackend
{
public:
    virtual ~RawUsbBackend() = default;
    virtual IOReturn open() = 0;
    virtual void close() = 0;
    /** The configuration value of the descriptor at this index. */
    virtual IOReturn configurationValue(uint8_t index, uint8_t& value) = 0;
    virtual IOReturn setConfiguration(uint8_t value) = 0;
    virtual IOReturn deviceRequest(IOUSBDevRequest& request) = 0;
};

IOReturn IOCreatePlugInInterfaceForService(io_service_t service, IOCFPlugInInterface*** plugIn,
                                           int32_t* score);

//==============================================================================
// System power.
constexpr natural_t kIOMessageCanSystemSleep = 0xE0000270;
constexpr natural_t kIOMessageSystemWillSleep = 0xE0000280;
constexpr natural_t kIOMessageSystemWillPowerOn = 0xE0000320;
constexpr natural_t kIOMessageSystemHasPoweredOn = 0xE0000300;
constexpr natural_t kIOMessageSystemWillRestart = 0xE0000310;
constexpr natural_t kIOMessageSystemPagingOff = 0xE0000255;
constexpr natural_t kIOMessageSystemWillPowerOff = 0xE0000250;
constexpr natural_t kIOMessageDeviceWillPowerOff = 0xE0000210;

using IOServiceInterestCallback = void (*)(void* refCon, io_service_t service, natural_t messageType,
                                           void* messageArgument);

/** Returns the connection to acknowledge power messages through, 0 when refused. */
io_connect_t IORegisterForSystemPower(void* refCon, IONotificationPortRef* port,
                                      IOServiceInterestCallback callback, io_object_t* notifier);
IOReturn IODeregisterForSystemPower(io_object_t* notifier);
IOReturn IOAllowPowerChange(io_connect_t connection, intptr_t notificationID);

//==============================================================================
/** Answers the property writes that programs make to an audio device, where a
    real system decides them. Called outside the registry's lock on the
    writer's thread, after the registry has checked that the property exists
    and the value has its type; when the system takes the value, the backend
    stores it with DevicePlatform::changeProperty. */
class AudioDeviceBackend
{
public:
    virtual ~AudioDeviceBackend() = default;
    virtual OSStatus setProperty(AudioObjectID device, const AudioObjectPropertyAddress& address,
                                 const PropertyValue& value) = 0;
};

//==============================================================================
/** Blocks the calling thread for the given time. Tests replace it so that the
    audio-device search's waits take no real time. */
using Sleeper = std::function<void(int milliseconds)>;
void setSleeper(Sleeper sleeper);
void sleepFor(int milliseconds);

//==============================================================================
// Driving the registry (tests and the simulated interface).
struct UsbDeviceSpec
{
    std::optional<int32_t> vendorId, productId;
    uint16_t releaseNumber = 0x0100;
    juce::String vendorName, productName;
    bool propertiesReadable = true;

    // What the raw-device interface answers.
    IOReturn plugInStatus = kIOReturnSuccess;
    IOReturn interfaceStatus = kIOReturnSuccess;
    IOReturn openStatus = kIOReturnSuccess;
    uint8_t numConfigurations = 1;
    IOReturn configurationDescriptorStatus = kIOReturnSuccess;
    uint8_t configurationValue = 1;
    IOReturn setConfigurationStatus = kIOReturnSuccess;

    /** When set, it answers open, configuration and requests instead. */
    std::shared_ptr<RawUsbBackend> backend = nullptr;
};

struct RecordedUsbRequest
{
    uint8_t bmRequestType = 0, bRequest = 0;
    uint16_t wValue = 0, wIndex = 0, wLength = 0;
    std::vector<uint8_t> data;
};

struct RawDeviceState
{
    bool present = false;
    bool open = false;         // some interface holds the device open
    uint8_t configuration = 0; // 0 until a configuration is set
    int opens = 0, closes = 0;
};

struct AudioDeviceSpec
{
    juce::String uid, name, manufacturer;
    std::vector<uint32_t> inputBuffers, outputBuffers; // channels per buffer in each scope
    double sampleRate = 48000.0;
    uint32_t bitsPerChannel = 24;
    /** Volume, mute, play-through and data-source properties; left out where
        the system has no such controls, so they are unknown properties. */
    bool channelControls = true;
    /** When set, it decides every property write a program makes. */
    std::shared_ptr<AudioDeviceBackend> backend = nullptr;
};

/** The three devices the interface brings with it. */
struct InterfaceDevices
{
    io_service_t usb = 0;
    AudioObjectID input = 0, output = 0;
};

struct InterfaceOptions
{
    bool withAudioDevices = true;
    double inputRate = 48000.0, outputRate = 48000.0;
};

UsbDeviceSpec interfaceUsbSpec();
AudioDeviceSpec interfaceInputSpec();
AudioDeviceSpec interfaceOutputSpec();

class DevicePlatform
{
public:
    static DevicePlatform& get();

    /** Forgets every device, registration, listener, failure and queued delivery,
        and puts the real sleeper back. */
    void reset();

    // USB
    io_service_t plugUsbDevice(const UsbDeviceSpec& description);
    void unplugUsbDevice(io_service_t service);
    /** Every later class request to the device answers with this status. */
    void setUsbRequestStatus(io_service_t service, IOReturn status);
    std::vector<RecordedUsbRequest> usbRequests(io_service_t service) const;
    RawDeviceState rawDeviceState(io_service_t service) const;
    /** Opened device interfaces not yet released, over all devices. */
    int liveDeviceInterfaces() const;
    void setMasterPortStatus(kern_return_t status);
    void setMatchingDictionaryAvailable(bool available);

    // Audio
    AudioObjectID plugAudioDevice(const AudioDeviceSpec& description);
    void unplugAudioDevice(AudioObjectID device);
    /** Changes a property as the system would, telling its listeners. */
    OSStatus changeProperty(AudioObjectID device, const AudioObjectPropertyAddress& address,
                            const PropertyValue& value);
    /** Makes reads, size reads or writes of a selector on an object fail (0 clears it). */
    void failGet(AudioObjectID object, AudioObjectPropertySelector selector, OSStatus status);
    void failGetSize(AudioObjectID object, AudioObjectPropertySelector selector, OSStatus status);
    void failSet(AudioObjectID object, AudioObjectPropertySelector selector, OSStatus status);
    void failAddListener(AudioObjectID device, OSStatus status);
    /** The device refuses to run at this rate (nominal rate and physical format). */
    void refuseRate(AudioObjectID device, double rate, bool refuse = true);
    int listenerCount(AudioObjectID device) const;
    bool isNotifierThread() const;
    /** True when no listener call is queued or running. */
    bool notifierIdle() const;

    // The interface as a whole
    InterfaceDevices plugInterface(const InterfaceOptions& options = {});
    void unplugInterface(const InterfaceDevices& devices);

    // Power
    void refusePowerRegistration(bool refuse);
    /** Returns the message's argument, the one IOAllowPowerChange names. */
    intptr_t sendPowerMessage(natural_t messageType);
    void sendSystemSleep() { sendPowerMessage(kIOMessageSystemWillSleep); }
    void sendSystemWake();
    /** The arguments acknowledged through IOAllowPowerChange, in order. */
    std::vector<intptr_t> powerAcknowledgements() const;
    /** Told, on the acknowledging thread, each argument the system may go on
        with: those acknowledged through IOAllowPowerChange, and a sleep
        message that reached no registration. */
    void setPowerAcknowledgementListener(std::function<void(intptr_t)> listener);

    struct Impl;
    Impl& impl() { return *pimpl; }

private:
    struct Holder;
    DevicePlatform();
    ~DevicePlatform();
    std::unique_ptr<Impl> pimpl;
};
} // namespace vantor::deviceplatform
