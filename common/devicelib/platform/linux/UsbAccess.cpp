/*
 * Raw USB access in two layers. The lower one looks a device up by bus number and address, opens
 * it and answers with libusb's own numbers; the upper one, the backend, guards one opened handle
 * with its mutex and turns those numbers into the device interface's status codes. A caller opens
 * the backend before it sets a configuration or sends a request, which otherwise answer that the
 * device is not open. Reading a configuration value needs no handle, as it goes straight to the
 * lower layer.
 */
#include "UsbAccess.h"

#include <libusb.h>

namespace vantor::platform
{
namespace dp = deviceplatform;

namespace
{
// Owns the opened handle and closes it on destruction. It has to go before the Libusb object that
// opened it, because libusb wants its handles closed before its context ends; UsbDeviceBackend
// ensures this by declaring its handle after its system.
class LibusbHandle final : public UsbHandle
{
public:
    explicit LibusbHandle(libusb_device_handle* h)
        : handle(h)
    {
    }

    ~LibusbHandle() override { libusb_close(handle); }

    int activeConfiguration(int& value) override { return libusb_get_configuration(handle, &value); }
    int setConfiguration(int value) override { return libusb_set_configuration(handle, value); }

    int controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                        uint16_t length, unsigned timeoutMs) override
    {
        return libusb_control_transfer(handle, requestType, request, value, index, data, length, timeoutMs);
    }

private:
    libusb_device_handle* handle;
};

class Libusb final : public UsbSystem
{
public:
    ~Libusb() override
    {
        // The context is null when no call ever started libusb. Passing null to libusb_exit()
        // would mean libusb's default context, which is not ours to end.
        if (context != nullptr)
            libusb_exit(context);
    }

    int open(int bus, int address, std::unique_ptr<UsbHandle>& handle) override
    {
        return withDevice(bus, address,
                          [&](libusb_device* device)
                          {
                              libusb_device_handle* opened = nullptr;
                              const auto result = libusb_open(device, &opened);

                              // The caller's pointer is written on success only, so a failed open
                              // leaves it as it was.
                              if (result == LIBUSB_SUCCESS)
                                  handle = std::make_unique<LibusbHandle>(opened);

                              return result;
                          });
    }

    int configurationValue(int bus, int address, uint8_t index, uint8_t& value) override
    {
        return withDevice(bus, address,
                          [&](libusb_device* device)
                          {
                              libusb_config_descriptor* descriptor = nullptr;
                              // The index is a position counted from 0, while bConfigurationValue
                              // is the number setConfiguration() takes; a device's first
                              // configuration, index 0, commonly has the value 1.
                              const auto result = libusb_get_config_descriptor(device, index, &descriptor);

                              if (result == LIBUSB_SUCCESS)
                              {
                                  value = descriptor->bConfigurationValue;
                                  libusb_free_config_descriptor(descriptor);
                              }

                              return result;
                          });
    }

private:
    // Lists the devices afresh for each call, so one that has left or come back under another
    // address is noticed. The result is fn's own, or libusb's error if fn was not reached. The
    // lock is held while fn runs and is not recursive, so fn must not call open() or
    // configurationValue().
    template<typename Fn> int withDevice(int bus, int address, Fn&& fn)
    {
        std::lock_guard<std::mutex> guard(lock);

        if (context == nullptr)
            if (const auto result = libusb_init(&context); result != LIBUSB_SUCCESS)
            {
                // Staying null lets the next call try to start libusb again.
                context = nullptr;
                return result;
            }

        libusb_device** list = nullptr;
        const auto count = libusb_get_device_list(context, &list);

        // A negative count is an error code, and there is no list to free then.
        if (count < 0)
            return int(count);

        int result = LIBUSB_ERROR_NO_DEVICE;

        for (ssize_t i = 0; i < count; ++i)
            if (libusb_get_bus_number(list[i]) == bus && libusb_get_device_address(list[i]) == address)
            {
                result = fn(list[i]);
                break;
            }

        // The 1 also drops the list's reference to each device. One that fn opened lives on, since
        // its libusb handle holds a reference of its own.
        libusb_free_device_list(list, 1);
        return result;
    }

    std::mutex lock;
    libusb_context* context = nullptr;
};
} // namespace

std::shared_ptr<UsbSystem> makeLibusbSystem()
{
    return std::make_shared<Libusb>();
}

dp::IOReturn statusFromLibusb(int result)
{
    // Control transfers answer with a byte count, so 12 is as much a success as 0.
    if (result >= 0)
        return dp::kIOReturnSuccess;

    switch (result)
    {
    case LIBUSB_ERROR_ACCESS:
        return dp::kIOReturnNotPermitted;
    case LIBUSB_ERROR_NO_DEVICE:
    // libusb also gives this for a configuration index the device does not have, so that too reads
    // as no device.
    case LIBUSB_ERROR_NOT_FOUND:
        return dp::kIOReturnNoDevice;
    case LIBUSB_ERROR_BUSY:
        return dp::kIOReturnExclusiveAccess;
    case LIBUSB_ERROR_TIMEOUT:
        return dp::kIOReturnTimeout;
    case LIBUSB_ERROR_PIPE:
        return dp::kIOUSBPipeStalled;
    case LIBUSB_ERROR_NO_MEM:
        return dp::kIOReturnNoMemory;
    case LIBUSB_ERROR_INVALID_PARAM:
        return dp::kIOReturnBadArgument;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return dp::kIOReturnUnsupported;
    default:
        return dp::kIOReturnError;
    }
}

UsbDeviceBackend::UsbDeviceBackend(std::shared_ptr<UsbSystem> usb, int busNumber, int deviceAddress)
    : system(std::move(usb))
    , bus(busNumber)
    , address(deviceAddress)
{
}

dp::IOReturn UsbDeviceBackend::open()
{
    std::lock_guard<std::mutex> guard(lock);

    // A second open() is refused and the first handle stays in use.
    if (handle != nullptr)
        return dp::kIOReturnExclusiveAccess;

    const auto result = system->open(bus, address, handle);

    // Both are checked because UsbSystem is an interface: an implementation that reports success
    // without a handle counts as failed, is logged as LIBUSB_ERROR_OTHER and returns the general
    // error.
    if (result == LIBUSB_SUCCESS && handle != nullptr)
        return dp::kIOReturnSuccess;

    // From here on a non-null handle has to mean an open device, so whatever a failed open left is
    // dropped.
    handle.reset();
    const auto where =
        "The interface's USB device (bus " + juce::String(bus) + ", address " + juce::String(address) + ")";

    if (result == LIBUSB_ERROR_ACCESS)
        juce::Logger::writeToLog(where + " may not be opened by this user: the udev rule that grants "
                                         "access is not installed or the user is not logged in at the seat");
    else
        juce::Logger::writeToLog(
            where + " could not be opened: " +
            juce::String(libusb_error_name(result == LIBUSB_SUCCESS ? LIBUSB_ERROR_OTHER : result)));

    return result == LIBUSB_SUCCESS ? dp::kIOReturnError : statusFromLibusb(result);
}

void UsbDeviceBackend::close()
{
    std::lock_guard<std::mutex> guard(lock);
    handle.reset();
}

dp::IOReturn UsbDeviceBackend::configurationValue(uint8_t index, uint8_t& value)
{
    // Takes no lock, as it uses only members that are const after construction.
    return statusFromLibusb(system->configurationValue(bus, address, index, value));
}

dp::IOReturn UsbDeviceBackend::setConfiguration(uint8_t value)
{
    std::lock_guard<std::mutex> guard(lock);

    if (handle == nullptr)
        return dp::kIOReturnNotOpen;

    // The kernel's audio driver holds the interfaces of the active
    // configuration; setting it again would tear them down, so asking for the
    // one already active succeeds without touching the device.
    int active = 0;

    if (handle->activeConfiguration(active) == LIBUSB_SUCCESS && active == value)
        return dp::kIOReturnSuccess;

    // Also reached when the active configuration could not be read.
    return statusFromLibusb(handle->setConfiguration(value));
}

dp::IOReturn UsbDeviceBackend::deviceRequest(dp::IOUSBDevRequest& request)
{
    std::lock_guard<std::mutex> guard(lock);
    // Cleared first, so that each early return and each failed transfer reports zero bytes.
    request.wLenDone = 0;

    if (handle == nullptr)
        return dp::kIOReturnNotOpen;

    if (request.wLength > 0 && request.pData == nullptr)
        return dp::kIOReturnBadArgument;

    // The lock is held for the whole transfer, so a close() on another thread waits until it
    // finishes or times out.
    const auto result =
        handle->controlTransfer(request.bmRequestType, request.bRequest, request.wValue, request.wIndex,
                                static_cast<uint8_t*>(request.pData), request.wLength, requestTimeoutMs);

    // A short transfer is still a success: if 8 bytes were asked for and 3 came, wLenDone is 3 and
    // the caller has to compare.
    if (result >= 0)
        request.wLenDone = uint32_t(result);

    return statusFromLibusb(result);
}
} // namespace vantor::platform
