/*
 * Keeps one USB device open and turns the send functions into class requests to it. initUSBDevice
 * registers for arrivals and departures; RawDeviceAdded then opens and configures a matching
 * device and stores it in gUSBdevice, and RawDeviceRemoved closes it. A request that fails closes
 * and releases the device, so later sends answer kIOReturnNoDevice until an arrival or another
 * initUSBDevice call opens one again.
 */
#include "DeviceAccessInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace vantor::deviceplatform;

namespace
{
// The opened and configured device, or null. This pointer owns the interface, so code that closes
// and releases the device must also clear it.
IOUSBDeviceStruct942** gUSBdevice = nullptr;
IONotificationPortRef gNotifyPort = 0;
io_iterator_t gRawAddedIter = 0;
io_iterator_t gRawRemovedIter = 0;

constexpr uint8_t kClassRequestToInterface = 0x21;
constexpr uint8_t kSetCurrent = 0x01;
constexpr uint16_t kMonitorEntity = 0x0D00;
constexpr uint16_t kCommandSelector = 0x2000;
constexpr uint16_t kCommandEntity = 0x0300;
constexpr uint16_t kVolumeControl = 0x0200;
constexpr uint16_t kMuteControl = 0x0100;
// A request's wValue is a selector plus the channel, for example 0x0200 + 3 = 0x0203. With
// channels up to 127 the sum stays within the selector's low byte and cannot turn into another
// selector.
constexpr int kHighestChannel = 127;

// The %x formats take an unsigned value; a status of -1 prints as ffffffff.
unsigned hex(IOReturn status)
{
    return static_cast<unsigned>(status);
}

void closeAndRelease(IOUSBDeviceStruct942** device)
{
    (*device)->USBDeviceClose();
    (*device)->Release();
}

void forgetOpenDevice()
{
    // The null test makes repeated calls harmless, which initUSBDevice and closeUSBDevice rely on:
    // both call this directly and again through RawDeviceRemoved.
    if (gUSBdevice != nullptr)
    {
        closeAndRelease(gUSBdevice);
        gUSBdevice = nullptr;
    }
}

/** A failed request has already closed and released the device; forget it. */
IOReturn afterRequest(IOReturn status)
{
    if (status != kIOReturnSuccess)
    {
        std::printf("Unable to send to device: %08x\n", hex(status));
        gUSBdevice = nullptr;
    }

    return status;
}

// Gives the wIndex for a unit number. Units other than 0, 1, 3 and 4, including 2, get 0x0000 and
// the request is still sent.
uint16_t unitEntity(uint8_t unit)
{
    switch (unit)
    {
    case 0:
        return 0x0700;
    case 1:
        return 0x0A00;
    case 3:
        return 0x0200;
    case 4:
        return 0x0400;
    default:
        return 0x0000;
    }
}

// Shared by sendVolume and sendMute. For sendVolume(1, 3, 0x1234) the request has wValue 0x0203,
// wIndex 0x0A00 and the bytes 0x34, 0x12, low byte first. Both checks come before the send, so a
// refused argument leaves the device open.
IOReturn sendTwoBytes(uint16_t selector, uint8_t channel, uint16_t wIndex, uint16_t value)
{
    if (gUSBdevice == nullptr)
        return kIOReturnNoDevice;

    if (channel > kHighestChannel)
        return kIOReturnBadArgument;

    uint8_t data[2] = {uint8_t(value & 0xFF), uint8_t(value >> 8)};
    return afterRequest(SendToControlInterface(gUSBdevice, uint16_t(selector + channel), 2, data, wIndex));
}

/** A command is the bytes 0x55, 0xAA and the command, each as a request of its own. */
IOReturn sendCommand(uint32_t command)
{
    if (gUSBdevice == nullptr)
        return kIOReturnNoDevice;

    IOReturn status = kIOReturnSuccess;

    // The command is cut to its low byte, so 0x105 is sent as 0x05.
    for (uint8_t byte : {uint8_t(0x55), uint8_t(0xAA), uint8_t(command & 0xFF)})
    {
        status = SendToControlInterface(gUSBdevice, kCommandSelector, 1, &byte, kCommandEntity);

        // The sequence must stop here: the failed request has released the device, and the next
        // byte would go through a dead pointer.
        if (status != kIOReturnSuccess)
            return afterRequest(status);
    }

    return status;
}
} // namespace

//==============================================================================
int initUSBDevice()
{
    // A repeated call starts from a closed device; the arrival pass at the end opens it again if
    // it is still plugged in.
    forgetOpenDevice();
    RawDeviceRemoved(nullptr, gRawRemovedIter);

    mach_port_t masterPort = 0;
    const auto status = IOMasterPort(0, &masterPort);

    if (status != kIOReturnSuccess || masterPort == 0)
    {
        std::printf("ERR: Couldn’t create a master I/O Kit port(%08x)\n", hex(status));
        return -1;
    }

    auto matching = IOServiceMatching("IOUSBDevice");

    if (!matching)
    {
        std::printf("Couldn’t create a USB matching dictionary\n");
        return -1;
    }

    // The IDs narrow the notifications to this device; RawDeviceAdded still checks them again on
    // the device itself.
    matching->idVendor = kUsbVendorId;
    matching->idProduct = kUsbProductId;

    // A repeated call replaces the earlier notifications, so each arrival opens the device once.
    if (gNotifyPort != 0)
        IONotificationPortDestroy(gNotifyPort);

    gNotifyPort = IONotificationPortCreate(masterPort);

    IOServiceAddMatchingNotification(
        gNotifyPort, kIOTerminatedNotification, *matching,
        [](void* reference, io_iterator_t iterator) { RawDeviceRemoved(reference, iterator); }, nullptr,
        &gRawRemovedIter);
    // Departures are drained before arrivals, because RawDeviceRemoved closes whatever is open. In
    // the opposite order it would close the device that RawDeviceAdded has just opened.
    RawDeviceRemoved(nullptr, gRawRemovedIter);

    IOServiceAddMatchingNotification(
        gNotifyPort, kIOFirstMatchNotification, *matching,
        [](void* reference, io_iterator_t iterator) { RawDeviceAdded(reference, iterator); }, nullptr,
        &gRawAddedIter);
    // Registration puts devices that are already plugged in on the iterator but makes no callback
    // for them, so this direct call is what opens them.
    RawDeviceAdded(nullptr, gRawAddedIter);

    return 0;
}

// Closes the device but leaves the notifications registered, so a later arrival is still opened by
// RawDeviceAdded.
void closeUSBDevice()
{
    forgetOpenDevice();
    RawDeviceRemoved(nullptr, gRawRemovedIter);
}

IOReturn RawDeviceAdded(void*, io_iterator_t iterator)
{
    std::printf("Raw Device Added called....\n");

    // Each device that cannot be used is skipped with continue, so one failure does not keep the
    // rest of the iterator from being drained.
    while (const auto service = IOIteratorNext(iterator))
    {
        IOCFPlugInInterface** plugIn = nullptr;
        int32_t score = 0;
        const auto plugInStatus = IOCreatePlugInInterfaceForService(service, &plugIn, &score);
        // The plug-in has been created by now, so the service reference is given back before the
        // checks, and each early exit below is spared that step.
        IOObjectRelease(service);

        if (plugInStatus != kIOReturnSuccess || plugIn == nullptr)
        {
            std::printf("Unable to create a plug-in (%08x)\n", hex(plugInStatus));
            continue;
        }

        IOUSBDeviceStruct942** device = nullptr;
        // The device interface is an object of its own, so the plug-in can be released right after
        // the query, whether or not the query succeeded.
        const auto queryStatus = (*plugIn)->QueryInterface(&device);
        (*plugIn)->Release();

        if (queryStatus != kIOReturnSuccess || device == nullptr)
        {
            std::printf("Couldn’t create a device interface (%08x)\n", hex(queryStatus));
            continue;
        }

        uint16_t vendor = 0, product = 0, release = 0;
        (*device)->GetDeviceVendor(&vendor);
        (*device)->GetDeviceProduct(&product);
        (*device)->GetDeviceReleaseNumber(&release);
        std::printf("device (vendor = %X, product = %X , realse = %X)\n", unsigned(vendor), unsigned(product),
                    unsigned(release));

        if (vendor != kUsbVendorId || product != kUsbProductId)
        {
            std::printf("Found unwanted device (vendor = %X, product = %X)\n", unsigned(vendor),
                        unsigned(product));
            (*device)->Release();
            continue;
        }

        std::printf("Found device (vendor = %d, product = %d, release = %d)\n", int(vendor), int(product),
                    int(release));

        // An open that failed leaves nothing to close, so the device is just released. After a
        // successful open both steps are needed, as in the configuration branch below.
        if (const auto openStatus = (*device)->USBDeviceOpen())
        {
            std::printf("Unable to open device: %08x\n", hex(openStatus));
            (*device)->Release();
            continue;
        }

        if (const auto configured = ConfigureDevice(device))
        {
            std::printf("Unable to configure device: %08x\n", hex(configured));
            closeAndRelease(device);
            continue;
        }

        // Only one device is kept open; one opened before is not left behind.
        forgetOpenDevice();
        // Ownership passes to gUSBdevice here, after opening and configuring have both succeeded,
        // so the send functions never see a half-prepared device.
        gUSBdevice = device;
    }

    return kIOReturnSuccess;
}

// Empties the iterator and then closes the open device without comparing it with the services that
// left. The closing happens even for an empty iterator.
IOReturn RawDeviceRemoved(void*, io_iterator_t iterator)
{
    std::printf("Raw Device Removed called....\n");

    while (const auto service = IOIteratorNext(iterator))
        if (const auto status = IOObjectRelease(service))
            std::printf("Couldn’t release raw device object: %08x\n", hex(status));

    forgetOpenDevice();
    return kIOReturnSuccess;
}

// Selects the device's first configuration. Returns 0 on success and -1 on any failure; it does
// not close the device, which stays the caller's task. The device must already be open, since
// SetConfiguration requires it.
int ConfigureDevice(IOUSBDeviceStruct942** device)
{
    uint8_t configurations = 0;
    (*device)->GetNumberOfConfigurations(&configurations);

    // Without a configuration there is no descriptor at index 0 to ask for.
    if (configurations == 0)
        return -1;

    IOUSBConfigurationDescriptor* descriptor = nullptr;

    if (const auto status = (*device)->GetConfigurationDescriptorPtr(0, &descriptor))
    {
        std::printf("Couldn’t get configuration descriptor for index %d (err = %08x)\n", 0, hex(status));
        return -1;
    }

    // The configuration is chosen by the value in its descriptor, which need not equal its index
    // 0.
    if (const auto status = (*device)->SetConfiguration(descriptor->bConfigurationValue))
    {
        std::printf("Couldn’t set configuration to value %d (err = %08x)\n",
                    int(descriptor->bConfigurationValue), hex(status));
        return -1;
    }

    return 0;
}

//==============================================================================
IOReturn WriteToDevice(IOUSBDeviceStruct942** device, uint16_t wValue, uint16_t wLength, uint8_t* data,
                       uint16_t wIndex)
{
    IOUSBDevRequest request;
    request.bmRequestType = kClassRequestToInterface;
    request.bRequest = kSetCurrent;
    request.wValue = wValue;
    request.wIndex = wIndex;
    request.wLength = wLength;
    request.pData = data;
    return (*device)->DeviceRequest(&request);
}

// Sends a copy of the data, or zeros when data is null. On a failed request it closes and releases
// the device, so the caller must not use the pointer again; afterRequest clears gUSBdevice for
// that reason. A refused length returns earlier and leaves the device open.
IOReturn SendToControlInterface(IOUSBDeviceStruct942** device, uint16_t wValue, uint16_t length,
                                uint8_t* data, uint16_t wIndex)
{
    uint8_t buffer[8] = {};

    // The request buffer holds 8 bytes; a longer request is refused, not cut.
    if (length > sizeof(buffer))
        return kIOReturnBadArgument;

    if (data != nullptr)
        std::memcpy(buffer, data, length);

    const auto status = WriteToDevice(device, wValue, length, buffer, wIndex);

    if (status != kIOReturnSuccess)
    {
        std::printf("WriteToDevice reset returned err 0x%x\n", hex(status));
        closeAndRelease(device);
    }

    return status;
}

// Has the same ownership rule as SendToControlInterface: a failed request releases the device,
// while a refused channel does not.
IOReturn SetMonitorLevel(IOUSBDeviceStruct942** device, uint8_t channel, uint16_t level)
{
    if (channel > kHighestChannel)
        return kIOReturnBadArgument;

    const auto wValue = uint16_t(kVolumeControl + channel);
    std::printf("WriteToDevice  add 0x%X   val: 0x%X-%X\n", unsigned(wValue), unsigned(level & 0xFF),
                unsigned(level >> 8));

    uint8_t data[2] = {uint8_t(level & 0xFF), uint8_t(level >> 8)};
    const auto status = WriteToDevice(device, wValue, 2, data, kMonitorEntity);

    if (status != kIOReturnSuccess)
    {
        std::printf("WriteToDevice reset returned err 0x%x\n", hex(status));
        closeAndRelease(device);
    }

    return status;
}

//==============================================================================
IOReturn sendMonitoringVolume(uint8_t channel, uint16_t level)
{
    if (gUSBdevice == nullptr)
        return kIOReturnNoDevice;

    // Checked here as well as in SetMonitorLevel, because afterRequest clears gUSBdevice on any
    // failure. A bad channel must not reach it, as the device would still be open.
    if (channel > kHighestChannel)
        return kIOReturnBadArgument;

    return afterRequest(SetMonitorLevel(gUSBdevice, channel, level));
}

// Sets the two channels after the given one: channel 0 sends to 1 and 2. The highest accepted
// value is 125, which reaches 126 and 127.
IOReturn sendMonitoringVolumeSTEREO(uint8_t channel, uint16_t level)
{
    if (gUSBdevice == nullptr)
        return kIOReturnNoDevice;

    if (channel + 2 > kHighestChannel)
        return kIOReturnBadArgument;

    // If the first channel fails the device is already gone, so the second is not tried.
    if (const auto status = sendMonitoringVolume(uint8_t(channel + 1), level))
        return status;

    return sendMonitoringVolume(uint8_t(channel + 2), level);
}

IOReturn sendVolume(uint8_t unit, uint8_t channel, uint16_t value)
{
    return sendTwoBytes(kVolumeControl, channel, unitEntity(unit), value);
}

IOReturn sendMute(uint8_t unit, uint8_t channel, uint16_t value)
{
    return sendTwoBytes(kMuteControl, channel, unitEntity(unit), value);
}

// The low byte of n + 16 is the command, so n = 3 sends 0x55, 0xAA, 0x13. The toggles below share
// this number space with offsets 6, 4 and 2.
IOReturn usb_hw_SendMonitoringVolume(uint32_t n)
{
    return sendCommand(n + 16);
}

IOReturn usb_hw_toggleMonitoringRecording(uint32_t n)
{
    return sendCommand(n + 6);
}

IOReturn usb_hw_toggleMonitoringHP(uint32_t n)
{
    return sendCommand(n + 4);
}

IOReturn usb_hw_toggleLoopbackMode(uint32_t n)
{
    return sendCommand(n + 2);
}

IOReturn usb_hw_sendDeviceIntoFWUpdateMode(uint32_t)
{
    return sendCommand(1);
}
