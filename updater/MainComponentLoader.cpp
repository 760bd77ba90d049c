// The host side of the microcontroller's boot-loader protocol. Everything here
// runs on the message thread: the probe hands the loader's messages over.
#include "MainComponent.h"
#include "StcLoaderMessage.h"

namespace Stc = StcLoaderMessage;

juce::uint8 MainComponent::checksunfun(const juce::uint8* bytes, int count)
{
    return Stc::checksum(bytes, count);
}

void MainComponent::getdatafun(const juce::uint8* in, juce::uint8* out)
{
    const auto packed = Stc::pack(in);
    std::copy(packed.begin(), packed.end(), out);
}

bool MainComponent::sendToLoader(const std::vector<juce::uint8>& bytes)
{
    return probe != nullptr && probe->msgsentout(bytes.data(), (int)bytes.size());
}

void MainComponent::sendHello()
{
    sendToLoader(Stc::makeHello(loaderFamily));
}

void MainComponent::sendPacket(int number)
{
    const auto data = Stc::packetData(transferData, number);
    sendToLoader(Stc::makePacket(number, data.data(), loaderFamily));
}

void MainComponent::sendEnd()
{
    sendToLoader(Stc::makeEnd((std::uint32_t)transferData.getSize(), loaderFamily));
}

void MainComponent::handleIncomingMidiMessage_fun(const juce::MidiDeviceInfo&,
                                                  const juce::MidiMessage& message)
{
    if (!message.isSysEx())
        return;

    const int size = message.getRawDataSize();
    if (size > Stc::replyBufferSize)
    {
        juce::Logger::writeToLog("Loader message too long, dropped (" + juce::String(size) + " bytes)");
        return;
    }
    if (!Stc::isLoaderMessage(message, loaderFamily))
    {
        juce::Logger::writeToLog("Unknown MIDI MSG...");
        return;
    }

    juce::uint8 buffer[Stc::replyBufferSize] = {};
    std::memcpy(buffer, message.getRawData(), (size_t)size);
    // Bytes from the command byte up to, not including, the F7.
    MagMidiInSysDeal(buffer + Stc::commandOffset, size - 1 - Stc::commandOffset);
}

void MainComponent::usbisconnectornot(juce::uint8 connected)
{
    if (connected == loaderConnected)
        return;

    loaderConnected = connected;
    handshakeCountdown = 100;
    if (connected != 0)
    {
        sendHello();
        handshakeCountdown = 10;
    }
    else
    {
        updateButton->setEnabled(false);
        statusLabel->setText(juce::translate(juce::String("Please connect your\n") + kDeviceName),
                             juce::dontSendNotification);
    }
}

void MainComponent::MagMidiInSysDeal(const juce::uint8* command, int available)
{
    // available counts the command byte and what follows it before the F7;
    // a reply too short for what its command carries is ignored.
    auto has = [available](int offsetFromCommand) { return offsetFromCommand < available; };

    switch (command[0])
    {
    case Stc::hello:
    {
        if (ignoreLoaderHello != 0 || !has(3))
            return;

        handshakeCountdown = 0;
        loadButton->setEnabled(true);
        statusLabel->setText(juce::translate("Connection established."), juce::dontSendNotification);
        startTimer(progressWatchTimer, timings.progressWatchMs);
        loaderVersion[0] = command[2];
        loaderVersion[1] = command[3];
        infoLabel->setText(
            juce::String::formatted("vantor stc version %d.%d", loaderVersion[0], loaderVersion[1]),
            juce::dontSendNotification);
        sendToLoader(Stc::makeStart(loaderFamily));
        startCountdown = 20;
        startTimer(protocolTimer, timings.protocolTickMs);
        return;
    }

    case Stc::packet:
    {
        if (!has(2) || transferRunning == 0)
            return;

        stallTicks = 0;
        // Anything but an acceptance asks for the same packet again.
        const bool accepted = command[2] == 0;
        if (accepted)
            ++packetIndex;
        messageLabel->setText(accepted ? juce::String::formatted("Sent message number %d", packetIndex)
                                       : juce::String("message check error"),
                              juce::dontSendNotification);

        if (packetIndex == packetCount + 1)
        {
            sendEnd();
            packetIndex = 0;
            return;
        }

        sendPacket(packetIndex);
        if (packetIndex == packetCount)
            endCountdown = 50;
        progress = packetCount > 0 ? (double)packetIndex / packetCount : 1.0;
        return;
    }

    case Stc::end:
        handleChecksumReport(command, available);
        return;

    case Stc::busy:
        stallTicks = 0;
        return;

    case Stc::readRequest:
        sendToLoader(Stc::makeReadReply(loaderFamily));
        return;

    case Stc::readReply:
        handleReadBack(command, available);
        return;

    default:
        return;
    }
}

void MainComponent::handleChecksumReport(const juce::uint8* command, int available)
{
    if (available < 5 || transferRunning == 0)
        return;

    endCountdown = 0;
    transferRunning = 0;
    stallTicks = 0;

    const auto deviceSum = Stc::loaderChecksum(command[2], command[3], command[4]);
    const auto fileSum = Stc::fileChecksum(transferData.getData(), transferData.getSize());

    if (deviceSum != fileSum)
    {
        updateButton->setEnabled(true);
        statusLabel->setText(juce::translate("Upload failed, because of a checksum error\nPlease try again!"),
                             juce::dontSendNotification);
        stepshow(3);
    }
    else if (updateMode == 0 && !iapOnlyToggle->getToggleState())
    {
        statusLabel->setText(juce::translate("Step 1 finished\nBegin to update DXP"),
                             juce::dontSendNotification);
        startTimer(progressWatchTimer, timings.progressWatchMs);
        dxpStartCountdown = 3;
        stepshow(2);
    }
    else
    {
        statusLabel->setText(juce::translate("Upload finished!"), juce::dontSendNotification);
        loaderConnected = 0;
        stepshow(3);
        portReleaseCountdown = 10;
    }

    loadButton->setEnabled(true);
    progressBar->setVisible(false);
    messageLabel->setText(
        juce::String::formatted("device checksum: %x,firmware checksum: %x", deviceSum, fileSum),
        juce::dontSendNotification);
    juce::Logger::writeToLog(messageLabel->getText());
}

void MainComponent::handleReadBack(const juce::uint8* command, int available)
{
    if (available < 2 + 40)
        return;

    juce::uint8 block[Stc::packetDataSize];
    for (int group = 0; group < 8; ++group)
    {
        const auto four = Stc::unpack(command + 2 + group * 5);
        std::copy(four.begin(), four.end(), block + group * 4);
    }

    juce::MemoryBlock file;
    juce::File(currentFilePath).loadFileAsData(file);
    const auto offset = (juce::int64)readbackAddress - 0x2C00;

    if (offset == (juce::int64)file.getSize() - Stc::packetDataSize)
    {
        statusLabel->setText("OK", juce::dontSendNotification);
        return;
    }

    // Past the file's end there is nothing to compare with: that counts as a difference.
    for (int i = 0; i < Stc::packetDataSize; ++i)
    {
        const auto at = offset + i;
        if (at < 0 || at >= (juce::int64)file.getSize() ||
            static_cast<const juce::uint8*>(file.getData())[at] != block[i])
        {
            statusLabel->setText("err", juce::dontSendNotification);
            break;
        }
    }
    readbackAddress += Stc::packetDataSize;
    sendToLoader(Stc::makeReadRequest((std::uint32_t)readbackAddress, loaderFamily));
}

void MainComponent::sendFirstPacket()
{
    messageLabel->setText("message check error2", juce::dontSendNotification);

    const juce::File file(currentFilePath);
    if (currentFilePath.isEmpty() || !file.existsAsFile() || !file.loadFileAsData(transferData))
        return;

    packetIndex = 0;
    packetCount = Stc::packetCountOf((juce::int64)transferData.getSize());
    progressBar->setVisible(true);
    progress = 0.0;
    sendPacket(0);
    loadButton->setEnabled(true);
    transferRunning = 1;
    stallTicks = 0;
}

void MainComponent::resendAfterStall()
{
    ++stallResendCount;
    messageLabel->setText("No request from device!" + juce::String::formatted("num %d", stallResendCount),
                          juce::dontSendNotification);
    juce::Logger::writeToLog(messageLabel->getText());
    stallTicks = 0;
    packetIndex -= packetIndex % Stc::packetsPerBlock;
    sendPacket(packetIndex);
    progress = packetCount > 0 ? (double)packetIndex / packetCount : 0.0;
    ++resendCount;
}
