#include <gtest/gtest.h>

#include "XWindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Every suite runs with JUCE started and the main thread as the message thread,
// as in the programs.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    vantor::test::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
