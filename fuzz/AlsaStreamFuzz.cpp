// Feeds arbitrary text to the readers of the sound card's /proc/asound files. Whatever the text,
// every stream format they report must be one a card could have, and a format must take exactly
// the rates it lists.
#include "devicelib/platform/linux/AlsaCard.h"

#include <string>

using namespace vantor::platform;

namespace
{
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkFormat(const StreamFormat& format)
{
    check(format.channels > 0 && format.channels <= 255);
    check(format.bits > 0 && format.bits <= 64);
    check(!format.rates.empty());

    for (const auto rate : format.rates)
    {
        check(rate > 0 && rate <= 768000);
        check(format.supports(rate));
    }

    if (format.continuous)
    {
        check(format.rates.size() == 2 && format.rates[0] <= format.rates[1]);
        check(format.supports((format.rates[0] + format.rates[1]) / 2));
        check(!format.supports(format.rates[0] - 1) && !format.supports(format.rates[1] + 1));
        return;
    }

    // A listed format takes nothing between or beside its rates.
    for (const auto rate : format.rates)
        for (const double nearby : {rate - 0.5, rate + 0.5})
            check(!format.supports(nearby));
    check(!format.supports(0));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    const auto streams = parseStreamInfo(text);
    for (const auto* formats : {&streams.playback, &streams.capture})
        for (const auto& format : *formats)
            checkFormat(format);

    if (const auto rate = parseHwParamsRate(text))
        check(*rate > 0);

    if (const auto name = parseCardName(text, 1))
        check(!name->empty());

    return 0;
}
