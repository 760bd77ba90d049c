#pragma once

#include "MainComponent.h"

/** What the settings restore, the snapshot recall and the settings' timers share,
    and the handlers of those timers (the dispatcher in MainComponentTimers.cpp
    calls them). */
namespace PanelLifecycle
{
/** The level fader of output group 0-3: the two group faders, then the HP 1 and
    HP 2 faders. */
juce::Slider* groupLevelFader(MainComponent& panel, int group);

/** The output-group faders and balances show the stored output levels of their
    pairs; the HP faders then stand at their maximum, so only their balance follows
    the stored pair. */
void setOutputGroupFadersFromArray(MainComponent& panel);

/** Marks every entry of both routing-mode level backups empty. */
void clearRoutingBackups(MainComponent& panel);

void periodicSave(MainComponent& panel);
void restoreAfterLink(MainComponent& panel);
void clearIgnoreLevels(MainComponent& panel);
void meterReset(MainComponent& panel);
} // namespace PanelLifecycle
