/*
 * Applies messages from the interface to the model, gathers in a Refresh what has to be shown
 * again, and returns an Action where the caller has to do the work. SentEchoes records outgoing
 * read-back messages, and apply asks it first, so that an echo of an older value does not
 * overwrite a newer one. For this, a message must be recorded through sent before its echo reaches
 * apply. takeQueue empties a message queue under its lock.
 */
#include "DeviceMessages.h"

#include <algorithm>

namespace DeviceMessages
{
// Merging only adds requests, so the refreshes of several messages can be gathered into one
// without losing any.
Refresh& Refresh::operator|=(const Refresh& other)
{
    controls = controls || other.controls;
    outputs = outputs || other.outputs;
    meters |= other.meters;
    return *this;
}

namespace
{
// Both sent and apply ask this, so the commands recorded are the same ones looked up as echoes.
bool isReadBack(std::uint8_t command)
{
    return MixerSysExCommand::isCrosspoint(command) || command == MixerSysExCommand::outputLevel ||
           command == MixerSysExCommand::routingAndPhase;
}
} // namespace

bool SentEchoes::Sent::is(const juce::MidiMessage& message) const
{
    // The sizes are compared first, which keeps std::equal from reading past the end of a shorter
    // message.
    return size == message.getRawDataSize() &&
           std::equal(bytes.begin(), bytes.begin() + size, message.getRawData());
}

// Equal messages land in the same slot, but different ones may share it, so a count above zero
// only means that a search is worthwhile.
size_t SentEchoes::slotOf(const std::uint8_t* bytes, int size)
{
    // FNV-1a over the message's bytes.
    std::uint32_t hash = 2166136261u;
    for (int i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash % slots;
}

void SentEchoes::sent(const juce::MidiMessage& message, juce::uint32 nowMs)
{
    const auto command = MixerSysEx::commandOf(message);
    // The length check keeps the copy into the entry within maxBytes; a longer message is not
    // recorded, and its echo is applied like any other report.
    if (!command || !isReadBack(*command) || message.getRawDataSize() > maxBytes)
        return;

    forgetExpired(nowMs);
    // When full, the oldest entry gives way, and its echo, should it still come, is then treated
    // as a fresh report.
    if (pending.size() >= capacity)
    {
        forget(pending.front());
        pending.pop_front();
    }

    Sent sent;
    sent.size = message.getRawDataSize();
    std::copy(message.getRawData(), message.getRawData() + sent.size, sent.bytes.begin());
    sent.timeMs = nowMs;
    pending.push_back(sent);
    // The counts must match the entries in pending, so each removal calls forget before the entry
    // goes.
    ++pendingInSlot[slotOf(sent.bytes.data(), sent.size)];
}

bool SentEchoes::takeEcho(const juce::MidiMessage& message, juce::uint32 nowMs)
{
    forgetExpired(nowMs);

    // A count of zero proves that no equal message is pending and spares the search.
    if (pendingInSlot[slotOf(message.getRawData(), message.getRawDataSize())] == 0)
        return false;

    // The interface echoes in the order it was sent to, so an echo is mostly the oldest.
    const auto echoed =
        std::find_if(pending.begin(), pending.end(), [&](const Sent& sent) { return sent.is(message); });
    if (echoed == pending.end())
        return false;

    // One echo takes one entry: a message sent twice waits for two echoes. The count is lowered
    // first, because forget reads the bytes that erase destroys.
    forget(*echoed);
    pending.erase(echoed);
    return true;
}

void SentEchoes::forget(const Sent& sent)
{
    --pendingInSlot[slotOf(sent.bytes.data(), sent.size)];
}

// Entries are appended in order of sending, so the loop can stop at the first one still fresh.
// Sent at 4294967290 and checked at 10, an entry is 16 ms old. Callers must pass times that do not
// run backwards.
void SentEchoes::forgetExpired(juce::uint32 nowMs)
{
    // Unsigned differences stay right across the counter's wrap.
    while (!pending.empty() && nowMs - pending.front().timeMs > expiryMs)
    {
        forget(pending.front());
        pending.pop_front();
    }
}

namespace
{
void applyCrosspoint(const juce::MidiMessage& message, Model& model, Refresh& refresh)
{
    // While device levels are ignored, the report changes nothing and asks for no refresh.
    if (model.ignoreDeviceLevels)
        return;

    if (const auto crosspoint = MixerSysEx::decodeCrosspoint(message))
    {
        model.sourceVolume[crosspoint->source][crosspoint->destination] =
            MixerSysEx::levelToDecibels(crosspoint->level);
        refresh.controls = true;
    }
}

void applyOutputLevel(const juce::MidiMessage& message, Model& model, Refresh& refresh)
{
    const auto output = MixerSysEx::decodeOutputLevel(message);
    if (!output)
        return;

    model.outputVolume[output->output] = MixerSysEx::levelToDecibels(output->level);

    // A solo or mute-all decides the outputs' mutes; the report's flag then
    // reflects them, not the user's own mute.
    if (!LevelSenders::anySolo(model.outputSolo) && !model.muteAllOn)
        model.outputMute[output->output] = output->muted;

    refresh.outputs = true;
}
} // namespace

namespace
{
/** Between F0 and the last byte a system-exclusive message carries 7-bit data only. */
bool hasOnlyDataBytes(const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();
    // The first and last bytes are skipped: in F0 10 85 F7 only 10 and 85 are tested, and 85
    // rejects the message.
    for (int i = 1; i < size - 1; ++i)
        if (data[i] >= 0x80)
            return false;
    return true;
}
} // namespace

Action apply(const juce::MidiMessage& message, Model& model, Refresh& refresh)
{
    const auto command = MixerSysEx::commandOf(message);
    if (!command || MixerSysEx::isPing(message) || !hasOnlyDataBytes(message))
        return {};

    // takeEcho removes the entry it finds, so it comes last in the condition. If level A and then
    // B were sent, the echo of A arrives while the model holds B, and applying it would set the
    // level back.
    if (model.echoes != nullptr && isReadBack(*command) && model.echoes->takeEcho(message, model.nowMs))
    {
        // The model holds what was sent, or something newer: only the refresh
        // a report asks for runs, showing the model as it is.
        if (*command == MixerSysExCommand::outputLevel)
            refresh.outputs = true;
        else if (!model.ignoreDeviceLevels)
            refresh.controls = true;
        return {};
    }

    if (MixerSysExCommand::isCrosspoint(*command))
    {
        applyCrosspoint(message, model, refresh);
        return {};
    }

    // The report's contents are not read here; it only asks for the controls to be shown again.
    if (*command >= MixerSysExCommand::statusReportFirst && *command <= MixerSysExCommand::statusReportLast)
    {
        refresh.controls = true;
        return {};
    }

    // A message that fails to decode leaves the model as it was and ends in the empty Action
    // below.
    switch (*command)
    {
    case MixerSysExCommand::inputType1:
    case MixerSysExCommand::inputType2:
        if (const auto type = MixerSysEx::decodeInputType(message))
            return {Action::inputType, type->input, type->bits};
        break;

    case MixerSysExCommand::midiStatus:
        if (const auto status = MixerSysEx::decodeMidiStatus(message))
        {
            model.mixer.midiModeBits = status->ledColourBits;
            // Activity bits add up over messages, while the mode bits above are replaced: flags 1
            // followed by 2 give 3.
            model.mixer.midiFlags = (std::uint8_t)(model.mixer.midiFlags | status->activityBits);
            refresh.controls = true;
        }
        break;

    case MixerSysExCommand::routingAndPhase:
        // The bits are handed to the caller and not written to the model here.
        if (const auto bits = MixerSysEx::decodeSingleByte(message, MixerSysExCommand::routingAndPhase))
            return {Action::routing, 0, *bits};
        break;

    case MixerSysExCommand::statusReport64:
    case MixerSysExCommand::loopbackSource:
        refresh.controls = true;
        break;

    case MixerSysExCommand::outputLevel:
        applyOutputLevel(message, model, refresh);
        break;

    case MixerSysExCommand::encoderTarget:
        if (const auto target = MixerSysEx::decodeEncoderTarget(message))
            model.encoderTarget = *target;
        break;

    case MixerSysExCommand::meterLevel:
        if (const auto meter = MixerSysEx::decodeMeter(message))
        {
            model.meterLevels[meter->index] = meter->level;
            // Only this meter's bit is set, so the caller can tell which levels have changed.
            refresh.meters.set((size_t)meter->index);
        }
        break;

    case MixerSysExCommand::serialNumber:
        if (const auto serial = MixerSysEx::decodeSerialNumberReply(message))
            model.mixer.serialNumber = *serial;
        break;

    case MixerSysExCommand::stcFirmwareVersion:
    case MixerSysExCommand::dxpFirmwareVersion:
        if (const auto reply = FirmwareVersionQuery::decodeReply(message))
            (reply->target == FirmwareVersionQuery::stc ? model.mixer.stcFirmwareVersion
                                                        : model.mixer.dxpFirmwareVersion) =
                reply->packedWord();
        break;

    case MixerSysExCommand::mixEncoder:
        if (const auto position = MixerSysEx::decodeMixEncoder(message))
            return {Action::mixEncoder, 0, *position};
        break;

    default:
        break;
    }

    return {};
}

juce::Array<juce::MidiMessage> takeQueue(juce::CriticalSection& lock, juce::Array<juce::MidiMessage>& queue)
{
    juce::Array<juce::MidiMessage> taken;
    {
        const juce::ScopedLock sl(lock);
        // Swapping with an empty array leaves the queue empty and keeps the lock only briefly; the
        // caller works through the messages in their order without holding it.
        taken.swapWith(queue);
    }
    return taken;
}
} // namespace DeviceMessages
