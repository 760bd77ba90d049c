/*
 * Loads PCM wave files, edits them in memory, packs them into a big-endian sample-bank file and
 * draws them in a table. LoadWave brings 8, 16 and 24-bit input to one signed 24-bit scale, and
 * saving, resampling and bank writing work on that scale. MyFileManage owns the waves; CDataManage
 * and the table hold plain pointers, so they need a fresh list once waves are removed.
 * saveAsBinary computes the records first, then writes header and sample data. The offsets in the
 * records hold because both passes walk the waves in the same order.
 */
#include "SampleManager.h"

#include "notify/UserNotifier.h"
#include "zq_WinMacBasic.h"

#include <cmath>

namespace
{
void alert(const juce::String& title, const juce::String& text)
{
    vantor::notify::showAsync({juce::MessageBoxIconType::WarningIcon, title, text, {"OK"}});
}

// Starts at the last byte so that p[0] ends up lowest: the bytes 44 AC give 0xAC44, which is
// 44100. The caller must make sure that n bytes are there, and n may not exceed 4.
uint32_t readLE(const uint8_t* p, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void writeLE(juce::MemoryOutputStream& out, uint32_t value, int n)
{
    for (int i = 0; i < n; ++i)
        out.writeByte((char)((value >> (8 * i)) & 0xFF));
}

/** Finds a chunk from offset on; the chunk found lies wholly inside the data, except a
    "data" chunk, whose size is cut to what the file holds. */
bool findChunk(const juce::MemoryBlock& file, size_t& offset, const char* id, size_t& body, size_t& size)
{
    const auto* bytes = static_cast<const uint8_t*>(file.getData());
    const bool isData = std::memcmp(id, "data", 4) == 0;
    // A header is four bytes of id and four of size. Testing for these 8 bytes first also keeps
    // the subtraction for room from wrapping below zero.
    while (offset + 8 <= file.getSize())
    {
        const size_t chunkSize = readLE(bytes + offset + 4, 4);
        const size_t start = offset + 8;
        const size_t room = file.getSize() - start;
        if (std::memcmp(bytes + offset, id, 4) == 0)
        {
            if (chunkSize > room && !isData)
                return false;
            // offset stays on the header of the chunk found, so the caller has to step past it
            // before looking for the next one.
            body = start;
            size = std::min(chunkSize, room);
            return true;
        }
        // Without this test a skipped chunk with a huge size would carry offset beyond the data.
        if (chunkSize > room)
            return false;
        // Chunks begin at even distances, so an odd size is followed by a pad byte: a chunk at 12
        // with size 5 puts the next header at 12 + 8 + 5 + 1 = 26.
        offset = start + chunkSize + (chunkSize & 1);
    }
    return false;
}
} // namespace

void FileSampleInfo::setName(const juce::String& fileName)
{
    std::fill(std::begin(name), std::end(name), 0);
    const auto utf8 = fileName.toStdString();
    // A name of 31 bytes still fits with a closing zero. From 32 bytes on, 27 + 4 = 31 bytes are
    // used, and the last byte keeps the zero from the fill.
    if (utf8.size() >= sizeof(name))
    {
        std::memcpy(name, utf8.data(), 27);
        std::memcpy(name + 27, ".wav", 4);
    }
    else
    {
        std::memcpy(name, utf8.data(), utf8.size());
    }
}

//==============================================================================
CWaveFile::CWaveFile(const juce::String& name, const juce::String& path)
    : fileName(name)
    , filePath(path)
{
}

int CWaveFile::LoadWave(const juce::String& path)
{
    juce::MemoryBlock file;
    if (!juce::File::isAbsolutePath(path) || !juce::File(path).loadFileAsData(file))
    {
        alert({}, "null");
        return 1;
    }
    return LoadWave(file, path);
}

// Every check comes before setWaveInfo, so a return of 3 or 4 leaves the samples, names and show
// data of an earlier load as they were.
int CWaveFile::LoadWave(const juce::MemoryBlock& file, const juce::String& path)
{
    const auto* bytes = static_cast<const uint8_t*>(file.getData());
    if (file.getSize() < 37 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return 4;

    size_t offset = 12, body = 0, size = 0;
    // The bit depth sits in bytes 14 and 15 of the format chunk, so a body under 16 bytes cannot
    // be read.
    if (!findChunk(file, offset, "fmt ", body, size) || size < 16)
        return 4;

    const int tag = (int)readLE(bytes + body, 2);
    const int channels = (int)readLE(bytes + body + 2, 2);
    const int rate = (int)readLE(bytes + body + 4, 4);
    const int bitDepth = (int)readLE(bytes + body + 14, 2);
    // This comes before the tag test, so a file with more than two channels answers 3 without an
    // alert, even when its tag is unknown.
    if (channels > 2)
        return 3;
    if (tag != 1 && tag != 0xFE02)
    {
        alert("Error Message", "Invalid wave format. Please delete this file " + path + ".");
        return 4;
    }
    if (channels < 1 || (bitDepth != 8 && bitDepth != 16 && bitDepth != 24))
        return 4;

    // The search goes on behind the format chunk and its pad byte, so a data chunk placed ahead of
    // the format chunk is not found.
    offset = body + size + (size & 1);
    if (!findChunk(file, offset, "data", body, size))
        return 4;

    const bool bigEndian = tag == 0xFE02;
    const int width = bitDepth / 8;
    // The division drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames.
    const int frames = (int)(size / (size_t)(width * channels));
    setWaveInfo(channels, frames, rate, bitDepth);
    formatText = bigEndian ? "MAC PCM(MSB)" : "Windows PCM(LSB)";

    const uint8_t* p = bytes + body;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c, p += width)
        {
            // Samples of each width are scaled to the 24-bit range. 8-bit input is unsigned around
            // 128, so 0 becomes -128 * 65536 = -8388608; the 16-bit value 0x8000 becomes -32768 *
            // 256, the same number. For 24 bits the shift up and back down copies the sign bit, so
            // 0xFFFFFF becomes -1.
            int32_t v = 0;
            if (width == 1)
                v = ((int32_t)p[0] - 128) * 65536;
            else
            {
                uint32_t raw = 0;
                for (int b = 0; b < width; ++b)
                    raw |= (uint32_t)p[bigEndian ? width - 1 - b : b] << (8 * b);
                v = width == 2 ? (int32_t)(int16_t)raw * 256 : (int32_t)(raw << 8) >> 8;
            }
            tracks[(size_t)c][(size_t)i] = v;
        }

    // Eight silent samples follow the sound, and the loop points in showData lie inside them. With
    // 100 frames the track has 108 samples and the loop runs from 102 to 106, so it repeats
    // silence. sampleCount has to grow by the same 8, since other methods index the tracks by it.
    for (auto& track : tracks)
        track.resize(track.size() + 8, 0);
    sampleCount = frames + 8;
    fileName = juce::File(path).getFileName();
    filePath = path;
    showData = {fileName, path, rate, bitDepth, frames + 2, frames + 6, channels};
    return 0;
}

int CWaveFile::SaveWave(const juce::String& path) const
{
    // The output is little-endian PCM whatever byte order the source had, and it includes the
    // silent samples that LoadWave appended.
    if (sampleCount == 0 || tracks.empty())
        return 2;

    const int channels = (int)tracks.size();
    const int width = bits / 8;
    const uint32_t dataSize = (uint32_t)(sampleCount * channels * width);
    juce::MemoryOutputStream out;
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk and 8 for
    // the data header make 36, plus the samples.
    writeLE(out, 36 + dataSize, 4);
    out.write("WAVEfmt ", 8);
    writeLE(out, 16, 4);
    writeLE(out, 1, 2);
    writeLE(out, (uint32_t)channels, 2);
    writeLE(out, (uint32_t)sampleRate, 4);
    writeLE(out, (uint32_t)(sampleRate * channels * width), 4);
    writeLE(out, (uint32_t)(channels * width), 2);
    writeLE(out, (uint32_t)bits, 2);
    out.write("data", 4);
    writeLE(out, dataSize, 4);
    for (int i = 0; i < sampleCount; ++i)
        for (auto& track : tracks)
        {
            // Undoes the scaling of LoadWave: 16 bits shift by 8, 24 bits by 0. 8-bit samples get
            // 128 added to become unsigned again.
            const int32_t v = track[(size_t)i] >> (24 - bits);
            writeLE(out, (uint32_t)(bits == 8 ? v + 128 : v), width);
        }

    const juce::File file(path);
    return file.replaceWithData(out.getData(), out.getDataSize()) ? 0 : 1;
}

// factor is the step through the source for one output sample: 2.0 turns 100 samples into 51, and
// 0.5 turns them into 201. The stored rate stays the same. A factor of zero or less is ignored, as
// it would divide by zero or give a negative count.
void CWaveFile::Resample(double factor)
{
    if (factor <= 0.0 || sampleCount == 0)
        return;
    const int newCount = (int)(sampleCount / factor) + 1;
    for (auto& track : tracks)
    {
        std::vector<int32_t> result((size_t)newCount);
        for (int i = 0; i < newCount; ++i)
        {
            const double pos = i * factor;
            // The last output position can lie past the end, as with 50 * 2.0 = 100 for 100
            // samples. Both indices then stop at 99, their difference is 0, and the last sample is
            // held. Inside the track the result is a straight line between two neighbours.
            const int a = std::min((int)pos, sampleCount - 1);
            const int b = std::min(a + 1, sampleCount - 1);
            const double frac = pos - a;
            result[(size_t)i] =
                (int32_t)std::lround(track[(size_t)a] + (track[(size_t)b] - track[(size_t)a]) * frac);
        }
        track = std::move(result);
    }
    sampleCount = newCount;
}

// Copies a span with both ends included: 0 to 10 ms at 48000 Hz takes the indices 0 to 480, which
// is 481 samples. Times outside the wave are clamped, and an end before the start still yields one
// sample. destination must be another object, because setWaveInfo replaces its tracks before the
// copy.
void CWaveFile::CopyToNewFile(CWaveFile& destination, double startMs, double endMs) const
{
    if (sampleCount == 0)
        return;
    auto toIndex = [this](double ms)
    { return juce::jlimit(0, sampleCount - 1, (int)(ms * sampleRate / 1000.0)); };
    const int first = toIndex(startMs), last = std::max(first, toIndex(endMs));
    destination.setWaveInfo((int)tracks.size(), last - first + 1, sampleRate, bits);
    for (size_t c = 0; c < tracks.size(); ++c)
        destination.setTrackData({tracks[c].begin() + first, tracks[c].begin() + last + 1}, (int)c);
}

// Replaces the tracks with silence, so it must run before samples are stored. Negative counts are
// taken as zero.
void CWaveFile::setWaveInfo(int channels, int samples, int rate, int bitDepth)
{
    tracks.assign((size_t)std::max(channels, 0), std::vector<int32_t>((size_t)std::max(samples, 0), 0));
    sampleCount = std::max(samples, 0);
    sampleRate = rate;
    bits = bitDepth;
}

// Cuts or zero-fills the samples to sampleCount. SaveWave and Resample index each track up to that
// count and rely on equal lengths.
void CWaveFile::setTrackData(const std::vector<int32_t>& samples, int channel)
{
    if (channel >= 0 && channel < (int)tracks.size())
    {
        tracks[(size_t)channel] = samples;
        tracks[(size_t)channel].resize((size_t)sampleCount, 0);
    }
}

// The result is a reference, so a channel out of range needs an empty vector that outlives the
// call.
const std::vector<int32_t>& CWaveFile::getTrack(int channel) const
{
    static const std::vector<int32_t> none;
    return channel >= 0 && channel < (int)tracks.size() ? tracks[(size_t)channel] : none;
}

//==============================================================================
bool MyFileManage::addWaveFile()
{
    // Duplicates are judged by name and not by path. After a successful load the listed name is
    // the last part of the path, whatever name was set before.
    for (auto* file : files)
        if (file->getName() == nextName)
            return false;
    auto* wave = files.add(new CWaveFile(nextName, nextPath));
    wave->LoadWave(nextPath);
    showData = wave->getShowData();
    return true;
}

void MyFileManage::LoadFileList(const juce::Array<LoadFileInfo>& entries)
{
    for (auto& entry : entries)
    {
        // addWaveFile takes its input from these two stored values, so both must be set first. Its
        // answer is ignored here: an entry whose name is already listed is skipped and the rest go
        // on.
        FileName(entry.name);
        FileFullPath(entry.path);
        addWaveFile();
    }
}

// Makes a mono wave of 8 silent samples with loop 2 to 6, the same layout LoadWave gives for zero
// frames. Names are not compared here. The list keeps ownership of the pointer returned.
CWaveFile* MyFileManage::CreateWaveFile(const juce::String& name, const juce::String& path)
{
    auto* wave = files.add(new CWaveFile(name, path));
    wave->setWaveInfo(1, 8, 44100, 16);
    wave->setShowData({name, path, 44100, 16, 2, 6, 1});
    return wave;
}

// The pointers stay valid until the wave is removed from the list, so holders must ask again after
// a removal.
juce::Array<CWaveFile*> MyFileManage::Files() const
{
    juce::Array<CWaveFile*> list;
    for (auto* file : files)
        list.add(file);
    return list;
}

//==============================================================================
CDataManage::CDataManage()
    : tempPath(juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName())
{
}

void CDataManage::saveAsXml(const juce::String& path) const
{
    if (path.isEmpty())
        return;
    juce::XmlElement root("Files");
    for (auto* wave : waves)
    {
        auto* entry = root.createNewChildElement("FILE");
        entry->setAttribute("name", wave->getName());
        entry->setAttribute("path", wave->getPath());
    }
    root.writeTo(juce::File(path));
}

juce::Array<LoadFileInfo> CDataManage::readFileList(const juce::String& path)
{
    juce::Array<LoadFileInfo> entries;
    // A relative path, a file that is not XML or another root tag all answer an empty list.
    if (!juce::File::isAbsolutePath(path))
        return entries;
    if (auto root = juce::parseXML(juce::File(path)); root != nullptr && root->hasTagName("Files"))
        for (auto* entry : root->getChildWithTagNameIterator("FILE"))
            entries.add({entry->getStringAttribute("name"), entry->getStringAttribute("path")});
    return entries;
}

void CDataManage::LoadFileList(const juce::String& path, MyFileManage& manager) const
{
    manager.LoadFileList(readFileList(path));
}

// Fills one record per wave with the place its samples will take in the bank file. offset counts
// bytes and starts behind the header; a bank is 0x20000 bytes, or 65536 words of 16 bits.
void CDataManage::initFileSampleInfo(int firstBank)
{
    infos.clear();
    int64_t offset = 0x20000; // the header: 65536 words
    for (auto* wave : waves)
    {
        FileSampleInfo info;
        info.setName(wave->getName());
        // The lower limit of 1 keeps a rate of zero out of the logarithm and out of the division
        // for the seconds.
        const double rate = std::max(wave->getSampleRate(), 1);
        // One octave is 3072 steps, and 48000 Hz gives 204. 24000 Hz lies an octave lower at 204 -
        // 3072 = -2868, which the 16-bit word holds as 62668.
        double t = 3072.0 * std::log2(rate / 48000.0);
        t += t < 0 ? -0.5 : 0.5;
        info.words[0] = (uint16_t)(int)(t + 204);

        // Splits a byte offset into bank and word. With firstBank 0, a first wave whose loop
        // starts at sample 102 has byte offset 0x20000 + 204, so bank 1 and word 102.
        auto place = [&](int64_t byteOffset, int bankIndex, int wordIndex)
        {
            info.words[bankIndex] = (uint16_t)(byteOffset / 0x20000 + firstBank);
            info.words[wordIndex] = (uint16_t)((byteOffset / 2) % 0x10000);
        };
        const auto& show = wave->getShowData();
        place(offset, 1, 2);
        place(offset + 2 * (int64_t)show.loopStart, 3, 4);
        place(offset + 2 * (int64_t)show.loopEnd, 5, 6);
        info.words[7] = (uint16_t)(wave->getSampleCount() / (int)rate + 1);
        infos.push_back(info);
        // This must match the bytes WriteDataToFile puts out for the wave, two per sample of one
        // track, or the records after it point to wrong places.
        offset += wave->getDataLength();
    }
}

// The answer is reversed from the usual: true means failure. The records must be computed before
// the header is written from them.
bool CDataManage::saveAsBinary(const juce::String& path, int firstBank)
{
    std::FILE* file = zq_fopen(path.toWideCharPointer(), L"wb+");
    if (file == nullptr)
    {
        alert({}, "Open file fail!1");
        return true;
    }
    initFileSampleInfo(firstBank);
    const bool written = WriteUserSampleManagerToFile(file) && WriteDataToFile(file);
    const long size = std::ftell(file);
    std::fclose(file);
    if (!written)
        return true;
    // The size is known once the file is written, so a file over the limit stays on disk although
    // the answer is true. Exactly 0x1C00000 bytes still pass.
    if (size > bankFileLimit)
    {
        alert({}, "Wave data is more than 28M,Please reduce wave Data");
        return true;
    }
    return false;
}

bool CDataManage::WriteUserSampleManagerToFile(std::FILE* file)
{
    std::vector<uint16_t> header(0x10000, 0xFFFF);
    // Records are 32 words apart: 16 for the name, 8 for the values and 8 left at 0xFFFF. The
    // condition keeps them clear of the last three words, which leaves room for 2047 records.
    for (size_t n = 0; n < infos.size() && (n + 1) * 32 <= 0xFFFD; ++n)
    {
        uint16_t* record = header.data() + n * 32;
        // The first character goes into the high byte, and high bytes are written first below, so
        // the name reads in its normal order in the file: "ab" becomes 0x6162.
        for (int i = 0; i < 16; ++i)
            record[i] = (uint16_t)((uint8_t)infos[n].name[2 * i] << 8 | (uint8_t)infos[n].name[2 * i + 1]);
        std::copy(std::begin(infos[n].words), std::end(infos[n].words), record + 16);
    }
    // Sums the words before 0xFFFD modulo 65536, unused 0xFFFF words included. It has to follow
    // the records, and the last three words are not part of it.
    uint16_t sum = 0;
    for (int i = 0; i < 0xFFFD; ++i)
        sum = (uint16_t)(sum + header[(size_t)i]);
    header[0xFFFD] = sum;
    header[0xFFFE] = (uint16_t)waves.size();
    header[0xFFFF] = 0x55AA;

    std::vector<uint8_t> bytes(header.size() * 2);
    for (size_t i = 0; i < header.size(); ++i)
    {
        bytes[2 * i] = (uint8_t)(header[i] >> 8);
        bytes[2 * i + 1] = (uint8_t)header[i];
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool CDataManage::WriteDataToFile(std::FILE* file) const
{
    for (auto* wave : waves)
    {
        // The bank is mono: a stereo wave contributes its first channel.
        const auto& track = wave->getTrack(0);
        std::vector<uint8_t> bytes(track.size() * 2);
        for (size_t i = 0; i < track.size(); ++i)
        {
            // Drops the lowest 8 of the 24 bits and stores the high byte first: -8388608 becomes
            // 0x8000, written as 80 00.
            const auto top = (uint16_t)(track[i] >> 8);
            bytes[2 * i] = (uint8_t)(top >> 8);
            bytes[2 * i + 1] = (uint8_t)top;
        }
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            return false;
    }
    return true;
}

//==============================================================================
CJuceTableList::CJuceTableList()
{
    addAndMakeVisible(box);
}

void CJuceTableList::updateContent(bool repaintNow)
{
    // Makes the box ask getNumRows again, which is needed whenever the list behind the table has
    // changed length.
    box.updateContent();
    if (repaintNow)
        box.repaint();
}

// A negative row clears the selection; otherwise the row is selected and scrolled into view.
void CJuceTableList::setCurSel(int row, bool keepOthers)
{
    if (row < 0)
        box.deselectAllRows();
    else
        box.selectRow(row, false, !keepOthers);
}

void CJuceTableList::addColumn(const juce::String& name, int id, int width, int minimumWidth)
{
    box.getHeader().addColumn(name, id, width, minimumWidth);
}

void CJuceTableList::resized()
{
    // The box needs its new bounds first, because setAllRowSize derives the column widths from its
    // width.
    box.setBounds(getLocalBounds().reduced(2));
    setAllRowSize();
}

// The ids 1 and 2 are what setAllRowSize and paintCell go by. The widths given here last until the
// first resize, and a header height of 0 hides the titles while the columns remain.
CSampleTableList::CSampleTableList()
{
    addColumn("Sample name", 1, 50, 20);
    addColumn("Information", 2, 100, 50);
    setHeaderHeight(0);
    setRowHeight(32);
    setMultipleSelectionEnabled(false);
}

// Splits the width about 2 to 3 and leaves 22 pixels free: 500 gives 198 and 280.
void CSampleTableList::setAllRowSize()
{
    const int width = box.getWidth();
    setColumnWidth(1, width * 2 / 5 - 2);
    setColumnWidth(2, width * 3 / 5 - 20);
}

void CSampleTableList::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::grey);
    g.drawRect(getLocalBounds());
    g.setColour(juce::Colours::lightblue);
    g.setFont(14.0f);
    g.drawText("CSampleList", getLocalBounds(), juce::Justification::centred);
}

// Other rows paint nothing, so the background colour of the box shows through.
void CSampleTableList::paintRowBackground(juce::Graphics& g, int, int, int, bool selected)
{
    if (selected)
        g.fillAll(juce::Colours::lightblue);
}

// A mono wave at 48000 Hz and 16 bits with loop 102 to 106 reads "Sample:48000Hz - Bits:16bit -
// Loop:102/106 - Mono".
juce::String CSampleTableList::informationText(const TableShowData& data)
{
    const char* tracks = data.channels == 1   ? " - Mono"
                         : data.channels == 2 ? " - Stereo"
                                              : " - Multi tracks";
    return juce::String::formatted("Sample:%dHz - Bits:%dbit - Loop:%d/%d", data.sampleRate,
                                   data.bitsPerSample, data.loopStart, data.loopEnd) +
           tracks;
}

void CSampleTableList::paintCell(juce::Graphics& g, int row, int column, int width, int height, bool)
{
    // The box may still work with an old row count when a shorter list was handed over and
    // updateContent has not run yet.
    if (row < 0 || row >= waves.size())
        return;
    const auto& data = waves[row]->getShowData();
    if (column == 1)
    {
        g.setFont(juce::Font(16.0f, juce::Font::bold));
        g.setColour(isEnabled() ? juce::Colours::black : juce::Colours::grey);
        g.drawText(waves[row]->getName(), 0, 0, width, height, juce::Justification::centredLeft);
        return;
    }
    // The information column has two lines, format above and path below, each half the row height.
    g.setColour(juce::Colours::black);
    g.setFont(14.0f);
    g.drawText(informationText(data), 0, 0, width, height / 2, juce::Justification::centredLeft);
    g.setFont(juce::Font(12.0f, juce::Font::italic));
    g.drawText(data.path, 0, height / 2, width, height / 2, juce::Justification::centredLeft);
}
