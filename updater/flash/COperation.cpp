/*
 * Queues flash operations as records and hands them to the engine one at a time. The Add methods
 * fill a record and append it; ProcessNextOperation copies the next one into current and picks the
 * engine call by its type number. Each call takes one record, so the caller has to call again for
 * the one after it. Records stay in the list after they have run, until ClearOperations.
 */
#include "COperation.h"

#include "zq_WinMacBasic.h"

#include <cwchar>

namespace
{
bool fitsRecord(const wchar_t* path)
{
    // wcslen leaves out the terminator, so the comparison is strict: 1023 characters fit in the
    // 1024 of the record, 1024 do not.
    return path != nullptr && std::wcslen(path) < (size_t)Flash_Operation::pathCapacity;
}
} // namespace

// The engine is declared last in the class, so the list and current exist before it receives this
// pointer and outlive it on destruction.
COperation::COperation(juce::MessageListener* listener)
    : engine(this)
{
    engine.setMessageListener(listener);
}

COperation::~COperation() = default;

void COperation::AddOperation(Flash_Operation& operation)
{
    operations.push_back(operation);
}

bool COperation::AddSendDriverOperation(const wchar_t* path)
{
    if (!fitsRecord(path))
        return false;
    Flash_Operation op;
    op.type = 1;
    zq_wcscpy(op.path, Flash_Operation::pathCapacity, path);
    AddOperation(op);
    return true;
}

bool COperation::AddCheckIDOperation(int id)
{
    Flash_Operation op;
    op.type = 2;
    op.flashId = id;
    AddOperation(op);
    return true;
}

bool COperation::AddEraseOperation(int a, int b, int c, int d, int e)
{
    Flash_Operation op;
    op.type = 3;
    const int values[] = {a, b, c, d, e};
    std::copy(std::begin(values), std::end(values), op.eraseValues);
    AddOperation(op);
    return true;
}

bool COperation::AddWriteOperation(const wchar_t* path, int bank, int fileOffset, int flashOffset,
                                   int maxLength)
{
    if (!fitsRecord(path))
        return false;
    Flash_Operation op;
    op.type = 4;
    zq_wcscpy(op.path, Flash_Operation::pathCapacity, path);
    op.bank = bank;
    op.fileOffset = fileOffset;
    op.flashOffset = flashOffset;
    op.length = maxLength;
    AddOperation(op);
    return true;
}

bool COperation::AddReadOperation(const wchar_t* path, int bank, int flashOffset, int length)
{
    if (!fitsRecord(path))
        return false;
    Flash_Operation op;
    op.type = 5;
    zq_wcscpy(op.path, Flash_Operation::pathCapacity, path);
    op.bank = bank;
    op.flashOffset = flashOffset;
    op.length = length;
    AddOperation(op);
    return true;
}

bool COperation::AddCompareOperation(const wchar_t* path, int offset, const wchar_t* secondPath)
{
    if (!fitsRecord(path) || !fitsRecord(secondPath))
        return false;
    Flash_Operation op;
    op.type = 6;
    zq_wcscpy(op.path, Flash_Operation::pathCapacity, path);
    op.compareOffset = offset;
    zq_wcscpy(op.secondPath, Flash_Operation::pathCapacity, secondPath);
    AddOperation(op);
    return true;
}

bool COperation::AddConnectOperation()
{
    Flash_Operation op;
    op.type = 7;
    AddOperation(op);
    return true;
}

bool COperation::AddSendDriverOperationByBuffer(const uint8_t* driver, int length)
{
    Flash_Operation op;
    op.type = 8;
    // The record keeps the pointer and not the bytes, so the caller's buffer must stay valid at
    // least until this operation has been handed to the engine.
    op.driver = driver;
    op.driverLength = length;
    AddOperation(op);
    return true;
}

void COperation::AutoConnect()
{
    engine.AutoConnect();
}

bool COperation::ProcessNextOperation()
{
    // With two records, the first two calls return false and the third returns true. Type 0 then
    // makes GetCurrentOperation answer null.
    if (nextIndex >= (int)operations.size())
    {
        current.type = 0;
        return true;
    }

    current = operations[(size_t)nextIndex++];
    switch (current.type)
    {
    case 1:
        engine.SendFlashDriver(current.path);
        break;
    case 2:
        engine.CheckFlashID(current.flashId);
        break;
    case 4:
        engine.StartWriteFlash(juce::String(current.path), current.bank, current.fileOffset,
                               current.flashOffset, current.length);
        break;
    case 5:
        // Reading starts only if the preparation succeeds. The result is false either way, as it
        // tells only that a record was taken.
        if (engine.PrepareReadFlash(juce::String(current.path), current.bank, current.flashOffset,
                                    current.length))
            engine.StartReadFlash();
        break;
    case 6:
        engine.CompareFile(juce::String(current.path), current.compareOffset,
                           juce::String(current.secondPath));
        break;
    case 7:
        engine.CheckConnect();
        break;
    case 8:
        engine.SendFlashDriverByBuffer(current.driver, current.driverLength);
        break;
    case 3: // stored only
    default:
        break;
    }
    return false;
}

void COperation::ClearOperations()
{
    // List and index are reset together: an index left at 3 would skip the first three operations
    // added afterwards.
    operations.clear();
    nextIndex = 0;
    current.type = 0;
    engine.restartTimer(engine.getTimings().idleMs);
}

void COperation::SetWordMode(bool useWords)
{
    engine.setUseWord(useWords);
}
