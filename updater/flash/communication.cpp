/*
 * Drives a DXP loader over MIDI as a state machine: probe messages pick one input/output pair,
 * then a command sets the step and sends its first message, and the replies or the timer move it
 * on. Replies pass through a locked inbox to the message thread, where acknowledgements advance
 * driver, id, erase and write steps and data parts advance a read. Loading a driver must come
 * first, since the sector table taken from it bounds later erases and reads. While idle and
 * connected, the timer starts queued operations; progress and failures go out as posted events.
 */
#include "communication.h"

#include "COperation.h"
#include "VantorPortGuard.h"
#include "zq_WinMacBasic.h"

#include <algorithm>
#include <climits>

using namespace vantor;

namespace
{
// Word addresses carry 28 bits; a sector table reaching further is broken.
constexpr juce::int64 flashAddressLimit = juce::int64(1) << 29;

/** Reads a whole file; false when it cannot be opened, read, or is too large for the engine. */
bool readWholeFile(const juce::String& path, juce::HeapBlock<uint8_t>& data, int& size)
{
    // An empty file counts as a success with size 0: the buffer still gets one byte, and reading 0
    // of 0 bytes passes the check. On failure the buffer is freed and size is 0, so callers see no
    // half-read data.
    std::FILE* file = zq_fopen(path.toWideCharPointer(), L"rb");
    if (file == nullptr)
        return false;

    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long fileLength = ok ? std::ftell(file) : -1;
    ok = ok && fileLength >= 0 && fileLength < INT_MAX && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok)
    {
        size = (int)fileLength;
        data.malloc((size_t)std::max(size, 1));
        ok = std::fread(data.get(), 1, (size_t)size, file) == (size_t)size;
    }
    std::fclose(file);
    if (!ok)
    {
        data.free();
        size = 0;
    }
    return ok;
}
} // namespace

communication::communication(COperation* queue)
    : owner(queue)
{
}

communication::~communication()
{
    // Ports close before the pending update is cancelled. An input still open could queue another
    // message and trigger the update again after the cancel.
    stopTimer();
    closeLoaderPorts();
    ReleaseTestDevice();
    cancelPendingUpdate();
    if (readFile != nullptr)
        std::fclose(readFile);
}

void communication::setMessageListener(juce::MessageListener* newListener)
{
    listener = newListener;
}

// Takes effect when a write or read is set up, because AddrUseByte converts the offsets and the
// length there. In word mode 0x8000 becomes byte 0x10000; otherwise values are taken as bytes.
void communication::setUseWord(bool useWords)
{
    wordMode = useWords;
}

void communication::SendProgressMsg(EventType type, int first, int second)
{
    // postMessage queues the event and takes ownership of it, so the listener handles it after the
    // current call has returned. Code here may therefore post first and change its state
    // afterwards.
    if (listener != nullptr)
        listener->postMessage(new CCustomMessage((int)type, first, second, 0, nullptr));
}

void communication::send(const juce::MidiMessage& message)
{
    if (loaderOutput != nullptr)
        loaderOutput->sendMessageNow(message);
    // The time-out counts from the last message sent, so a new command or block starts with a full
    // allowance of ticks.
    busyTicks = 0;
}

//==============================================================================
// Discovery

void communication::AutoConnect()
{
    // Only a fresh discovery forgets the probe counts. The timer's retries call SendMidiTestMsg
    // directly, so answers still in flight from earlier probes stay accounted for.
    probesSent.clear();
    SendMidiTestMsg();
}

void communication::SendMidiTestMsg()
{
    connected = false;
    replyCount = 0; // a reply to an earlier discovery is no second loader

    auto& midi = midiio::getMidiSystem();
    const auto inputs = midi.getAvailableInputs();
    const auto outputs = midi.getAvailableOutputs();
    allowedInputs = VantorPortGuard::allowedPorts(inputs);
    allowedOutputs = VantorPortGuard::allowedPorts(outputs);
    VantorPortGuard::logSelection("DXP out", outputs, allowedOutputs);
    VantorPortGuard::logSelection("DXP in", inputs, allowedInputs);

    inputCount = inputs.size();
    outputCount = outputs.size();
    outputIdentifiers.clear();
    for (auto& output : outputs)
        outputIdentifiers.add(output.identifier);
    // The previous ports go before new ones open; closing them also drops their queued messages,
    // so old answers cannot count in this discovery.
    closeLoaderPorts();
    ReleaseTestDevice();
    testInputs.resize((size_t)inputCount);
    testOutputs.resize((size_t)outputCount);

    // Inputs are opened and started before a probe goes out, otherwise a quick answer could be
    // lost. Vector slots match the device list indices, and ports not allowed or not opened leave
    // a null slot.
    for (int i = 0; i < inputCount; ++i)
        if (allowedInputs[i])
            if (auto port = midi.openInput(inputs[i].identifier, this))
            {
                port->start();
                testInputs[(size_t)i] = std::move(port);
            }

    for (int i = 0; i < outputCount; ++i)
        if (allowedOutputs[i] && !outputs[i].name.contains("Microsoft"))
            testOutputs[(size_t)i] = midi.openOutput(outputs[i].identifier);

    for (int i = 0; i < outputCount; ++i)
        if (testOutputs[(size_t)i] != nullptr)
        {
            // The probe carries the output's index and the answer brings it back, which is how an
            // input is matched to an output: index 2 coming back on input 0 pairs input 0 with
            // output 2.
            testOutputs[(size_t)i]->sendMessageNow(DxpFlashMessage::makeProbe(i));
            ++probesSent[outputIdentifiers[i]];
        }

    startTimer(timings.discoveryMs);
}

// Closes the candidate ports. A port already chosen as the loader's was moved out of its slot and
// is not affected.
void communication::ReleaseTestDevice()
{
    for (auto& port : testInputs)
        if (port != nullptr)
        {
            port->stop();
            // Queued messages hold a raw pointer to their port. They are removed after the port
            // stops and before it is destroyed, since a port opened later could get the same
            // address and be taken for the sender.
            forgetQueuedFrom(port.get());
            port.reset();
        }
    testInputs.clear();
    testOutputs.clear();
}

void communication::closeLoaderPorts()
{
    if (loaderInput != nullptr)
    {
        loaderInput->stop();
        forgetQueuedFrom(loaderInput.get());
        loaderInput.reset();
    }
    loaderOutput.reset();
}

int communication::probesSentTo(int outputIndex) const
{
    // Counts are kept by identifier because an index may mean another device once the list has
    // changed between two discoveries.
    const auto found = probesSent.find(outputIdentifiers[outputIndex]);
    return found != probesSent.end() ? found->second : 0;
}

void communication::handleDiscoveryReply(midiio::MidiInputPort* from, int outputIndex, bool checksum)
{
    if (outputIndex >= allowedOutputs.size() || !allowedOutputs[outputIndex])
        return;

    // The first answer moves the port out of its slot, so a further answer from the same input is
    // not found here and is judged by the branches below.
    auto slot = std::find_if(testInputs.begin(), testInputs.end(),
                             [from](const auto& port) { return port.get() == from; });
    if (slot != testInputs.end())
    {
        loaderInput = std::move(*slot);
        if (outputIndex < outputCount && outputIndex < (int)testOutputs.size())
            loaderOutput = std::move(testOutputs[(size_t)outputIndex]);
        checksumMode = checksum;
        loaderOutputIndex = outputIndex;
        loaderReplies = 1;
    }
    else if (from != loaderInput.get() || replyCount == 0)
    {
        return; // not a port this discovery opened
    }
    else if (outputIndex == loaderOutputIndex && loaderReplies < probesSentTo(outputIndex))
    {
        // Every probe draws one answer from a loader. A discovery repeated before the
        // answer to the last one arrived leaves answers in flight; only more answers
        // on one pair than probes sent to it mean a second loader behind it.
        ++loaderReplies;
        juce::Logger::writeToLog("DXP loader: late answer to an earlier probe ignored");
        return;
    }

    // With two probes sent to one output, its first answer connects and its second passes as late,
    // since 1 < 2. A third finds 2 < 2 false, arrives here and makes replyCount 2, which means
    // several loaders. An answer on a different candidate input gets here at once.
    if (++replyCount == 1)
    {
        discoveryRetries = 0;
        SendProgressMsg(EventType::Connected);
        connected = true;
    }
    else
    {
        // The connected flag stays set, so the timer does not start another discovery; with the
        // pair closed, its idle branch starts no operation either.
        SendProgressMsg(EventType::SeveralLoaders);
        closeLoaderPorts();
        replyCount = 0;
        ReleaseTestDevice();
    }
}

//==============================================================================
// The loader's messages

void communication::handleIncomingMidiMessage(midiio::MidiInputPort* from, const juce::MidiMessage& message)
{
    {
        // Runs on the MIDI input's thread, so the lock covers just the push and the real work is
        // left to the message thread.
        const juce::ScopedLock sl(inboxLock);
        inbox.push_back({from, message});
    }
    triggerAsyncUpdate();
}

void communication::forgetQueuedFrom(midiio::MidiInputPort* port)
{
    const juce::ScopedLock sl(inboxLock);
    inbox.erase(
        std::remove_if(inbox.begin(), inbox.end(), [port](const Incoming& in) { return in.source == port; }),
        inbox.end());
}

void communication::handleAsyncUpdate()
{
    // Several triggers can merge into one call, so the inbox is drained until empty. Messages are
    // taken one by one, not as a batch: handling one may close a port and erase its later entries,
    // which a batch would still hold.
    for (;;)
    {
        Incoming next{nullptr, {}};
        {
            const juce::ScopedLock sl(inboxLock);
            if (inbox.empty())
                return;
            next = std::move(inbox.front());
            inbox.pop_front();
        }
        handleLoaderMessage(next.source, next.message);
    }
}

void communication::handleLoaderMessage(midiio::MidiInputPort* from, const juce::MidiMessage& message)
{
    const auto reply = DxpFlashMessage::parseLoaderReply(message);
    using Kind = DxpFlashMessage::LoaderReply::Kind;

    // Discovery answers are handled before the sender check below, because they come from
    // candidate inputs while no loader is selected yet.
    if (reply.kind == Kind::discovery)
    {
        handleDiscoveryReply(from, reply.outputIndex, reply.checksumMode);
        return;
    }

    // Only the selected loader takes part in a transfer.
    if (from == nullptr || from != loaderInput.get())
        return;

    // Any answer but a hold shows progress; a loader that only ever holds still times out.
    if (!(reply.kind == Kind::ack && reply.code == DxpFlashMessage::ackHold))
        busyTicks = 0;

    if (reply.kind == Kind::ack)
        handleAck(reply.code);
    else if (reply.kind == Kind::readData)
        handleReadData(reply);
}

void communication::handleAck(int code)
{
    // A good acknowledgement during a transfer confirms the block in flight. Other codes, and
    // those outside a transfer, are judged by the current step.
    if (code != DxpFlashMessage::ackOk || !sending)
    {
        ProcessAck(code);
        return;
    }

    // The position moves on only after the block is confirmed. If blockSize were 256, a total of
    // 600 would go out as 256, 256 and 88 bytes, with done at 256, 512 and 600.
    done += blockBytes;
    SendProgressMsg(EventType::WriteProgress, done, total);
    if (done < total)
    {
        blockBytes = std::min(DxpFlashMessage::blockSize, total - done);
        if (step != Idle)
            SendNextPackData();
    }
    else
    {
        // Must be cleared before ProcessAck, whose Write case ignores an acknowledgement while a
        // transfer is still running.
        sending = false;
        SendProgressMsg(EventType::TransferFinished);
        ProcessAck(DxpFlashMessage::ackOk);
    }
}

void communication::ProcessAck(int code)
{
    if (code == DxpFlashMessage::ackHold)
        return; // the loader is busy: the step's time-out keeps running

    // While reading, this code costs one retry of the block; in other steps it ends the operation.
    if (code == DxpFlashMessage::ackNoResponse)
    {
        if (step != Read)
        {
            fail(EventType::NoResponse);
        }
        else
        {
            retryReadBlock();
        }
        return;
    }

    const bool ok = code == DxpFlashMessage::ackOk;
    switch (step)
    {
    case Driver:
        if (!ok)
            return fail(EventType::NoResponse);
        // The bytes are no longer needed: the transfer is over, and the sector table was copied
        // out of them before it began.
        driverData.free();
        step = Idle;
        stopTimer();
        SendProgressMsg(EventType::DriverAccepted);
        SendProgressMsg(EventType::NextOperation);
        break;

    case CheckId:
        if (!ok)
            return fail(EventType::FlashIdRejected);
        step = Idle;
        stopTimer();
        SendProgressMsg(EventType::FlashIdAccepted);
        SendProgressMsg(EventType::NextOperation);
        break;

    case Erase:
        if (!ok)
            return fail(EventType::NoResponse);
        // EraseSector sends the erase for the next sector and returns true, so the loop runs
        // through the acknowledgements. False means the last sector is done, and this same
        // acknowledgement starts the write.
        if (!EraseSector())
        {
            step = Write;
            SendProgressMsg(EventType::WriteStarted);
            SendDataToDevice(fileData.get() + fileOffset, flashAddress, length, true);
        }
        break;

    case Write:
        if (!ok)
            return fail(EventType::NoResponse);
        if (sending || done < total)
            return; // a stray acknowledgement: the write ends only with its last block
        step = Idle;
        stopTimer();
        fileData.free();
        SendProgressMsg(EventType::WriteFinished);
        SendProgressMsg(EventType::NextOperation);
        break;

    case Idle:
    case Read:
    default:
        break;
    }
}

void communication::fail(EventType event)
{
    step = Idle;
    sending = false;
    stopTimer();
    SendProgressMsg(event);

    // After a missing answer the pair is closed, so the idle timer starts nothing until a new
    // discovery selects a loader. Other failures, such as a rejected flash id, leave the pair
    // open.
    if (event == EventType::NoResponse)
    {
        closeLoaderPorts();
        fileData.free();
        driverData.free();
    }
    if (readFile != nullptr && (event == EventType::NoResponse || event == EventType::ReadFailed))
    {
        std::fclose(readFile);
        readFile = nullptr;
    }
}

//==============================================================================
// Timer

void communication::timerCallback()
{
    // Until a transfer starts, this tick decides what the loaders' answers mean: every answer
    // already received counts, even while its handling still waits behind this call. Left
    // queued, a retry would drop it, and a second loader's answers would then pass as late ones.
    if (!connected || step == Idle)
        handleUpdateNowIfNeeded();

    if (!connected)
    {
        stopTimer();
        ReleaseTestDevice();
        // Counting from zero with a limit of 100, the first discovery is followed by 100 retries,
        // and the tick after the last one gives up: 101 discoveries at one second each by default.
        if (discoveryRetries >= timings.discoveryRetryLimit)
        {
            SendProgressMsg(EventType::DiscoveryGivenUp);
            replyCount = 0;
            discoveryRetries = 0;
            probesSent.clear();
            return;
        }
        SendProgressMsg(EventType::DiscoveryRetry);
        SendMidiTestMsg();
        ++discoveryRetries;
        return;
    }

    if (step == Idle)
    {
        // Two loaders leave no pair selected: nothing may start then.
        if (owner != nullptr && owner->GetSize() != 0 && loaderInput != nullptr)
        {
            // The timer stops before the operation starts, because the operation starts the timer
            // again for its own step; the other order would stop that one. Candidate inputs stay
            // open until here so that a second loader can still be noticed.
            stopTimer();
            ReleaseTestDevice();
            owner->ProcessNextOperation();
        }
        return;
    }

    // With the default limit of 12 the 13th silent tick fails the step: about 6.5 s at the 500 ms
    // step period, or about 1 s at the 80 ms read period.
    if (++busyTicks > timings.timeoutTicks)
        fail(EventType::NoResponse);
}

//==============================================================================
// Driver and flash id

bool communication::readSectorTable()
{
    // The old table goes first, so a driver without a usable one leaves no sectors behind.
    sectors.clear();
    juce::int64 start = 0;
    const int tableOffset = 16;

    for (int pos = tableOffset; pos + 4 <= driverLength; pos += 4)
    {
        // An entry is four bytes: size in KiB, then sector count, low byte first. The bytes 8, 0,
        // 8, 0 give eight sectors of 8192 bytes, so the next entry's first sector starts at 65536.
        const int sizeKiB = driverData[pos] + 256 * driverData[pos + 1];
        const int count = driverData[pos + 2] + 256 * driverData[pos + 3];
        if (count == 0)
            break;
        // The product is computed in 64 bits, as two 16-bit values times 1024 can overflow an int.
        // The limit also keeps the start offsets within the int they are stored in.
        if (sizeKiB == 0 || start + (juce::int64)sizeKiB * 1024 * count > flashAddressLimit)
        {
            sectors.clear(); // a table that describes no real flash
            break;
        }
        for (int i = 0; i < count; ++i)
        {
            sectors.push_back({(int)start, sizeKiB * 1024});
            start += sizeKiB * 1024;
        }
    }
    sectorCount = (int)sectors.size();
    return sectorCount != 0;
}

void communication::startDriver(const uint8_t* driver, int driverSize)
{
    driverData.free();
    driverLength = 0;
    if (driver != nullptr && driverSize > 0)
    {
        // The engine needs its own copy: blocks are sent as acknowledgements arrive, long after
        // this call returns, and SendFlashDriver's buffer is gone by then.
        driverData.malloc((size_t)driverSize);
        std::copy(driver, driver + driverSize, driverData.get());
        driverLength = driverSize;
    }

    if (!readSectorTable())
    {
        driverData.free();
        driverLength = 0;
        return fail(EventType::DriverWithoutSectors);
    }

    // The step is set before sending because SendDataToDevice may fail at once and put it back to
    // Idle; the check afterwards then keeps the start from being reported.
    step = Driver;
    startTimer(timings.stepMs);
    SendDataToDevice(driverData.get(), 0, driverLength, false);
    if (connected && step == Driver)
        SendProgressMsg(EventType::DriverTransferStarted);
}

void communication::SendFlashDriverByBuffer(const uint8_t* driver, int driverSize)
{
    startDriver(driver, driverSize);
}

void communication::SendFlashDriver(const wchar_t* path)
{
    juce::HeapBlock<uint8_t> data;
    int size = 0;
    if (path == nullptr || !readWholeFile(juce::String(path), data, size))
        return fail(EventType::DriverFileMissing);
    startDriver(data.get(), size);
}

void communication::CheckFlashID(int id)
{
    step = CheckId;
    startTimer(timings.stepMs);
    send(DxpFlashMessage::makeCheckId(id));
}

//==============================================================================
// Transfers

void communication::SendDataToDevice(const uint8_t* data, int byteAddress, int numBytes, bool write)
{
    if (loaderOutput == nullptr)
        return fail(EventType::NoOutputPort);

    done = 0;
    // Just the pointer is kept, so the buffer must stay in place until the last block has been
    // sent. Both callers pass memory the engine holds.
    source = data;
    total = numBytes;
    if (write)
        send(DxpFlashMessage::makeTransferStart(
            DxpFlashMessage::wordAddressOf((uint32_t)(byteAddress + done)), false));
    else
        send(DxpFlashMessage::makeDriverStart());

    // The first block follows the start message without waiting for an answer. From then on
    // handleAck sends the next block after each good acknowledgement.
    blockBytes = std::min(DxpFlashMessage::blockSize, total - done);
    sending = true;
    SendNextPackData();
}

void communication::SendNextPackData()
{
    const int size =
        DxpFlashMessage::writeDataMessage(source + done, blockBytes, sendBuffer, (int)sizeof(sendBuffer));
    if (size > 0)
        send(juce::MidiMessage(sendBuffer, size));
}

//==============================================================================
// Erase and write

void communication::StartWriteFlash(juce::String path, int bankNumber, int fileStart, int flashStart,
                                    int maxBytes)
{
    fileData.free();
    fileSize = 0;
    // The whole file is in memory before an erase is sent, so an unreadable file leaves the flash
    // as it was.
    if (!readWholeFile(path, fileData, fileSize))
        return fail(EventType::WriteFileMissing);

    step = Erase;
    startTimer(timings.stepMs);
    bank = bankNumber;
    flashOffset = AddrUseByte(flashStart);
    fileOffset = AddrUseByte(fileStart);
    maxLength = AddrUseByte(maxBytes);
    // Sector starts are relative to the bank, so flashOffset is what gets looked up in the table,
    // while flashAddress adds the bank for the transfer itself.
    flashAddress = flashOffset + bank * DxpFlashMessage::bankSize;
    prepareEraseSector();
}

void communication::prepareEraseSector()
{
    // A write must begin exactly at a sector start, because an erase clears whole sectors and
    // would take the data in front of the offset with it. With 65536-byte sectors, 65536 is
    // accepted and 65000 is not.
    auto first = std::find_if(sectors.begin(), sectors.end(),
                              [this](const SectorInfo& s) { return s.start == flashOffset; });
    if (first == sectors.end())
        return fail(EventType::OffsetNotAtSector);
    firstSector = (int)(first - sectors.begin());

    // Data past the end of the file does not exist: nothing to write.
    const int available = fileSize - fileOffset;
    if (fileOffset < 0 || available <= 0)
        return fail(EventType::NothingToErase);

    bool adjusted = false;
    // A length of zero or less asks for everything from the file offset to the end of the file.
    if (maxLength <= 0)
    {
        length = available;
        adjusted = true;
    }
    else if (maxLength > available)
    {
        length = available;
        SendProgressMsg(EventType::FileShorterThanLength);
        adjusted = true;
    }
    else
    {
        length = maxLength;
    }

    // The end moves up to the next sector start, and endSector is the first sector not erased.
    // With 65536-byte sectors, offset 0 and length 70000, the end becomes 131072 and two sectors
    // are erased.
    juce::int64 end = (juce::int64)flashOffset + length;
    auto endIt = std::find_if(sectors.begin() + firstSector, sectors.end(),
                              [end](const SectorInfo& s) { return s.start >= end; });
    if (endIt != sectors.end())
    {
        end = endIt->start;
        endSector = (int)(endIt - sectors.begin());
    }
    else
    {
        // The range ends in the last sector: it grows to that sector's end, never past it.
        const juce::int64 flashEnd = (juce::int64)sectors.back().start + sectors.back().size;
        if (end > flashEnd)
            SendProgressMsg(EventType::EndClippedToFlash);
        end = flashEnd;
        endSector = sectorCount;
    }

    // The length grows to fill the erased sectors, then is cut back to what the file holds.
    // Continuing the 70000 example, a file with 200000 bytes left writes 131072, while one with
    // just 70000 left writes 70000 and the rest of the second sector stays erased.
    if (length != end - flashOffset)
    {
        length = (int)(end - flashOffset);
        adjusted = true;
    }
    if (length > available)
    {
        length = available;
        adjusted = true;
    }
    if (adjusted)
        SendProgressMsg(EventType::LengthAdjusted, length);

    step = Erase;
    if (endSector == firstSector)
        return fail(EventType::NothingToErase);

    // Only the first erase is sent from here; ProcessAck sends the following ones as the loader
    // confirms them.
    currentSector = firstSector;
    SendProgressMsg(EventType::EraseStarted);
    EraseSector();
}

bool communication::EraseSector()
{
    if (currentSector == endSector)
    {
        SendProgressMsg(EventType::EraseFinished);
        return false;
    }

    // The first value counts the sectors already finished, so it starts at 0 and stays below the
    // total; the end is reported by EraseFinished.
    SendProgressMsg(EventType::EraseProgress, currentSector - firstSector, endSector - firstSector);
    // The loader takes word addresses, hence the halved bank size and sector start.
    send(DxpFlashMessage::makeErase(
        (uint32_t)(bank * (DxpFlashMessage::bankSize / 2) + sectors[(size_t)currentSector].start / 2)));
    ++currentSector;
    startTimer(timings.stepMs);
    return true;
}

//==============================================================================
// Read, compare and connection check

bool communication::PrepareReadFlash(juce::String path, int bankNumber, int flashStart, int numWords)
{
    // A file left open by an earlier read is closed before its handle is replaced. Opening with
    // "wb" empties an existing file, even if the read later fails.
    if (readFile != nullptr)
        std::fclose(readFile);
    readFile = zq_fopen(path.toWideCharPointer(), L"wb");
    if (readFile == nullptr)
    {
        fail(EventType::ReadFileMissing);
        return false;
    }

    step = Read;
    startTimer(timings.stepMs);
    bank = bankNumber;
    flashOffset = AddrUseByte(flashStart);
    maxLength = AddrUseByte(numWords);
    return true;
}

void communication::StartReadFlash()
{
    // Needs a successful PrepareReadFlash that has not timed out since, as a failure by time-out
    // closes the file and sets the step to Idle.
    if (readFile == nullptr || step != Read)
        return;

    // Without a sector table the flash end is 0, so total becomes 0 and the read fails below.
    // Otherwise a length of zero or less, or one past the end, is cut to the last sector's end.
    const int flashEnd = sectors.empty() ? 0 : sectors.back().start + sectors.back().size;
    const int toEnd = std::max(0, flashEnd - flashOffset);
    total = (maxLength <= 0 || maxLength > toEnd) ? toEnd : maxLength;
    done = 0;
    flashAddress = flashOffset + bank * DxpFlashMessage::bankSize;
    SendProgressMsg(EventType::ReadStarted);
    readRetries = 0;
    startTimer(timings.readMs);
    if (total == 0)
        return fail(EventType::ReadFailed);
    ReadDeviceBlock(flashAddress + done);
}

void communication::ReadDeviceBlock(int byteAddress)
{
    // Asking for a block drops the parts already collected, so a retry builds it again from its
    // first byte.
    received = 0;
    send(DxpFlashMessage::makeTransferStart(DxpFlashMessage::wordAddressOf((uint32_t)byteAddress), true));
}

void communication::retryReadBlock()
{
    // The count returns to zero after a good block, so the limit applies to a single block and not
    // to the whole read.
    if (readRetries >= 10)
        return fail(EventType::ReadFailed);

    SendProgressMsg(EventType::ReadRetry, ++readRetries);
    ReadDeviceBlock(flashAddress + done);
}

void communication::handleReadData(const DxpFlashMessage::LoaderReply& reply)
{
    if (step != Read)
        return;

    const int blockTarget = checksumMode ? DxpFlashMessage::checkedBlockSize : DxpFlashMessage::blockSize;
    if (!DxpFlashMessage::appendReadData(reply, block, blockTarget, received))
    {
        // More than a block: the part is corrupt, so ask for the block again.
        retryReadBlock();
        return;
    }

    // A full block is processed even if the part is marked as having more. For an unfinished block
    // the loader is asked to go on only after a part without that mark; otherwise the engine waits
    // for the next part.
    if (received >= blockTarget)
        BlockFinish();
    else if (!reply.more)
    {
        send(DxpFlashMessage::makeReadContinue());
    }
}

void communication::BlockFinish()
{
    // The check comes before the write and before done moves, so a corrupt block leaves the file
    // untouched and the same address is read again.
    if (checksumMode && !DxpFlashMessage::checksumMatches(block))
        return retryReadBlock();

    readRetries = 0;
    SendProgressMsg(EventType::ReadProgress, done, total);
    // The last block may reach past the wanted range. If blockSize were 256 and total 600, the
    // third block would start at 512 and only 88 of its bytes would be written.
    const int count = std::min(DxpFlashMessage::blockSize, total - done);
    const bool written = std::fwrite(block, 1, (size_t)count, readFile) == (size_t)count;
    if (!written)
        return fail(EventType::ReadFileMissing);

    if (done + DxpFlashMessage::blockSize >= total)
    {
        // Closing flushes the data, so the file is complete before the finish events are posted
        // and a comparison can open it.
        std::fclose(readFile);
        readFile = nullptr;
        step = Idle;
        stopTimer();
        SendProgressMsg(EventType::TransferFinished);
        SendProgressMsg(EventType::ReadFinished);
        SendProgressMsg(EventType::NextOperation);
        return;
    }
    done += DxpFlashMessage::blockSize;
    ReadDeviceBlock(flashAddress + done);
}

// Works on files alone and leaves the step and the ports untouched. The offset is in bytes of the
// first file and is not converted by word mode. NextOperation is posted only when the contents
// match.
void communication::CompareFile(juce::String path, int offset, juce::String secondPath)
{
    SendProgressMsg(EventType::CompareStarted);

    juce::HeapBlock<uint8_t> second, first;
    int secondSize = 0, firstSize = 0;
    if (!readWholeFile(secondPath, second, secondSize))
        return SendProgressMsg(EventType::ReadFileMissing);
    if (!readWholeFile(path, first, firstSize))
        return SendProgressMsg(EventType::CompareFileMissing);
    if (offset < 0 || offset > firstSize)
        return SendProgressMsg(EventType::CompareOffsetBeyondFile);

    // The shared part is compared first, so differing bytes are reported ahead of differing sizes.
    // With 100 bytes, offset 20 and a second file of 90, 80 bytes are compared; if they match, the
    // result is a size difference.
    const int firstRest = firstSize - offset;
    const int common = std::min(firstRest, secondSize);
    if (!std::equal(first.get() + offset, first.get() + offset + common, second.get()))
        return SendProgressMsg(EventType::CompareMismatch);
    if (firstRest != secondSize)
        return SendProgressMsg(EventType::CompareSizeDiffers);

    SendProgressMsg(EventType::CompareEqual);
    SendProgressMsg(EventType::NextOperation);
}

// Posts an event and sends nothing to the loader.
void communication::CheckConnect()
{
    SendProgressMsg(EventType::CheckConnection);
}
