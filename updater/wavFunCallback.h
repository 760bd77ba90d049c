#pragma once

class WavTransClass;

/** How the DXP flash programmer reports to its owner: on the message thread,
    whenever its state or progress changes, with both already set. */
class wavFunCallback
{
public:
    virtual ~wavFunCallback() = default;
    virtual void WavClassMessageCallback(WavTransClass* reporter) = 0;
};
