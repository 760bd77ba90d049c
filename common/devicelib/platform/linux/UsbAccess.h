#pragma once

// Raw access to the interface's USB device through libusb. The calls into
// libusb sit behind UsbSystem, so that what the device interface asks for
// (open, configuration, class requests) and how libusb's answers become
// status codes can be tested without a device.

#include "../DevicePlatform.h"

#include <memory>
#include <mutex>

namespace vantor::platform
{
/** An opened device. Results are libusb's: a count or 0 on success, a negative error code otherwise. */
class UsbHandle
{
public:
    virtual ~UsbHandle() = default;
    virtual int activeConfiguration(int& value) = 0;
    virtual int setConfiguration(int value) = 0;
    virtual int controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                uint8_t* data, uint16_t length, unsigned timeoutMs) = 0;
};

class UsbSystem
{
public:
    virtual ~UsbSystem() = default;
    /** Opens the device at this bus number and address. */
    virtual int open(int bus, int address, std::unique_ptr<UsbHandle>& handle) = 0;
    /** The configuration value of the device's descriptor at this index (no open needed). */
    virtual int configurationValue(int bus, int address, uint8_t index, uint8_t& value) = 0;
};

/** The real form; libusb is started on first use. */
std::shared_ptr<UsbSystem> makeLibusbSystem();

/** libusb's error codes as the device interface's status codes. */
deviceplatform::IOReturn statusFromLibusb(int result);

/** The raw-device backend of one USB device, known by bus number and address. */
class UsbDeviceBackend final : public deviceplatform::RawUsbBackend
{
public:
    UsbDeviceBackend(std::shared_ptr<UsbSystem> system, int bus, int address);

    deviceplatform::IOReturn open() override;
    void close() override;
    deviceplatform::IOReturn configurationValue(uint8_t index, uint8_t& value) override;
    deviceplatform::IOReturn setConfiguration(uint8_t value) override;
    deviceplatform::IOReturn deviceRequest(deviceplatform::IOUSBDevRequest& request) override;

    unsigned requestTimeoutMs = 1000;

private:
    const std::shared_ptr<UsbSystem> system;
    const int bus, address;
    std::mutex lock;
    std::unique_ptr<UsbHandle> handle;
};
} // namespace vantor::platform
