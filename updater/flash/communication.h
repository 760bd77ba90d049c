#pragma once

#include "CCustomMessage.h"
#include "DxpFlashMessage.h"
#include "midiio/MidiPorts.h"

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class COperation;

/** The engine's current step. */
enum FlashStep
{
    Idle = -1,
    Driver = 0,
    CheckId = 1,
    Erase = 2,
    Write = 3,
    Read = 5
};

/** One sector of the flash as the driver's table gives it. */
struct SectorInfo
{
    int start = 0; // byte offset from the start of flash
    int size = 0;  // bytes
};

/** Carries out flash operations with the DXP flash loader, one step at a time: finds
    the loader's port pair, downloads the flash driver and keeps its sector table, has
    the loader check the flash id, erases the sectors a write covers and writes a file.
    Every step is reported to the listener as a CCustomMessage.

    Everything runs on the message thread: the input callback only queues what the
    loader sends and wakes the message thread, which handles it in arrival order. So
    no state is shared with the MIDI input thread and no port is ever closed from
    inside its own callback. Every step has a time-out, and after a failure the
    engine is idle and has reported it once. */
class communication : private vantor::midiio::MidiInputCallback,
                      private juce::Timer,
                      private juce::AsyncUpdater
{
public:
    /** Periods of the engine's timer. Tests shorten them all by one factor
        (shortenedBy), so they keep their order. */
    struct Timings
    {
        int discoveryMs = 1000;
        int stepMs = 500;
        int readMs = 80;
        int idleMs = 100;
        /** A step fails after more ticks than this without a message from the loader. */
        int timeoutTicks = 12;
        /** Discoveries repeated without a reply before the engine gives up. */
        int discoveryRetryLimit = 100;

        /** Every period divided by factor (at least 1 ms); the counts stay. */
        Timings shortenedBy(int factor) const
        {
            auto t = *this;
            for (auto* ms : {&t.discoveryMs, &t.stepMs, &t.readMs, &t.idleMs})
                *ms = juce::jmax(1, *ms / factor);
            return t;
        }
    };

    explicit communication(COperation* owner);
    ~communication() override;

    void setMessageListener(juce::MessageListener* listener);
    void setUseWord(bool useWords);
    void setTimings(const Timings& newTimings) { timings = newTimings; }
    const Timings& getTimings() const { return timings; }

    void AutoConnect();
    void SendFlashDriverByBuffer(const uint8_t* driver, int length);
    void SendFlashDriver(const wchar_t* path);
    void CheckFlashID(int id);
    void StartWriteFlash(juce::String path, int bank, int fileOffset, int flashOffset, int maxLength);
    /** False when the output file could not be created. */
    bool PrepareReadFlash(juce::String path, int bank, int flashOffset, int length);
    void StartReadFlash();
    void CompareFile(juce::String path, int offset, juce::String secondPath);
    void CheckConnect();
    void ReleaseTestDevice();

    /** Restarts the timer, as clearing the queue does. */
    void restartTimer(int intervalMs) { startTimer(intervalMs); }

    FlashStep getStep() const { return step; }
    bool isConnected() const { return connected; }
    const std::vector<SectorInfo>& getSectors() const { return sectors; }
    int getLength() const { return length; }

private:
    struct Incoming
    {
        vantor::midiio::MidiInputPort* source;
        juce::MidiMessage message;
    };

    void handleIncomingMidiMessage(vantor::midiio::MidiInputPort* source,
                                   const juce::MidiMessage& message) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    void handleLoaderMessage(vantor::midiio::MidiInputPort* source, const juce::MidiMessage& message);
    void handleDiscoveryReply(vantor::midiio::MidiInputPort* source, int outputIndex, bool checksum);
    /** Probes sent to this output of the last discovery since AutoConnect. */
    int probesSentTo(int outputIndex) const;
    void handleAck(int code);
    void handleReadData(const DxpFlashMessage::LoaderReply& reply);

    void SendMidiTestMsg();
    void SendDataToDevice(const uint8_t* data, int byteAddress, int length, bool write);
    void SendNextPackData();
    void ProcessAck(int code);
    void prepareEraseSector();
    bool EraseSector();
    /** Asks for the current block again, up to 10 times, then fails the read. */
    void retryReadBlock();
    void ReadDeviceBlock(int byteAddress);
    void BlockFinish();
    int AddrUseByte(int value) const { return wordMode ? value * 2 : value; }

    void startDriver(const uint8_t* driver, int driverSize);
    bool readSectorTable();
    /** Ends the current step after a failure: idle, timer stopped, ports closed. */
    void fail(EventType event);
    void closeLoaderPorts();
    void send(const juce::MidiMessage& message);
    void SendProgressMsg(EventType type, int first = 0, int second = 0);
    void forgetQueuedFrom(vantor::midiio::MidiInputPort* port);

    COperation* owner;
    Timings timings;
    FlashStep step = Idle;
    int busyTicks = 0;
    int bank = 0;
    int flashOffset = 0;
    int maxLength = 0;
    int fileOffset = 0;
    int flashAddress = 0;
    int discoveryRetries = 0;
    bool connected = false;
    int inputCount = 0, outputCount = 0;
    juce::Array<bool> allowedInputs, allowedOutputs;
    int replyCount = 0;
    juce::StringArray outputIdentifiers;
    /** Probes sent per output identifier since AutoConnect. */
    std::map<juce::String, int> probesSent;
    /** The selected loader's output, and the discovery replies its input brought. */
    int loaderOutputIndex = -1, loaderReplies = 0;
    std::unique_ptr<vantor::midiio::MidiInputPort> loaderInput;
    std::unique_ptr<vantor::midiio::MidiOutputPort> loaderOutput;
    std::vector<std::unique_ptr<vantor::midiio::MidiInputPort>> testInputs;
    std::vector<std::unique_ptr<vantor::midiio::MidiOutputPort>> testOutputs;
    juce::MessageListener* listener = nullptr;
    uint8_t sendBuffer[8192] = {};
    int sectorCount = 0, firstSector = 0, endSector = 0, currentSector = 0;
    int driverLength = 0;
    juce::HeapBlock<uint8_t> driverData;
    std::vector<SectorInfo> sectors;
    int length = 0;
    int fileSize = 0;
    juce::HeapBlock<uint8_t> fileData;
    bool wordMode = true;
    bool sending = false;
    const uint8_t* source = nullptr;
    uint8_t block[DxpFlashMessage::checkedBlockSize] = {};
    int blockBytes = 0; // data bytes of the block in flight
    int total = 0, done = 0;
    std::FILE* readFile = nullptr;
    int received = 0;
    int readRetries = 0;
    bool checksumMode = false;

    juce::CriticalSection inboxLock;
    std::deque<Incoming> inbox;

    JUCE_DECLARE_NON_COPYABLE(communication)
};
