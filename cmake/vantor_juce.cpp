// Anchor source for the vantor_juce static library; the JUCE module sources
// arrive through the modules linked to it.
