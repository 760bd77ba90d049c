/*
 * Defines the program's entry point, which creates and runs the JUCE application.
 */
#include "Vantork6PanApplication.h"

START_JUCE_APPLICATION(Vantork6PanApplication)
