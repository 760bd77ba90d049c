// The updater's pure pieces: the boot-loader codec, the port guard, the image
// split, the log file's place, the panel relaunch check and the launch layer.
#include "DeviceLibFixture.h"
#include "FirmwareImageLayout.h"
#include "FirmwareSplit.h"
#include "MessageLoop.h"
#include "ProgramLaunch.h"
#include "QVXBIN.h"
#include "StcLoaderMessage.h"
#include "UpdaterLog.h"
#include "VantorPortGuard.h"
#include "launch/ProgramLauncher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Stc = StcLoaderMessage;
using Bytes = Stc::Bytes;

namespace
{
/** Captures the log while it lives. */
struct LogLines : vantor::test::LogCapture
{
    // JUCE keeps one logger for the whole process as a plain pointer. The object therefore
    // installs itself on construction and must clear the pointer before it dies; the destructor
    // sets null and does not bring back an earlier logger.
    LogLines() { juce::Logger::setCurrentLogger(this); }
    ~LogLines() override { juce::Logger::setCurrentLogger(nullptr); }
};

// Builds a port list in the given order. The order matters, since the guard's answers are matched
// to the ports by index.
juce::Array<juce::MidiDeviceInfo> ports(std::initializer_list<std::pair<const char*, const char*>> list)
{
    juce::Array<juce::MidiDeviceInfo> result;
    for (auto& [name, identifier] : list)
        result.add({name, identifier});
    return result;
}

// MemoryBlock copies the bytes, so a test may change its image without touching the embedded one.
juce::MemoryBlock embeddedImage()
{
    return {QVXBIN::Vantor_k6_STC_v200_DXP_v20E_Combined_bin,
            (size_t)QVXBIN::Vantor_k6_STC_v200_DXP_v20E_Combined_binSize};
}
} // namespace

TEST(StcLoaderMessage, HostMessagesHaveTheirWireForm)
{
    // The byte before F7 is the sum of all bytes before it, F0 included, cut to seven bits. For
    // the hello, F0 + 20 + 54 + 35 + 01 is 0x19A, which leaves 0x1A.
    EXPECT_EQ(Stc::makeHello(), (Bytes{0xF0, 0x00, 0x20, 0x54, 0x35, 0x01, 0x00, 0x1A, 0xF7}));
    EXPECT_EQ(Stc::makeStart(), (Bytes{0xF0, 0x00, 0x20, 0x54, 0x35, 0x3F, 0x01, 0x01, 0x5A, 0xF7}));
    // The length travels as four bytes, lowest first, packed into five. 56320 is 0xDC00, so the
    // bytes are 00 DC 00 00. DC has its top bit set, which moves into bit 1 of the leading byte
    // (0x02) and leaves 5C behind.
    EXPECT_EQ(Stc::makeEnd(56320),
              (Bytes{0xF0, 0x00, 0x20, 0x54, 0x35, 0x05, 0x05, 0x02, 0x00, 0x5C, 0x00, 0x00, 0x01, 0xF7}));
    EXPECT_EQ(Stc::makeReadReply(), (Bytes{0xF0, 0x00, 0x20, 0x54, 0x35, 0x06, 0x01, 0x20, 0x40, 0xF7}));
    // 0x2C20 becomes 20 2C 00 00. None of these has its top bit set, so the leading byte of the
    // group is 0.
    EXPECT_EQ(Stc::makeReadRequest(0x2C20),
              (Bytes{0xF0, 0x00, 0x20, 0x54, 0x35, 0x07, 0x05, 0x00, 0x20, 0x2C, 0x00, 0x00, 0x71, 0xF7}));
}

TEST(StcLoaderMessage, PacketsCarryNumberAndPackedData)
{
    std::array<std::uint8_t, 32> data{};
    // The values run from 0x70 to 0xCD and pass 0x80 at index 6, so groups with and without top
    // bits are both packed.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (std::uint8_t)(0x70 + i * 3); // crosses 0x80

    const auto packet = Stc::makePacket(1760, data.data());
    // Nine bytes of header, eight groups of five for the 32 data bytes, the checksum and F7 make 9
    // + 40 + 2 = 51.
    ASSERT_EQ(packet.size(), 51u);
    // The packet number is split into seven-bit halves, low half first: 1760 = 13 * 128 + 96,
    // hence 0x60 and then 0x0D. The next byte, 0x20, is the data length of 32.
    EXPECT_EQ(packet[6], 0x60);
    EXPECT_EQ(packet[7], 0x0D);
    EXPECT_EQ(packet[8], 0x20);
    EXPECT_EQ(packet[49], Stc::checksum(packet.data(), 49));
    for (int group = 0; group < 8; ++group)
    {
        // Each group starts five bytes after the previous one, behind the nine header bytes, and
        // unpacks to four bytes of the data.
        const auto four = Stc::unpack(packet.data() + 9 + group * 5);
        EXPECT_TRUE(std::equal(four.begin(), four.end(), data.begin() + group * 4)) << "group " << group;
    }

    const std::uint8_t in[] = {0x12, 0x80, 0xFF, 0x7F};
    // The first byte gathers the top bits, bit 0 for the first data byte. Here 0x80 and 0xFF, at
    // positions 1 and 2, give 0x02 + 0x04 = 0x06, and the four data bytes follow without their top
    // bits.
    EXPECT_EQ(Stc::pack(in), (std::array<std::uint8_t, 5>{0x06, 0x12, 0x00, 0x7F, 0x7F}));
}

TEST(StcLoaderMessage, PacketDataAndCountsFollowTheFileLength)
{
    EXPECT_EQ(Stc::packetCountOf(56320), 1760);
    // The count rounds down: 56320 / 32 is exactly 1760, while 31 bytes do not fill one packet.
    EXPECT_EQ(Stc::packetCountOf(31), 0);

    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    const juce::MemoryBlock file(bytes, sizeof(bytes));
    const auto first = Stc::packetData(file, 0);
    // Five bytes fill only the start of packet 0. The rest must be zeros, and a packet that lies
    // wholly past the end is all zeros rather than a read beyond the file.
    EXPECT_EQ(first[4], 5);
    EXPECT_TRUE(std::all_of(first.begin() + 5, first.end(), [](auto b) { return b == 0; }));
    const auto past = Stc::packetData(file, 1);
    EXPECT_TRUE(std::all_of(past.begin(), past.end(), [](auto b) { return b == 0; }));
}

TEST(StcLoaderMessage, ChecksumsOfLoaderAndFile)
{
    // The first argument carries the two top bits: bit 0 becomes bit 7 of the result and bit 1
    // becomes bit 15. The second argument is the low byte's other seven bits and the third the
    // high byte's. So 03 7F 7F gives 0xFFFF, and 02 00 00 gives 0x8000.
    EXPECT_EQ(Stc::loaderChecksum(0x03, 0x7F, 0x7F), 0xFFFF);
    EXPECT_EQ(Stc::loaderChecksum(0x00, 0x12, 0x01), 0x0112);
    EXPECT_EQ(Stc::loaderChecksum(0x02, 0x00, 0x00), 0x8000);

    // 300 * 255 is 76500, which is more than 16 bits hold, so the sum has to wrap to 10964.
    std::vector<std::uint8_t> file(300, 0xFF);
    EXPECT_EQ(Stc::fileChecksum(file.data(), file.size()), (300 * 255) & 0xFFFF);
}

TEST(StcLoaderMessage, RepliesAreReadOnlyAsFarAsTheyReach)
{
    using Kind = Stc::LoaderReply::Kind;
    struct Case
    {
        const char* name;
        Bytes bytes;
        Kind kind;
    };
    // The checks after the loop refer to entries 0 (hello answer) and 4 (checksum) by index, so
    // new cases belong at the end. The entry without a version has exactly the bytes of the host's
    // own hello, so an echo of it parses as incomplete and not as an answer.
    const Case cases[] = {
        {"hello answer", {0xF0, 0x00, 0x20, 0x54, 0x35, 0x01, 0x00, 0x02, 0x05, 0x1F, 0xF7}, Kind::hello},
        {"hello without its version",
         {0xF0, 0x00, 0x20, 0x54, 0x35, 0x01, 0x00, 0x1A, 0xF7},
         Kind::incomplete},
        {"packet accepted", {0xF0, 0x00, 0x20, 0x54, 0x35, 0x04, 0x00, 0x00, 0x0D, 0xF7}, Kind::packetAnswer},
        {"packet answer without status", {0xF0, 0x00, 0x20, 0x54, 0x35, 0x04, 0x00, 0xF7}, Kind::incomplete},
        {"checksum",
         {0xF0, 0x00, 0x20, 0x54, 0x35, 0x05, 0x00, 0x03, 0x7F, 0x7F, 0x00, 0xF7},
         Kind::checksum},
        {"checksum cut short",
         {0xF0, 0x00, 0x20, 0x54, 0x35, 0x05, 0x00, 0x03, 0x7F, 0xF7},
         Kind::incomplete},
        {"busy", {0xF0, 0x00, 0x20, 0x54, 0x35, 0x0A, 0xF7}, Kind::busy},
        {"read request", {0xF0, 0x00, 0x20, 0x54, 0x35, 0x07, 0xF7}, Kind::readRequest},
        {"read-back data cut short",
         {0xF0, 0x00, 0x20, 0x54, 0x35, 0x06, 0x00, 0x01, 0x02, 0xF7},
         Kind::incomplete},
        {"script acknowledgement", {0xF0, 0x00, 0x20, 0x54, 0x35, 0x3C, 0x00, 0xF7}, Kind::other},
        {"other family", {0xF0, 0x00, 0x20, 0x54, 0x34, 0x01, 0x00, 0x02, 0x05, 0x1F, 0xF7}, Kind::none},
        {"no closing F7", {0xF0, 0x00, 0x20, 0x54, 0x35, 0x01, 0x00, 0x02, 0x05, 0x1F}, Kind::none},
        {"header only", {0xF0, 0x00, 0x20, 0x54, 0x35, 0xF7}, Kind::none},
        {"empty", {}, Kind::none},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The length passed is the array's own, so a parser that relied on a fixed reply size
        // would read past the short entries.
        EXPECT_EQ(Stc::parseLoaderReply(c.bytes.data(), (int)c.bytes.size()).kind, c.kind);
    }

    const auto hello = Stc::parseLoaderReply(cases[0].bytes.data(), (int)cases[0].bytes.size());
    EXPECT_EQ(hello.versionMajor, 2);
    EXPECT_EQ(hello.versionMinor, 5);
    // The payload 03 7F 7F decodes to 0xFFFF, by the same rule as loaderChecksum.
    EXPECT_EQ(Stc::parseLoaderReply(cases[4].bytes.data(), (int)cases[4].bytes.size()).checksum, 0xFFFF);

    // Read-back data: 32 bytes in eight packed groups.
    std::array<std::uint8_t, 32> data{};
    // Runs from 0xF0 down to 0x55 and so covers bytes on both sides of 0x80.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (std::uint8_t)(0xF0 - i * 5);
    Bytes readBack{0xF0, 0x00, 0x20, 0x54, 0x35, 0x06, 0x00};
    for (int group = 0; group < 8; ++group)
    {
        const auto packed = Stc::pack(data.data() + group * 4);
        readBack.insert(readBack.end(), packed.begin(), packed.end());
    }
    // One byte, here 0, stands between the last group and F7, where the host's messages have their
    // checksum.
    readBack.insert(readBack.end(), {0x00, 0xF7});
    const auto reply = Stc::parseLoaderReply(readBack.data(), (int)readBack.size());
    EXPECT_EQ(reply.kind, Kind::readBack);
    EXPECT_EQ(reply.data, data);

    // Longer than the host's reply buffer: refused whatever it holds.
    Bytes tooLong(Stc::replyBufferSize + 1, 0x00);
    // The start is a hello answer without its F7, and the F7 then goes at the very end. Both ends
    // look like a proper message, which leaves the length as the reason for refusing it.
    std::copy(cases[0].bytes.begin(), cases[0].bytes.end() - 1, tooLong.begin());
    tooLong.back() = 0xF7;
    EXPECT_EQ(Stc::parseLoaderReply(tooLong.data(), (int)tooLong.size()).kind, Kind::tooLong);
}

TEST(VantorPortGuard, AllowsModelPortsElseBootModePorts)
{
    // One entry of expected belongs to each port, at the same index.
    struct Case
    {
        const char* what;
        juce::Array<juce::MidiDeviceInfo> ports;
        juce::Array<bool> expected;
    };
    // Boot-mode ports count only when no port matches a model. DXPHK is therefore allowed beside
    // "Other synth" but refused beside a Vantor k6 port. Either the name or the identifier can
    // make a port match, whatever the case of its letters.
    const Case cases[] = {
        {"empty", {}, {}},
        {"model beats boot mode", ports({{"Vantor k6 DAW Control", "a"}, {"DXPHK", "b"}}), {true, false}},
        {"boot mode when no model port", ports({{"DXPHK 1", "a"}, {"Other synth", "b"}}), {true, false}},
        {"boot mode by identifier", ports({{"x", "usb-VID_25FC&PID_0200-1"}, {"y", "c"}}), {true, false}},
        {"nothing matches", ports({{"Synth", "a"}, {"Piano", "b"}}), {false, false}},
        {"case ignored",
         ports({{"VANTOR K6 MIDI", "a"}, {"x", "USB-VID_2573&PID_0027"}, {"DXPHK", "c"}}),
         {true, true, false}},
    };
    for (auto& c : cases)
        EXPECT_EQ(VantorPortGuard::allowedPorts(c.ports), c.expected) << c.what;
}

TEST(VantorPortGuard, LogsOneLinePerPort)
{
    LogLines log;
    const auto list = ports({{"Vantor k6 MIDI", "id1"}, {"Synth", "id2"}});
    // Only one flag is given for two ports. The second port has no flag and must be logged as
    // skipped; the empty list in the next call logs nothing.
    VantorPortGuard::logSelection("STC out", list, {true});
    VantorPortGuard::logSelection("STC in", {}, {});
    EXPECT_EQ(log.get(), juce::StringArray({"PortGuard STC out [0] OK    Vantor k6 MIDI [id1]",
                                            "PortGuard STC out [1] skip  Synth [id2]"}));
}

// Gives each test a fresh image to split and a temporary path to split it into. The order of the
// members matters: folder is initialised from temp, so temp must be declared before it. The path
// is only a name at first, and nothing exists there until a test or the split creates it, which
// BadImagesWriteNothing relies on.
class FirmwareSplitTest : public ::testing::Test
{
protected:
    juce::TemporaryFile temp;
    juce::File folder = temp.getFile();
    juce::MemoryBlock image = embeddedImage();
};

TEST_F(FirmwareSplitTest, EmbeddedImageSplitsIntoItsTwoParts)
{
    // A longer stale file must be replaced, not appended to.
    folder.createDirectory();
    // 70000 characters are more than the STC part needs, so leftovers of the old file would show
    // up in the size check below.
    folder.getChildFile("stc.bin").replaceWithText(juce::String::repeatedString("x", 70000));

    const auto result = FirmwareSplit::split(image.getData(), image.getSize(), folder);
    ASSERT_EQ(result.outcome, FirmwareSplit::Result::ok);
    EXPECT_EQ(result.modelDigit, '6');

    juce::MemoryBlock stc, dxp;
    ASSERT_TRUE(result.stcFile.loadFileAsData(stc));
    ASSERT_TRUE(result.dxpFile.loadFileAsData(dxp));
    EXPECT_EQ(stc.getSize(), (size_t)vantor::firmware::stcPartSize);
    EXPECT_EQ(dxp.getSize(), (size_t)vantor::firmware::dxpPartSize);
    EXPECT_TRUE(stc.matches(image.getData(), stc.getSize()));
    // The DXP part begins at the very byte where the STC part ends.
    EXPECT_TRUE(dxp.matches(image.begin() + stc.getSize(), dxp.getSize()));
    // These two letters are the marker that the split looks for at offset 0x7FF8 of the DXP part;
    // BadImagesWriteNothing breaks the first of them.
    EXPECT_EQ(dxp[0x7FF8], 'B');
    EXPECT_EQ(dxp[0x7FF9], 'D');
    EXPECT_EQ(folder.getFileName(), temp.getFile().getFileName());
}

TEST_F(FirmwareSplitTest, BadImagesWriteNothing)
{
    auto noMarker = image;
    // The offset counts from the start of the DXP part, so the STC part's size is added to reach
    // it in the combined image.
    noMarker[(size_t)vantor::firmware::stcPartSize + 0x7FF8] = 'X';
    EXPECT_EQ(FirmwareSplit::split(noMarker.getData(), noMarker.getSize(), folder).outcome,
              FirmwareSplit::Result::dxpMarkerMissing);

    // With the marker at 0x7FF8 from the very start, the data looks like a DXP image on its own,
    // so it must be refused although its size and its second marker are still right.
    auto startsLikeDxp = image;
    startsLikeDxp[0x7FF8] = 'B';
    startsLikeDxp[0x7FF9] = 'D';
    EXPECT_EQ(FirmwareSplit::split(startsLikeDxp.getData(), startsLikeDxp.getSize(), folder).outcome,
              FirmwareSplit::Result::notCombined);

    // Passes the real DXP part by itself, without an STC part in front.
    EXPECT_EQ(FirmwareSplit::split(image.begin() + vantor::firmware::stcPartSize, 0x20000, folder).outcome,
              FirmwareSplit::Result::notCombined);
    // The split must reject an image before it creates the folder, not clean up after itself.
    EXPECT_FALSE(folder.exists());
}

TEST_F(FirmwareSplitTest, UnwritableFolderFailsTheSplit)
{
    // A folder below a plain file cannot be made, whoever runs this.
    temp.getFile().replaceWithText("not a folder");
    const auto result = FirmwareSplit::split(image.getData(), image.getSize(), folder.getChildFile("sub"));
    EXPECT_EQ(result.outcome, FirmwareSplit::Result::writeFailed);
}

TEST(FirmwareSplit, ModelDigitSearchStaysInsideTheImage)
{
    // The name is stored with a zero after each character, as two-byte text. It takes 8 * 2 = 16
    // bytes, so the digit would stand at index 16, just past the end: the search must return 0
    // there without reading on.
    const char text[] = {'V', 0, 'a', 0, 'n', 0, 't', 0, 'o', 0, 'r', 0, ' ', 0, 'k', 0};
    std::vector<std::uint8_t> bytes(text, text + sizeof(text));
    EXPECT_EQ(FirmwareSplit::findDigitAfter(bytes.data(), bytes.size(), "Vantor k"), 0);
    // Now index 16 exists and is the last byte, and the digit is found even though no zero follows
    // it.
    bytes.push_back('6');
    EXPECT_EQ(FirmwareSplit::findDigitAfter(bytes.data(), bytes.size(), "Vantor k"), '6');
    // Three bytes are fewer than the name itself needs.
    EXPECT_EQ(FirmwareSplit::findDigitAfter(bytes.data(), 3, "Vantor k"), 0);
}

TEST(UpdaterLog, GoesBesideTheTemporaryFolderOnlyWhereThatIsWritableAndNotTheRoot)
{
    juce::TemporaryFile parent;
    ASSERT_TRUE(parent.getFile().createDirectory());
    const auto appData = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("appdata");

    // What counts is the parent of the given temporary folder. The folder "tmp" itself does not
    // exist here and need not.
    EXPECT_EQ(UpdaterLog::chooseLogFile(parent.getFile().getChildFile("tmp"), appData),
              parent.getFile().getChildFile("VantorUpdate.log"));
    // The parent "missing" does not exist, so the log goes to the application data folder.
    EXPECT_EQ(UpdaterLog::chooseLogFile(parent.getFile().getChildFile("missing/tmp"), appData),
              appData.getChildFile("VantorUpdate.log"));
    // Never the filesystem root, whoever could write there.
    EXPECT_EQ(UpdaterLog::chooseLogFile(juce::File("/tmp"), appData),
              appData.getChildFile("VantorUpdate.log"));
}

TEST(PanelRelaunch, PanelPathFromTheCommandLine)
{
    struct Case
    {
        juce::StringArray parameters;
        juce::String expected;
    };
    // Spaces and quotes around the path are dropped, the option is found in any case of letters,
    // and the first match wins. A relative path counts as none.
    const Case cases[] = {
        {{"/panel= \"/opt/Vantor k6/Vantor k6 Control\" "}, "/opt/Vantor k6/Vantor k6 Control"},
        {{"-x", "/PANEL=/a/b", "/panel=/c/d"}, "/a/b"},
        {{"/panel=relative/path"}, ""},
        {{}, ""},
    };
    // A default File has an empty full path, which is how "no panel" appears here.
    for (auto& c : cases)
        EXPECT_EQ(PanelRelaunch::fromCommandLine(c.parameters).getFullPathName(), c.expected)
            << c.parameters.joinIntoString(" ");
}

TEST(PanelRelaunch, OnlyTheControlPanelsExecutableCounts)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());
    // Both files have the same content and get the same permission, so only the name can tell them
    // apart.
    const auto panel = folder.getFile().getChildFile("Vantor k6 Control");
    const auto other = folder.getFile().getChildFile("evil");
    ASSERT_TRUE(panel.replaceWithText("#!/bin/sh\n") && other.replaceWithText("#!/bin/sh\n"));

    EXPECT_FALSE(PanelRelaunch::isControlPanelProgram(panel)); // not executable yet
    ASSERT_TRUE(panel.setExecutePermission(true) && other.setExecutePermission(true));
    EXPECT_TRUE(PanelRelaunch::isControlPanelProgram(panel));
    EXPECT_FALSE(PanelRelaunch::isControlPanelProgram(other));
    EXPECT_FALSE(PanelRelaunch::isControlPanelProgram(juce::File()));

    // The folder has the right name, and folders normally carry the execute permission too. It is
    // refused because it is no file.
    const auto folderNamedLikeIt = folder.getFile().getChildFile("sub/Vantor k6 Control");
    ASSERT_TRUE(folderNamedLikeIt.createDirectory());
    EXPECT_FALSE(PanelRelaunch::isControlPanelProgram(folderNamedLikeIt));
}

TEST(ProgramLaunch, StartsPlainExecutablesAndLogsFailures)
{
    LogLines log;
    vantor::launch::ScopedLaunchRecorder recorder;
    juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());
    const auto program = folder.getFile().getChildFile("prog");
    ASSERT_TRUE(program.replaceWithText("#!/bin/sh\n"));

    // Three outcomes are told apart: an existing file is launched with its arguments, a missing
    // one is passed over without a log line, and a folder is not launched but logged, its path and
    // arguments joined by commas.
    launchExternalExe(program, {"/shutdown"});
    launchExternalExe(folder.getFile().getChildFile("missing"), {});
    launchExternalExe(folder.getFile(), {"a"});

    const auto launches = recorder.getLaunches();
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].executable, program);
    EXPECT_EQ(launches[0].arguments, juce::StringArray("/shutdown"));
    // Comparing the whole log also shows that the missing file left no line.
    EXPECT_EQ(log.get(),
              juce::StringArray("could not start panel..!" + folder.getFile().getFullPathName() + ",a"));
}

TEST(ProgramLaunch, RealStartIsDetachedWithItsStreamsNotCaptured)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());
    const auto script = folder.getFile().getChildFile("child.sh");
    const auto out = folder.getFile().getChildFile("out.txt");
    // The child reports its argument, the target of its standard output and its session id. It
    // writes to a .part file and renames it at the end, so the wait below cannot see the file half
    // written. The last argument asks for plain line feeds, because with a carriage return the
    // kernel would look for an interpreter named "/bin/sh\r".
    ASSERT_TRUE(script.replaceWithText(
        "#!/bin/sh\necho \"$1 $(readlink /proc/$$/fd/1) $(ps -o sid= -p $$ | tr -d ' ')\" > \"" +
            out.getFullPathName() + ".part\"\nmv \"" + out.getFullPathName() + ".part\" \"" +
            out.getFullPathName() + "\"\n",
        false, false, "\n"));
    ASSERT_TRUE(script.setExecutePermission(true));

    ASSERT_TRUE(vantor::launch::startDetached(script, {"hello"}));
    ASSERT_TRUE(vantor::test::runUntil([&] { return out.existsAsFile(); }));

    const auto words = juce::StringArray::fromTokens(out.loadFileAsString().trim(), " ", "");
    ASSERT_EQ(words.size(), 3);
    EXPECT_EQ(words[0], "hello");
    // The program's output goes to /dev/null, not to a pipe that its parent would have to keep
    // reading.
    EXPECT_EQ(words[1], "/dev/null");
    // getsid(0) is the session of the test itself.
    EXPECT_NE(words[2], juce::String((int)getsid(0))); // a session of its own

    EXPECT_FALSE(vantor::launch::startDetached(folder.getFile().getChildFile("missing"), {}));
}
