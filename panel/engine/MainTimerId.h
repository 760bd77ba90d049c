#pragma once

/** The ids of the main component's timers. A started id fires until it is
    stopped; starting a running id starts it anew with the new interval. */
enum MainTimerId : int
{
    firmwareCheckTimer = 4101,
    uiRefreshTimer = 4102,
    outputLevelRefreshTimer = 4103,
    spareTimer4104 = 4104,
    attachIdleTimer = 4105,
    settleIdleTimer = 4106,
    hideUpdateNoticeTimer = 4107,
    periodicSaveTimer = 4108,
    stateRequestTimer = 4109,
    disableControlsTimer = 4110,
    restoreAfterLinkTimer = 4111,
    factoryResetTimer = 4112,
    sampleRatePollTimer = 4113,
    clearIgnoreLevelsTimer = 4114,
    sendOutputLevelsTimer = 4115,
    sendSourceLevelsTimer = 4116,
    meterResetTimer = 4117,
};

/** The intervals the panel starts its timers with, in milliseconds. Tests
    shorten them all by one factor, which keeps their order. */
struct MainTimerIntervals
{
    int firmwareCheckMs = 10000;   // firmwareCheckTimer after the interface arrives
    int firmwareRecheckMs = 1000;  // ... and while a version is still unknown
    int refreshMs = 10;            // uiRefreshTimer, outputLevelRefreshTimer, disableControlsTimer
    int attachIdleMs = 1500;       // attachIdleTimer
    int attachSettleMs = 800;      // settleIdleTimer after the interface arrives
    int wakeSettleMs = 1500;       // settleIdleTimer after the system wakes
    int hideUpdateNoticeMs = 100;  // hideUpdateNoticeTimer
    int periodicSaveMs = 2000;     // periodicSaveTimer
    int stateRequestMs = 500;      // stateRequestTimer after the restore
    int restoreAfterLinkMs = 1500; // restoreAfterLinkTimer after the link comes up
    int factoryResetMs = 300;      // factoryResetTimer, both runs
    int sampleRateFirstPollMs = 500;
    int sampleRatePollMs = 100;
    int muteAllFirstMs = 1;    // mute-all: the first of the two sends ...
    int muteAllSecondMs = 100; // ... and the second

    double factor = 1.0;

    /** An interval shortened by the factor, at least 1 ms. */
    int operator()(int ms) const
    {
        const auto scaled = (int)(ms * factor + 0.5);
        return scaled < 1 ? 1 : scaled;
    }
};
