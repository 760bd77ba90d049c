/*
 * Plays the device's side of the flashing protocol on a flash held in memory. handleHostMessage()
 * parses a request, changes the state under the lock and mostly answers through acknowledge(),
 * where a configured fault can drop or alter the answer. A start request decides what the data
 * blocks after it mean, and a sector must be erased before it can be written. The statistics also
 * number the steps, which is how a fault finds the one it is meant for.
 */
#include "SimFlashLoader.h"

#include "DxpFlashMessage.h"

namespace vantor::sim
{
// The flash begins as zeros with no byte marked erased, so a write before the first erase is
// refused.
SimFlashLoader::SimFlashLoader(midiio::MidiBus& busToUse, const juce::String& name,
                               const juce::String& identifier)
    : SimPortHandler(busToUse, name, identifier)
    , flash((size_t)flashSize, 0x00)
    , erased((size_t)flashSize, false)
{
}

SimFlashLoader::~SimFlashLoader()
{
    // Done here while this class's members still exist; the base destructor runs after they are
    // gone.
    unplug();
}

void SimFlashLoader::setFault(Fault newFault, Stage stage, int index, int code)
{
    const juce::ScopedLock sl(lock);
    fault = newFault;
    faultStage = stage;
    faultIndex = index;
    faultCode = code;
    // Restarts the numbering, so the index counts from this call: Stage::write with index 2 means
    // the third block from now. Flash contents, driver and write position stay as they are.
    statistics = {};
}

void SimFlashLoader::setUnplugHandler(std::function<void()> handler)
{
    const juce::ScopedLock sl(lock);
    unplugHandler = std::move(handler);
}

void SimFlashLoader::setReplyDelay(int milliseconds)
{
    const juce::ScopedLock sl(lock);
    replyDelayMs = milliseconds;
}

void SimFlashLoader::setDiscoveryReplyDelay(int milliseconds)
{
    const juce::ScopedLock sl(lock);
    discoveryReplyDelayMs = milliseconds;
}

std::vector<std::uint8_t> SimFlashLoader::getFlash(int offset, int length) const
{
    const juce::ScopedLock sl(lock);
    // The offset is limited first because the length's limit depends on it. A request past the end
    // gives fewer bytes or none.
    offset = juce::jlimit(0, flashSize, offset);
    length = juce::jlimit(0, flashSize - offset, length);
    return {flash.begin() + offset, flash.begin() + offset + length};
}

std::vector<std::uint8_t> SimFlashLoader::getDriver() const
{
    const juce::ScopedLock sl(lock);
    return driver;
}

SimFlashLoader::Statistics SimFlashLoader::getStatistics() const
{
    const juce::ScopedLock sl(lock);
    return statistics;
}

// Expects the lock to be held. Returns whether an answer was sent; by then the request's effect on
// the flash has already happened, so a dropped answer does not undo it.
bool SimFlashLoader::acknowledge(Stage stage, int index, int code)
{
    const bool here = fault != Fault::none && stage == faultStage && index == faultIndex;
    if (here && fault == Fault::dropAck)
        return false;
    if (here && fault == Fault::unplug)
    {
        // Posted to the message thread, so the handler does not run inside this call with the lock
        // held. Without a handler this acts like a dropped answer.
        if (unplugHandler)
            juce::MessageManager::callAsync(unplugHandler);
        return false;
    }
    if (here && fault == Fault::answerCode)
        code = faultCode;
    sendToHost(DxpFlashMessage::makeAck(code), replyDelayMs);
    return true;
}

void SimFlashLoader::handleHostMessage(const juce::MidiMessage& message)
{
    using Kind = DxpFlashMessage::HostRequest::Kind;
    const auto request = DxpFlashMessage::parseHostRequest(message);
    if (request.kind == Kind::none)
        return;

    const juce::ScopedLock sl(lock);
    // Leaves before the switch, so a silent loader counts nothing and changes nothing.
    if (fault == Fault::silent)
        return;

    switch (request.kind)
    {
    case Kind::probe:
        ++statistics.probes;
        // Discovery has its own delay and bypasses acknowledge(), so faults tied to a stage do not
        // touch it.
        sendToHost(DxpFlashMessage::makeDiscoveryReply(request.outputIndex, false), discoveryReplyDelayMs);
        if (fault == Fault::twoLoaders)
            sendToHost(DxpFlashMessage::makeDiscoveryReply(request.outputIndex, false),
                       discoveryReplyDelayMs);
        break;

    case Kind::driverStart:
        // The two flags exclude each other: the latest start request decides where data blocks go.
        expectingDriver = true;
        writing = false;
        break;

    case Kind::transferStart:
        // A read transfer leaves writing off, so data blocks sent during it are ignored.
        writing = !request.read;
        expectingDriver = false;
        // The host counts 16-bit words and the flash is indexed in bytes: word 0x100 is byte 512.
        writeAddress = (int)request.wordAddress * 2;
        break;

    case Kind::data:
    {
        std::uint8_t block[DxpFlashMessage::blockSize];
        // A block that does not unpack gets no answer and leaves the write address alone.
        if (!DxpFlashMessage::unpackBlock(request, block))
            break;

        if (expectingDriver)
        {
            // Replaces the previous block, so getDriver() returns the latest one.
            driver.assign(block, block + DxpFlashMessage::blockSize);
            acknowledge(Stage::driver, statistics.driverBlocks++, DxpFlashMessage::ackOk);
            break;
        }
        if (!writing)
            break;

        // Refused blocks count too: after three written and one refused the next index is 4.
        const int index = statistics.blocksWritten + statistics.refusedWrites;
        // The range is tested first, and the loop does not run when it fails, so no flag outside
        // the flash is read.
        const bool fits = writeAddress >= 0 && writeAddress + DxpFlashMessage::blockSize <= flashSize;
        bool allErased = fits;
        for (int i = 0; allErased && i < DxpFlashMessage::blockSize; ++i)
            allErased = erased[(size_t)(writeAddress + i)];
        if (!allErased)
        {
            // The address does not advance, so a repeated block aims at the same place.
            ++statistics.refusedWrites;
            acknowledge(Stage::write, index, DxpFlashMessage::ackNoResponse);
            break;
        }

        // Real NOR flash: writing can only clear bits of erased bytes.
        for (int i = 0; i < DxpFlashMessage::blockSize; ++i)
        {
            // An erased byte is 0xFF, so the AND stores the block's value as it is. Clearing the
            // flag makes a second write refused until the sector is erased again.
            flash[(size_t)(writeAddress + i)] &= block[i];
            erased[(size_t)(writeAddress + i)] = false;
        }
        writeAddress += DxpFlashMessage::blockSize;
        ++statistics.blocksWritten;
        acknowledge(Stage::write, index, DxpFlashMessage::ackOk);
        break;
    }

    case Kind::checkId:
        // The wrong ID shows as code 1, which an answerCode fault cannot combine with since one
        // fault is set at a time.
        acknowledge(Stage::checkId, statistics.idChecks++,
                    fault == Fault::wrongFlashId ? 1 : DxpFlashMessage::ackOk);
        break;

    case Kind::erase:
    {
        const int start = (int)request.wordAddress * 2;
        // An address off a sector boundary or outside the flash is answered with an error straight
        // away, without counting as an erase or meeting a fault.
        if (start % sectorSize != 0 || start < 0 || start >= flashSize)
        {
            sendToHost(DxpFlashMessage::makeAck(DxpFlashMessage::ackNoResponse), replyDelayMs);
            break;
        }
        // Bytes and flags change together, as writing relies on the flags alone. The fill stays in
        // range as long as the flash is a whole number of sectors.
        std::fill(flash.begin() + start, flash.begin() + start + sectorSize, 0xFF);
        std::fill(erased.begin() + start, erased.begin() + start + sectorSize, true);
        acknowledge(Stage::erase, statistics.erases++, DxpFlashMessage::ackOk);
        break;
    }

    // Accepted without an answer or a change of state.
    case Kind::readContinue:
    case Kind::none:
    default:
        break;
    }
}
} // namespace vantor::sim
