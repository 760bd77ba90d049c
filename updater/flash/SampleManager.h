#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

/** What the wave table shows of one wave. */
struct TableShowData
{
    juce::String name, path;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int loopStart = 0, loopEnd = 0; // sample indices
    int channels = 0;
};

/** One entry of a list file. */
struct LoadFileInfo
{
    juce::String name, path;
};

/** The 48-byte record of one wave in the sample-bank file. */
struct FileSampleInfo
{
    char name[32] = {};
    uint16_t words[8] = {}; // pitch, start bank/word, loop start bank/word, loop end bank/word, seconds + 1

    /** The name as stored: a name of 32 or more characters keeps its first 27 bytes and ".wav". */
    void setName(const juce::String& fileName);
};

/** A wave file in memory: 24-bit samples per channel, sign-extended into 32 bits. */
class CWaveFile : public juce::Component
{
public:
    CWaveFile(const juce::String& name = {}, const juce::String& path = {});

    /** 0 loaded, 1 the file cannot be opened, 3 more than two channels, 4 not a wave file
        this class reads. Reads nothing past the file's chunks. */
    int LoadWave(const juce::String& path);
    /** The same for a file's bytes already read; path names it. */
    int LoadWave(const juce::MemoryBlock& file, const juce::String& path);
    /** 0 done, 1 file not created, 2 nothing to save. */
    int SaveWave(const juce::String& path) const;
    void Resample(double factor);
    void Resample(int32_t factor16_16) { Resample(factor16_16 / 65536.0); }
    void CopyToNewFile(CWaveFile& destination, double startMs, double endMs) const;

    void setWaveInfo(int channels, int samples, int rate, int bits);
    void setTrackData(const std::vector<int32_t>& samples, int channel);
    void setShowData(const TableShowData& data) { showData = data; }

    juce::String getName() const { return fileName; }
    juce::String getPath() const { return filePath; }
    const TableShowData& getShowData() const { return showData; }
    int getSampleRate() const { return sampleRate; }
    int getSampleCount() const { return sampleCount; }
    int getDataLength() const { return sampleCount * 2; }
    int getChannels() const { return (int)tracks.size(); }
    int getBits() const { return bits; }
    const std::vector<int32_t>& getTrack(int channel) const;
    juce::String getFormatText() const { return formatText; }

private:
    juce::String fileName, filePath;
    TableShowData showData;
    int sampleRate = 44100, bits = 16, sampleCount = 0;
    std::vector<std::vector<int32_t>> tracks;
    juce::String formatText{"Invalid PCM Format"};
};

/** The list of wave files (owned). */
class MyFileManage
{
public:
    void FileName(const juce::String& name) { nextName = name; }
    void FileFullPath(const juce::String& path) { nextPath = path; }
    /** Adds and loads the next file unless one of that name is listed; false when not added. */
    bool addWaveFile();
    void LoadFileList(const juce::Array<LoadFileInfo>& entries);
    CWaveFile* CreateWaveFile(const juce::String& name, const juce::String& path);
    void removeWaveFile(int index) { files.remove(index); }
    void removeAllFiles() { files.clear(); }
    int GetFileNumber() const { return files.size(); }
    juce::Array<CWaveFile*> Files() const;
    const TableShowData& lastShowData() const { return showData; }

private:
    juce::OwnedArray<CWaveFile> files;
    juce::String nextName, nextPath;
    TableShowData showData;
};

/** The list file and the sample-bank file. */
class CDataManage
{
public:
    static constexpr int64_t bankFileLimit = 0x1C00000; // 28 MiB

    CDataManage();

    void setFileInfo(const juce::Array<CWaveFile*>& list) { waves = list; }
    void InsertWaveFileToList(CWaveFile* wave) { waves.insert(0, wave); }
    void saveAsXml(const juce::String& path) const;
    /** Adds the files a list file names to manager. */
    void LoadFileList(const juce::String& path, MyFileManage& manager) const;
    static juce::Array<LoadFileInfo> readFileList(const juce::String& path);
    /** Writes the sample-bank file; false only for a file written within the size limit. */
    bool saveAsBinary(const juce::String& path, int firstBank = 0);
    void initFileSampleInfo(int firstBank);
    juce::String returnTempPath() const { return tempPath; }
    juce::String returnWaveBinPath() const { return tempPath + "/zqtemp.rom"; }
    const std::vector<FileSampleInfo>& sampleInfo() const { return infos; }

private:
    bool WriteUserSampleManagerToFile(std::FILE* file);
    bool WriteDataToFile(std::FILE* file) const;

    juce::String tempPath;
    std::vector<FileSampleInfo> infos;
    juce::Array<CWaveFile*> waves;
};

/** A table box with the list operations of the sample manager. */
class CJuceTableList : public juce::Component, public juce::TableListBoxModel
{
public:
    CJuceTableList();

    void updateContent(bool repaintNow);
    void UpdateList() { updateContent(true); }
    void scrollToEnsureRowIsOnscreen(int row) { box.scrollToEnsureRowIsOnscreen(row); }
    int getCurSel() const { return box.getLastRowSelected(); }
    bool isSelected(int row) const { return box.isRowSelected(row); }
    void setCurSel(int row, bool keepOthers = false);
    int getSelectedRowCount() const { return box.getNumSelectedRows(); }
    void setMultipleSelectionEnabled(bool enabled) { box.setMultipleSelectionEnabled(enabled); }
    void addColumn(const juce::String& name, int id, int width, int minimumWidth);
    void setColumnWidth(int id, int width) { box.getHeader().setColumnWidth(id, width); }
    int getColumnWidth(int id) const { return box.getHeader().getColumnWidth(id); }
    void setHeaderHeight(int height) { box.setHeaderHeight(height); }
    void setRowHeight(int height) { box.setRowHeight(height); }
    void setOutlineThickness(int thickness) { box.setOutlineThickness(thickness); }
    void SetBKColor(juce::Colour colour) { box.setColour(juce::ListBox::backgroundColourId, colour); }
    void SetOutLineColour(juce::Colour colour) { box.setColour(juce::ListBox::outlineColourId, colour); }

    int getNumRows() override { return 0; }
    void resized() override;
    virtual void setAllRowSize() = 0;

protected:
    juce::TableListBox box{"default table", this};
    juce::Font font{14.0f};
};

/** The wave files in a table: name, and format with path. */
class CSampleTableList : public CJuceTableList
{
public:
    CSampleTableList();

    void upDateFileInfo(const juce::Array<CWaveFile*>& list) { waves = list; }
    int getNumRows() override { return waves.size(); }
    void paint(juce::Graphics& g) override;
    void paintRowBackground(juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    void setAllRowSize() override;

    /** The text of the information column. */
    static juce::String informationText(const TableShowData& data);

private:
    juce::Array<CWaveFile*> waves;
};
