#include "AlsaCard.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace vantor::platform
{
namespace
{
std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");

    if (first == std::string::npos)
        return {};

    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

/** A whole non-negative number, or empty for anything else ("12x", "", "-3"). */
std::optional<unsigned long> wholeNumber(const std::string& text)
{
    const auto t = trim(text);

    if (t.empty() || t.size() > 9 ||
        !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;

    return std::strtoul(t.c_str(), nullptr, 10);
}

/** Bits of a sample format name: S16_LE, S24_3LE, S32_LE, U8, FLOAT_LE. */
uint32_t formatBits(const std::string& format)
{
    if (startsWith(format, "FLOAT64"))
        return 64;

    if (startsWith(format, "FLOAT"))
        return 32;

    if (format.size() < 2 || (format[0] != 'S' && format[0] != 'U'))
        return 0;

    size_t end = 1;

    while (end < format.size() && end < 4 && format[end] >= '0' && format[end] <= '9')
        ++end;

    return uint32_t(wholeNumber(format.substr(1, end - 1)).value_or(0));
}

void parseRates(const std::string& text, StreamFormat& format)
{
    format.rates.clear();
    const auto dash = text.find(" - ");

    if (dash != std::string::npos)
    {
        const auto low = wholeNumber(text.substr(0, dash));
        const auto rest = trim(text.substr(dash + 3));
        const auto high = wholeNumber(rest.substr(0, rest.find(' ')));

        if (low && high && *low <= *high)
        {
            format.rates = {double(*low), double(*high)};
            format.continuous = true;
        }

        return;
    }

    std::stringstream list(text);
    std::string item;

    while (std::getline(list, item, ','))
        if (auto rate = wholeNumber(item); rate && *rate > 0)
            format.rates.push_back(double(*rate));
}
} // namespace

bool StreamFormat::supports(double rate) const
{
    if (continuous)
        return rates.size() == 2 && rate >= rates[0] && rate <= rates[1];

    return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

CardStreams parseStreamInfo(const std::string& text)
{
    CardStreams streams;
    std::vector<StreamFormat>* direction = nullptr;
    std::stringstream lines(text);
    std::string line;

    while (std::getline(lines, line))
    {
        const auto t = trim(line);

        if (t == "Playback:")
            direction = &streams.playback;
        else if (t == "Capture:")
            direction = &streams.capture;
        else if (direction == nullptr)
            continue;
        // "Altset 2" opens a format; "Altset = 2" is the running stream's status.
        else if (startsWith(t, "Altset ") && t.find('=') == std::string::npos)
            direction->emplace_back();
        else if (direction->empty())
            continue;
        else if (startsWith(t, "Format: "))
        {
            if (direction->back().bits == 0)
                direction->back().bits = formatBits(trim(t.substr(8)));
        }
        else if (startsWith(t, "Channels: "))
            direction->back().channels = uint32_t(wholeNumber(t.substr(10)).value_or(0));
        else if (startsWith(t, "Bits: "))
        {
            if (auto bits = wholeNumber(t.substr(6)); bits && *bits > 0 && *bits <= 64)
                direction->back().bits = uint32_t(*bits);
        }
        else if (startsWith(t, "Rates: "))
            parseRates(t.substr(7), direction->back());
    }

    for (auto* formats : {&streams.playback, &streams.capture})
        formats->erase(std::remove_if(formats->begin(), formats->end(),
                                      [](const StreamFormat& f) { return f.channels == 0 || f.bits == 0; }),
                       formats->end());

    return streams;
}

std::optional<std::string> parseCardName(const std::string& cardsList, int number)
{
    std::stringstream lines(cardsList);
    std::string line;

    while (std::getline(lines, line))
    {
        // " 1 [k6             ]: USB-Audio - Vantor k6"
        const auto bracket = line.find(" [");
        const auto close = line.find("]: ");

        if (bracket == std::string::npos || close == std::string::npos || close < bracket)
            continue;

        const auto index = wholeNumber(line.substr(0, bracket));

        if (!index || long(*index) != number)
            continue;

        const auto rest = line.substr(close + 3);
        const auto dash = rest.find(" - ");

        if (dash == std::string::npos)
            return std::nullopt;

        auto name = trim(rest.substr(dash + 3));
        return name.empty() ? std::nullopt : std::optional<std::string>(name);
    }

    return std::nullopt;
}

std::optional<double> parseHwParamsRate(const std::string& text)
{
    std::stringstream lines(text);
    std::string line;

    while (std::getline(lines, line))
    {
        if (!startsWith(line, "rate: "))
            continue;

        const auto value = line.substr(6, line.find(' ', 6) - 6);

        if (auto rate = wholeNumber(value); rate && *rate > 0)
            return double(*rate);
    }

    return std::nullopt;
}

std::optional<std::string> readTextFile(const std::string& path)
{
    // procfs files report no size, so read until the end, within a sane limit.
    constexpr size_t limit = 256 * 1024;
    FILE* file = std::fopen(path.c_str(), "re");

    if (file == nullptr)
        return std::nullopt;

    std::string text;
    char buffer[4096];
    size_t got = 0;

    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0 && text.size() < limit)
        text.append(buffer, got);

    const bool failed = std::ferror(file) != 0;
    std::fclose(file);

    if (failed)
        return std::nullopt;

    return text;
}

std::optional<double> readRunningRate(int number)
{
    const auto card = "/proc/asound/card" + std::to_string(number);

    for (const char* substream : {"/pcm0p/sub0/hw_params", "/pcm0c/sub0/hw_params"})
        if (auto text = readTextFile(card + substream))
            if (auto rate = parseHwParamsRate(*text))
                return rate;

    return std::nullopt;
}
} // namespace vantor::platform
