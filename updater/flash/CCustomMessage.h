#pragma once

#include <juce_events/juce_events.h>

/** The flash engine's events, posted to its listener as a CCustomMessage. Unless
    noted, both arguments are 0. Numbers 12, 19 and 24 are unused. */
enum class EventType : int
{
    NextOperation = 0,
    Connected = 1,
    DiscoveryGivenUp = 2,
    DiscoveryRetry = 3,
    SeveralLoaders = 4,
    DriverFileMissing = 5,
    DriverWithoutSectors = 6,
    DriverTransferStarted = 7,
    NoOutputPort = 8,
    DriverAccepted = 9,
    FlashIdRejected = 10,
    FlashIdAccepted = 11,
    OffsetNotAtSector = 13,
    NothingToErase = 14,
    EraseStarted = 15,
    LengthAdjusted = 16, // length in bytes
    FileShorterThanLength = 17,
    EndClippedToFlash = 18,
    EraseFinished = 20,
    WriteStarted = 21,
    WriteFileMissing = 22,
    WriteFinished = 23,
    ReadStarted = 25,
    ReadRetry = 26, // retry count
    ReadFailed = 27,
    ReadFinished = 28,
    CompareStarted = 29,
    CompareFileMissing = 30,
    ReadFileMissing = 31,
    CompareOffsetBeyondFile = 32,
    CompareMismatch = 33,
    CompareSizeDiffers = 34,
    CompareEqual = 35,
    TransferFinished = 36,
    EraseProgress = 37, // sectors done, sectors in the range
    WriteProgress = 38, // bytes done, bytes in total
    ReadProgress = 39,  // bytes stored before this block, bytes in total
    CheckConnection = 40,
    NoResponse = 41
};

/** One event of the flash engine. Posted with juce::MessageListener::postMessage, it is
    delivered on the message thread and dropped if its listener has gone by then. */
class CCustomMessage : public juce::Message
{
public:
    CCustomMessage(int type, int first = 0, int second = 0, int third = 0, void* pointer = nullptr) noexcept
        : eventType(type)
        , arg1(first)
        , arg2(second)
        , arg3(third)
        , data(pointer)
    {
    }

    int getType() const noexcept { return eventType; }
    int getArg1() const noexcept { return arg1; }
    int getArg2() const noexcept { return arg2; }

private:
    const int eventType;
    const int arg1;
    const int arg2;
    [[maybe_unused]] const int arg3;
    [[maybe_unused]] void* const data;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CCustomMessage)
};
