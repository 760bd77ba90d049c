/*
 * Fills MyDeviceMixer, a record of groups, slots and values, from fixed tables. hw_readRouteline
 * clears it, sets slots 0 to 5 of groups 0 and 2, and copies the whole record out.
 */
#include "DeviceAccessInternal.h"

#include <cstring>

RoutelineRecord MyDeviceMixer{};

namespace
{
void setSlot(int group, int slot, std::initializer_list<int64_t> values)
{
    // Values beyond the given list keep their content, so the callers clear the record first.
    auto* target = MyDeviceMixer.group[group][slot].value;
    std::copy(values.begin(), values.end(), target);
}

void clearSlot(int group, int slot)
{
    MyDeviceMixer.group[group][slot] = {};
}
} // namespace

bool hw_readRouteline(void* destination)
{
    MyDeviceMixer = {};

    setSlot(0, 0, {0, 3, 0, 0, 0});
    setSlot(0, 1, {0, 3, 0, 0, 0});
    setSlot(0, 2, {1, 0, 2, 1, 2});
    setSlot(0, 3, {1, 0, 2, 1, 3});
    setSlot(0, 4, {1, 2, 2, 1, 4});
    setSlot(0, 5, {1, 2, 2, 1, 5});

    setSlot(2, 0, {1, 0, 0, 1, 0});
    setSlot(2, 1, {1, 0, 0, 1, 1});
    setSlot(2, 2, {1, 1, 0, 1, 0});
    setSlot(2, 3, {1, 1, 0, 1, 1});
    setSlot(2, 4, {1, 1, 0, 1, 0});
    setSlot(2, 5, {1, 1, 0, 1, 1});

    // The destination must have room for the whole record, sizeof(MyDeviceMixer) bytes.
    std::memcpy(destination, &MyDeviceMixer, sizeof(MyDeviceMixer));
    return true;
}

bool hw_sendRouteline(void*)
{
    static bool test = false;

    MyDeviceMixer = {};

    if (test)
    {
        setSlot(2, 2, {0, 1, 0, 0, 0});
        setSlot(3, 0, {1, 0, 2, 1, 2});
        qvxLog("RL FEUER");
    }
    else
    {
        clearSlot(3, 0);
        clearSlot(2, 2);
        qvxLog("RL NULL");
    }

    test = !test;
    return test;
}
