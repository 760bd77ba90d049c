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
    endSent = sendToLoader(Stc::makeEnd((std::uint32_t)transferData.getSize(), loaderFamily)) || endSent;
}

void MainComponent::handleIncomingMidiMessage_fun(const juce::MidiDeviceInfo&,
                                                  const juce::MidiMessage& message)
{
    if (!message.isSysEx())
        return;

    const auto reply = Stc::parseLoaderReply(message, loaderFamily);
    if (reply.kind == Stc::LoaderReply::Kind::tooLong)
    {
        juce::Logger::writeToLog("Loader message too long, dropped (" +
                                 juce::String(message.getRawDataSize()) + " bytes)");
        return;
    }
    if (reply.kind == Stc::LoaderReply::Kind::none)
    {
        juce::Logger::writeToLog("Unknown MIDI MSG...");
        return;
    }
    MagMidiInSysDeal(reply);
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

void MainComponent::MagMidiInSysDeal(const StcLoaderMessage::LoaderReply& reply)
{
    using Kind = Stc::LoaderReply::Kind;
    switch (reply.kind)
    {
    case Kind::hello:
    {
        // Once packets flow, a hello answer (a late one, or the loader's own
        // restart) must not announce a second transfer on top of this one or
        // after it: each update sends the image once.
        if (ignoreLoaderHello != 0 || transferBegun)
            return;

        handshakeCountdown = 0;
        loadButton->setEnabled(true);
        statusLabel->setText(juce::translate("Connection established."), juce::dontSendNotification);
        startTimer(progressWatchTimer, timings.progressWatchMs);
        loaderVersion[0] = reply.versionMajor;
        loaderVersion[1] = reply.versionMinor;
        infoLabel->setText(
            juce::String::formatted("vantor stc version %d.%d", loaderVersion[0], loaderVersion[1]),
            juce::dontSendNotification);
        // The probe's own answer arrives before the pair is connected: its start
        // goes nowhere, and packet 0 waits for a start that reached the loader.
        startSent = sendToLoader(Stc::makeStart(loaderFamily));
        startCountdown = 20;
        startTimer(protocolTimer, timings.protocolTickMs);
        return;
    }

    case Kind::packetAnswer:
    {
        if (transferRunning == 0)
            return;

        stallTicks = 0;
        // Anything but an acceptance asks for the same packet again.
        const bool accepted = reply.status == 0;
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

    case Kind::checksum:
        handleChecksumReport(reply);
        return;

    case Kind::busy:
        stallTicks = 0;
        return;

    case Kind::readRequest:
        sendToLoader(Stc::makeReadReply(loaderFamily));
        return;

    case Kind::readBack:
        handleReadBack(reply);
        return;

    case Kind::none:
    case Kind::tooLong:
    case Kind::incomplete:
    case Kind::other:
    default:
        return;
    }
}

void MainComponent::handleChecksumReport(const StcLoaderMessage::LoaderReply& reply)
{
    // Only the answer to the end message ends a transfer.
    if (transferRunning == 0 || !endSent)
        return;

    endCountdown = 0;
    transferRunning = 0;
    stallTicks = 0;

    const auto deviceSum = reply.checksum;
    const auto fileSum = Stc::fileChecksum(transferData.getData(), transferData.getSize());
    // A sum alone cannot tell the image sent once from other data that adds up the
    // same (the image twice over, say): the length the loader summed must match too.
    const bool wholeImage = transferData.getSize() == stcImageSize;
    if (!wholeImage)
        juce::Logger::writeToLog("Transfer announced " + juce::String((juce::int64)transferData.getSize()) +
                                 " bytes, the image holds " + juce::String((juce::int64)stcImageSize));

    if (deviceSum != fileSum || !wholeImage)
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

void MainComponent::handleReadBack(const StcLoaderMessage::LoaderReply& reply)
{
    const auto& block = reply.data;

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

    if (!startSent)
    {
        // The hello answer that armed this came before the pair was connected;
        // the answer on the connected pair arms it again.
        juce::Logger::writeToLog("No start message reached the loader yet: packet 0 waits");
        return;
    }

    // Exactly stc.bin, once: loading appends to what the block holds.
    transferData.reset();
    const juce::File file(currentFilePath);
    if (currentFilePath.isEmpty() || !file.existsAsFile() || !file.loadFileAsData(transferData) ||
        transferData.getSize() != stcImageSize)
    {
        transferData.reset();
        return;
    }

    packetIndex = 0;
    packetCount = Stc::packetCountOf((juce::int64)transferData.getSize());
    progressBar->setVisible(true);
    progress = 0.0;
    sendPacket(0);
    loadButton->setEnabled(true);
    transferRunning = 1;
    transferBegun = true;
    endSent = false;
    stallTicks = 0;
}

void MainComponent::resetLoaderProtocol()
{
    transferRunning = 0;
    startCountdown = endCountdown = handshakeCountdown = 0;
    stallTicks = 0;
    packetIndex = packetCount = 0;
    startSent = endSent = transferBegun = false;
    loaderConnected = 0;
    transferData.reset();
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
