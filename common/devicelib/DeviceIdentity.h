#pragma once

// The interface's identity on the USB bus and among the audio devices. Both
// programs register with these values.
constexpr int kUsbVendorId = 0x2573;
constexpr int kUsbProductId = 0x0027;
inline constexpr const char* kDeviceName = "Vantor k6";
inline constexpr const char* kManufacturerName = "QVX Tonwerk GmbH";
