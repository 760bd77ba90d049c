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
