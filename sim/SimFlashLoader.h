#pragma once

#include "SimPortHandler.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vantor::sim
{
/** The DXP processor's flash loader as the device sees it (family 0x7D) on its one
    flash port pair. It answers the discovery probe, takes the driver, answers the
    flash-id check, erases 64 KiB sectors and writes blocks in order, refusing to
    write over bytes that were not erased; it keeps the flash image for tests to
    compare. Faults are injected on request. */
class SimFlashLoader : public SimPortHandler
{
public:
    static constexpr const char* defaultPortName = "Vantor k6 Flash";
    static constexpr const char* defaultPortIdentifier = "sim-k6-flash-loader";
    static constexpr int sectorSize = 0x10000;
    static constexpr int sectorCount = 16;
    static constexpr int flashSize = sectorSize * sectorCount;

    enum class Fault
    {
        none,
        silent,       // answers nothing at all
        twoLoaders,   // every probe is answered by two loaders
        wrongFlashId, // the id check is answered with a code that rejects it
        answerCode,   // at faultStage, faultIndex: answers faultCode instead of 0
        dropAck,      // at faultStage, faultIndex: does the work but loses the acknowledgement
        unplug,       // at faultStage, faultIndex: does the work, then asks to be unplugged
    };

    enum class Stage
    {
        driver,
        checkId,
        erase,
        write
    };

    struct Statistics
    {
        int probes = 0, driverBlocks = 0, idChecks = 0, erases = 0, blocksWritten = 0, refusedWrites = 0;
    };

    explicit SimFlashLoader(midiio::MidiBus& bus, const juce::String& name = defaultPortName,
                            const juce::String& identifier = defaultPortIdentifier);
    ~SimFlashLoader() override;

    /** faultIndex counts the messages of that stage from 0 (the nth erase, the nth block);
        setting a fault starts the statistics anew. */
    void setFault(Fault fault, Stage stage = Stage::write, int faultIndex = 0, int faultCode = 3);
    /** Called on the message thread when an unplug fault fires. */
    void setUnplugHandler(std::function<void()> handler);
    /** Every acknowledgement leaves this late, as a slower loader's would. */
    void setReplyDelay(int milliseconds);
    /** Every answer to a discovery probe leaves this late, as a loader still busy
        starting up (or a loaded host) would have it. */
    void setDiscoveryReplyDelay(int milliseconds);

    std::vector<std::uint8_t> getFlash(int offset, int length) const;
    std::vector<std::uint8_t> getDriver() const;
    Statistics getStatistics() const;

protected:
    void handleHostMessage(const juce::MidiMessage& message) override;

private:
    /** Applies a fault at this point; false when the acknowledgement is not sent. */
    bool acknowledge(Stage stage, int index, int code);

    mutable juce::CriticalSection lock;
    Fault fault = Fault::none;
    Stage faultStage = Stage::write;
    int faultIndex = 0, faultCode = 3;
    int replyDelayMs = 0, discoveryReplyDelayMs = 0;
    std::function<void()> unplugHandler;

    bool expectingDriver = false, writing = false;
    int writeAddress = 0;
    std::vector<std::uint8_t> driver;
    std::vector<std::uint8_t> flash;
    std::vector<bool> erased;
    Statistics statistics;
};
} // namespace vantor::sim
