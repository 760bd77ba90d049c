/*
 * Holds a job's image, state and progress. Changes made through report reach the owner, while
 * getArrayFiles sets the state without a callback.
 */
#include "WavTransClass.h"

WavTransClass::WavTransClass(wavFunCallback* ownerToReport)
    : owner(ownerToReport)
{
}

WavTransClass::~WavTransClass() = default;

void WavTransClass::getArrayFiles(juce::Array<juce::File> files, juce::Array<juce::URL>)
{
    transState = ImageGiven;
    imageFile = files.isEmpty() ? juce::File() : files.getFirst();
}

void WavTransClass::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff93ddfc));
}

void WavTransClass::report(int state, double progressValue)
{
    // Set before the callback, which hands the owner this object to read.
    transState = state;
    transProgress = progressValue;
    if (owner != nullptr)
        owner->WavClassMessageCallback(this);
}
