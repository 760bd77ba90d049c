#pragma once

#include "wavFunCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The DXP flash programmer's job runner, as the update sequence sees it: it
    takes the DXP image, finds the flash loader and programs the flash,
    reporting through wavFunCallback. The flash engine behind it is not in
    this program yet: a job given to it stays at ImageGiven. */
class WavTransClass : public juce::Component
{
public:
    enum WavTransState
    {
        Ready = 0,
        ImageGiven = 1,
        Erasing = 2,
        Writing = 3,
        Finished = 4,
        NoJob = 255,
    };

    explicit WavTransClass(wavFunCallback* owner);
    ~WavTransClass() override;

    /** Starts a job on the first file; the URLs are not used. */
    void getArrayFiles(juce::Array<juce::File> files, juce::Array<juce::URL> urls);

    void paint(juce::Graphics& g) override;
    void resized() override {}

    int transState = NoJob;
    double transProgress = 0.0;

protected:
    /** Sets the state and progress and tells the owner. */
    void report(int state, double progressValue);

private:
    wavFunCallback* owner;
    juce::File imageFile;

    JUCE_LEAK_DETECTOR(WavTransClass)
};
