#pragma once

// Device access: finds the interface on the USB bus and among the audio
// devices, reports its arrival, removal, audio-property changes and system
// sleep and wake through one callback, reads and sets the sample rate, keeps
// the Routeline record and sends the raw USB class requests.

#include "DeviceIdentity.h"
#include "platform/DevicePlatform.h"

#include <cstdint>

using vantor::deviceplatform::AudioObjectID;
using vantor::deviceplatform::io_iterator_t;
using vantor::deviceplatform::IOReturn;
using vantor::deviceplatform::IOUSBDeviceStruct942;
using vantor::deviceplatform::OSStatus;

//==============================================================================
// Registration and events

enum QVX_CallbackEvent
{
    QVX_CallbackEvent_DeviceAttached = 1,
    QVX_CallbackEvent_DeviceDetached = 2,
    QVX_CallbackEvent_ConfigurationChanged = 3,
    QVX_CallbackEvent_SystemWillSleep = 5,
    QVX_CallbackEvent_SystemWillPowerOn = 6,
    QVX_CallbackEvent_SystemHasPoweredOn = 7
};

/** The device handle type of the programs' handlers; the library always passes null. */
struct HwIoDev;

/** Called on the message thread for events 1, 2, 5, 6 and 7 (or from inside
    initDevice), and on the audio notifier thread for event 3 while that thread
    holds the message-manager lock. */
using DeviceEventCallback = void (*)(void* context, void* device, QVX_CallbackEvent event);

struct DeviceRegistration
{
    void* context;
    int32_t vendorId;
    int32_t productId;
    int32_t productId2;
    int32_t productId3;
    const char* productName;
    const char* audioDeviceName;
    const char* manufacturer;
    DeviceEventCallback callback;
};

/** The one registration. The strings are not copied: they must outlive it. */
extern DeviceRegistration mydeviceStruct;

/** Registers the callback and reports a present interface before it returns.
    A later call replaces the earlier registration. Call on the message thread. */
void initDevice(DeviceEventCallback callback, void* context, int vendorId, int productId,
                const char* productName, const char* audioDeviceName, const char* manufacturer);

/** Withdraws the registration: no event reaches the callback once this has
    returned. Call on the message thread, e.g. from the owner's destructor. */
void exitDevice();

/** Forgets both audio devices. */
void deleteDeviceObjects();

//==============================================================================
// Audio device properties and sample rate

double hw_getSampleRate();
bool hw_setSampleRate(double rate);
bool hw_setSampleRateEx(double rate, int outChannels, int inChannels, int bits);
/** True when the physical format could be read. */
bool hw_getChannelCountAndBitdepth(bool input, int& channels, int& bits);
bool hw_connected();

bool hw_setVolume(int direction, int channel, double dB);
double hw_getVolume(int direction, int channel);
bool hw_setVolumeSTEREO(int direction, int channel, double dB);
bool hw_setMute(int direction, int channel, unsigned value);
bool hw_getMute(int direction, int channel);
bool hw_setMuteSTEREO(int direction, int channel, unsigned value);
bool hw_getMuteStereo(int direction, int channel);
bool hw_setMonitoring(int direction, int channel, unsigned value);
bool hw_getMonitoring(int direction, int channel);
void hw_setInputClockSource(int source);

int hw_getCurrentIrp();
bool hw_setCurrentIRP(unsigned);
bool hw_asioLowLatencySupported();
bool hw_getAsioLowLatency();
bool hw_setAsioLowLatency(bool);
int hw_getCurrentLatency();
bool hw_setCurrentLatency(unsigned);
int hw_getToggleLoopbackMode();
int hw_toggleLoopbackMode(int);
int hw_sendDeviceIntoFWUpdateMode(int);
void hw_sendOutputRouting(void*);
bool hw_readOutputRouting(void*);
bool hw_getRawMixer(void*);
void hw_setRawMixer(void*);

//==============================================================================
// Routeline record

struct RoutelineSlot
{
    int64_t value[5];
    int64_t reserved;
};

struct RoutelineRecord
{
    int64_t head[4];
    RoutelineSlot group[4][8];
};

extern RoutelineRecord MyDeviceMixer;

/** Fills the record with the read preset and copies it to destination (a RoutelineRecord). */
bool hw_readRouteline(void* destination);
/** Alternates the record between empty and the two-slot preset; returns the toggle's new value. */
bool hw_sendRouteline(void* ignored);

//==============================================================================
// Raw USB device and class requests

int initUSBDevice();
void closeUSBDevice();

IOReturn RawDeviceAdded(void* reference, io_iterator_t iterator);
IOReturn RawDeviceRemoved(void* reference, io_iterator_t iterator);
int ConfigureDevice(IOUSBDeviceStruct942** device);
IOReturn WriteToDevice(IOUSBDeviceStruct942** device, uint16_t wValue, uint16_t wLength, uint8_t* data,
                       uint16_t wIndex);
IOReturn SendToControlInterface(IOUSBDeviceStruct942** device, uint16_t wValue, uint16_t length,
                                uint8_t* data, uint16_t wIndex);
IOReturn SetMonitorLevel(IOUSBDeviceStruct942** device, uint8_t channel, uint16_t level);

IOReturn sendMonitoringVolume(uint8_t channel, uint16_t level);
IOReturn sendMonitoringVolumeSTEREO(uint8_t channel, uint16_t level);
IOReturn sendVolume(uint8_t unit, uint8_t channel, uint16_t value);
IOReturn sendMute(uint8_t unit, uint8_t channel, uint16_t value);
IOReturn usb_hw_SendMonitoringVolume(uint32_t n);
IOReturn usb_hw_toggleMonitoringRecording(uint32_t n);
IOReturn usb_hw_toggleMonitoringHP(uint32_t n);
IOReturn usb_hw_toggleLoopbackMode(uint32_t n);
IOReturn usb_hw_sendDeviceIntoFWUpdateMode(uint32_t n);
