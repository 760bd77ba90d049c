#pragma once

#include "communication.h"

#include <vector>

/** One queued flash operation, a fixed-size record. Offsets and lengths count
    16-bit words in word mode. */
struct Flash_Operation
{
    static constexpr int pathCapacity = 1024;

    int type = 0; // 0: none
    wchar_t path[pathCapacity] = {};
    const uint8_t* driver = nullptr;
    int driverLength = 0;
    int flashId = 0;
    int eraseValues[5] = {};
    int bank = 0;
    int fileOffset = 0;
    int flashOffset = 0;
    int length = 0; // maximum length of a write, length of a read
    int compareOffset = 0;
    wchar_t secondPath[pathCapacity] = {};
};

/** The flash operations of one job, run one after another by the engine it owns. */
class COperation
{
public:
    explicit COperation(juce::MessageListener* listener);
    ~COperation();

    void AddOperation(Flash_Operation& operation);

    // Adding operations that take a path refuse one longer than the record holds and answer false.
    bool AddSendDriverOperation(const wchar_t* path);
    bool AddCheckIDOperation(int id);
    bool AddEraseOperation(int a, int b, int c, int d, int e);
    bool AddWriteOperation(const wchar_t* path, int bank, int fileOffset, int flashOffset, int maxLength);
    bool AddReadOperation(const wchar_t* path, int bank, int flashOffset, int length);
    bool AddCompareOperation(const wchar_t* path, int offset, const wchar_t* secondPath);
    bool AddConnectOperation();
    bool AddSendDriverOperationByBuffer(const uint8_t* driver, int length);

    /** Operations in the list, run or not. */
    int GetSize() const { return (int)operations.size(); }
    void AutoConnect();
    /** Starts the next operation; true when the list is exhausted. */
    bool ProcessNextOperation();
    void ClearOperations();
    const Flash_Operation* GetCurrentOperation() const { return current.type != 0 ? &current : nullptr; }
    void SetWordMode(bool useWords);

    communication& getEngine() { return engine; }

private:
    std::vector<Flash_Operation> operations;
    int nextIndex = 0;
    Flash_Operation current;
    communication engine;

    JUCE_DECLARE_NON_COPYABLE(COperation)
};
