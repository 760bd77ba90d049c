#pragma once

// What the library's source files share with each other and with its tests.

#include "DeviceAccess.h"

#include <atomic>

namespace dp = vantor::deviceplatform;

/** The interface's audio devices, 0 when not found. Written on the message
    thread, read on the notifier thread and by the property functions. */
extern std::atomic<AudioObjectID> gInAudioObjectID;
extern std::atomic<AudioObjectID> gOutAudioObjectID;

/** Writes "QVX " + text through the JUCE logger, in builds with diagnostics only. */
void qvxLog(const juce::String& text);

/** A rate as the diagnostic lines show it: 48000, 22050, 44100.5. */
juce::String rateText(double rate);

int startSleepNotification(void* reference);
void USBPlugCallback(void* reference, io_iterator_t iterator);
void USBRemoveCallback(void* reference, io_iterator_t iterator);
void findAudioDevice(void* reference);
/** One search pass; an array of { deviceUID, deviceName, deviceManufacturer }
    objects, or void when the device list could not be read. */
juce::var CreateInputDeviceArray(const juce::String& deviceName, const juce::String& manufacturer,
                                 void* reference);
void MySleepCallBack(void* reference, dp::io_service_t service, dp::natural_t messageType,
                     void* messageArgument);
OSStatus myAudioObjectPropertyListenerProc(AudioObjectID object, uint32_t count,
                                           const dp::AudioObjectPropertyAddress* addresses, void* reference);
