// The panel's periodic settings save: with nothing changed (the usual case,
// every two seconds while linked) and with every value changed, beside JUCE's
// own PropertiesFile save of the same keys.
#include "Bench.h"
#include "MainComponent.h"
#include "SettingsLocation.h"
#include "devicelib/platform/DevicePlatform.h"

using namespace vantor;
using namespace vantor::bench;

namespace
{
constexpr int rounds = 200;

/** Moves every value the save writes, so each round writes every key anew. */
void changeEverything(MainComponent& panel, int round)
{
    const bool odd = (round & 1) != 0;
    const double level = odd ? -20.5 : -21.0;

    for (auto& row : panel.m_sourceVolumeArray)
        for (auto& v : row)
            v = level;
    for (auto& row : panel.m_sourceMuteArray)
        for (auto& m : row)
            m = odd;
    for (int n = 0; n < MixerSize::destinations; ++n)
    {
        panel.m_outputVolumeArray[n] = level;
        panel.m_outputMuteArray[n] = odd;
        panel.m_outputSoloArray[n] = odd;
    }
    for (auto* button : panel.m_phaseButtons)
        button->setToggleState(odd, juce::dontSendNotification);
    for (auto* button : {&panel.m_48V1, &panel.m_48V2, &panel.m_routingABButton, &panel.m_routing34Button})
        button->setToggleState(odd, juce::dontSendNotification);
    panel.m_inputOption1Id = panel.m_inputOption2Id = odd ? comboItemLine : comboItemHiZ;
    panel.m_loopbackSourceCombo.setSelectedId(odd ? comboItemLineB : comboItemHP2,
                                              juce::dontSendNotification);
    panel.m_selectedTargets = odd ? juce::Array<int>{0, 1, 2, 3} : juce::Array<int>{};
    for (int t = 0; t < MixerSize::targets; ++t)
    {
        panel.m_mixer.targetFlags.targetStereoMon12[t] = odd;
        panel.m_mixer.targetFlags.targetStereoMon34[t] = odd;
        for (auto& pair : panel.m_mixer.targetFlags.targetPBVCMono)
            pair[t] = odd;
        auto& state = panel.m_targetUIStates[t];
        for (auto& strip : state.strips)
            strip = {level, odd ? 0.5 : -0.5};
        state.stripSPan12 = state.stripSPan34 = odd ? 0.25 : -0.25;
        state.stripValid = odd;
    }
    panel.m_outputGroups.clear();
    for (int t = 0; t < MixerSize::targets; ++t)
        panel.m_outputGroups.add(juce::Array<int>{odd ? t : MixerSize::targets - 1 - t});
    for (int n = 0; n < panel.m_snapshotButtons.size(); ++n)
        panel.m_snapshotButtons[n]->setButtonText((odd ? "A " : "B ") + juce::String(n));
    panel.m_allowHardwareControl = odd;
}

double timeSaves(MainComponent& panel, bool changeEachRound)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round)
    {
        if (changeEachRound)
            changeEverything(panel, round);
        const auto start = nowMs();
        panel.saveProperties();
        times.push_back(nowMs() - start);
    }
    return median(times);
}

/** JUCE's own save of the same keys: each round sets every value and writes the file. */
double timeJuceSaves(const juce::StringPairArray& keys, const juce::File& folder)
{
    auto options = SettingsLocation::getSettingsOptions();
    options.folderName = folder.getChildFile("juce").getFullPathName();
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile file(options);

    std::vector<double> times;
    for (int round = 0; round < rounds; ++round)
    {
        const auto start = nowMs();
        for (int i = 0; i < keys.size(); ++i)
            file.setValue(keys.getAllKeys()[i], keys.getAllValues()[i] + ((round & 1) != 0 ? "1" : "2"));
        file.saveIfNeeded();
        times.push_back(nowMs() - start);
    }
    return median(times);
}
} // namespace

VANTOR_BENCHMARK(settingsPeriodicSave)
{
    deviceplatform::setSleeper([](int) {});
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    SettingsLocation::setApplicationDataFolder(folder.getFile());

    {
        // Without an interface; the state counts as restored and valid, as while linked.
        MainComponent panel;
        panel.m_settingsRestored = true;
        panel.m_mixerStateValid = true;
        panel.saveProperties();

        const auto unchanged = timeSaves(panel, false);
        const auto changed = timeSaves(panel, true);
        const auto keys = panel.m_appProperties.getUserSettings()->getAllProperties();
        const auto juceSave = timeJuceSaves(keys, folder.getFile());

        if (keys.size() < 352)
            fail("the save wrote " + juce::String(keys.size()) + " keys");

        printFigure("periodic save, nothing changed", unchanged, "ms", "JUCE PropertiesFile save, every key",
                    juceSave);
        printFigure("periodic save, every key changed", changed, "ms", "JUCE PropertiesFile save, every key",
                    juceSave);
    }

    SettingsLocation::setApplicationDataFolder({});
    folder.getFile().deleteRecursively();
}
