/*
 * Turns the text of the kernel's /proc/asound files into stream formats, card names and running
 * rates. The parsers work on strings alone, readTextFile() does the reading, and readRunningRate()
 * joins the two for a card's first playback and capture substreams. Number helpers beneath them
 * turn malformed or out-of-range fields into empty values, so damaged text costs a field or an
 * entry instead of raising an error. Nothing is kept between calls, so they can be made in any
 * order.
 */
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

    // Nine digits keep the value below 1,000,000,000, which fits a 32-bit unsigned long and also
    // the cast to long in parseCardName(), so strtoul() cannot overflow here.
    if (t.empty() || t.size() > 9 ||
        !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;

    return std::strtoul(t.c_str(), nullptr, 10);
}

// Limits of what a USB sound card can report: a channel cluster counts its channels in one byte,
// no sample is wider than 64 bits, and no rate is above the highest the rate setter takes.
constexpr unsigned long maxChannels = 255;
constexpr unsigned long maxBits = 64;
constexpr unsigned long maxRate = 768000;

// Zero is treated like a missing number. Callers can therefore use value_or(0) and read 0 as "not
// known".
std::optional<unsigned long> numberWithin(const std::string& text, unsigned long highest)
{
    const auto value = wholeNumber(text);
    return value && *value > 0 && *value <= highest ? value : std::nullopt;
}

/** Bits of a sample format name: S16_LE, S24_3LE, S32_LE, U8, FLOAT_LE. */
uint32_t formatBits(const std::string& format)
{
    // FLOAT64 must be tested before FLOAT, which is its prefix; the other way round a 64-bit
    // format would count as 32 bits.
    if (startsWith(format, "FLOAT64"))
        return 64;

    if (startsWith(format, "FLOAT"))
        return 32;

    if (format.size() < 2 || (format[0] != 'S' && format[0] != 'U'))
        return 0;

    size_t end = 1;

    // For S24_3LE the scan stops at the underscore with end at 3, so substr(1, 2) gives "24". A
    // name without digits after the letter leaves an empty text and ends as 0.
    while (end < format.size() && end < 4 && format[end] >= '0' && format[end] <= '9')
        ++end;

    return uint32_t(numberWithin(format.substr(1, end - 1), maxBits).value_or(0));
}

/** "44100, 48000" or "8000 - 96000 (continuous)"; a later line replaces an earlier one. */
void parseRates(const std::string& text, StreamFormat& format)
{
    // Clearing first means that a later line that cannot be read leaves no rates at all, and
    // parseStreamInfo() then drops the alternate setting.
    format.rates.clear();
    format.continuous = false;
    // The spaces around the dash mark a range. In "8000 - 96000 (continuous)" the low end is the
    // text before it, and the high end is cut at the next space, which leaves "96000".
    const auto dash = text.find(" - ");

    if (dash != std::string::npos)
    {
        const auto low = numberWithin(text.substr(0, dash), maxRate);
        const auto rest = trim(text.substr(dash + 3));
        const auto high = numberWithin(rest.substr(0, rest.find(' ')), maxRate);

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
        if (auto rate = numberWithin(item, maxRate))
            format.rates.push_back(double(*rate));
}
} // namespace

bool StreamFormat::supports(double rate) const
{
    // With continuous set, rates holds the low and the high end, and both ends count as supported.
    if (continuous)
        return rates.size() == 2 && rate >= rates[0] && rate <= rates[1];

    // The listed rates are whole numbers stored as doubles, so an exact comparison is enough.
    return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

CardStreams parseStreamInfo(const std::string& text)
{
    CardStreams streams;
    std::vector<StreamFormat>* direction = nullptr;
    std::optional<StreamFormat> altset; // the alternate setting being read
    std::stringstream lines(text);
    std::string line;

    // Each alternate setting stands on its own: it is kept only when it named everything a
    // stream needs, and nothing of it carries over to the next.
    const auto finishAltset = [&]
    {
        // The direction is set whenever altset holds a value, because an alternate setting is
        // opened only after a Playback or Capture heading. An entry without channels, sample size
        // or rates is dropped.
        if (altset && altset->channels > 0 && altset->bits > 0 && !altset->rates.empty())
            direction->push_back(std::move(*altset));

        altset.reset();
    };

    while (std::getline(lines, line))
    {
        const auto t = trim(line);

        if (t == "Playback:" || t == "Capture:")
        {
            // The open entry has to be stored before the direction changes, or the last playback
            // format would land in the capture list.
            finishAltset();
            direction = t == "Playback:" ? &streams.playback : &streams.capture;
        }
        // "Altset 2" opens a format; "Altset = 2" is the running stream's status.
        else if (startsWith(t, "Altset ") && t.find('=') == std::string::npos)
        {
            finishAltset();

            if (direction != nullptr)
                altset.emplace();
        }
        else if (startsWith(t, "Interface ") || startsWith(t, "Status:"))
            finishAltset();
        else if (!altset)
            continue;
        else if (startsWith(t, "Format: "))
        {
            // The format name gives the size only while none is known, and a valid "Bits: " line
            // overrides it in either order. S32_LE with "Bits: 24" therefore ends as 24 bits, the
            // size the card really uses.
            if (altset->bits == 0)
                altset->bits = formatBits(trim(t.substr(8)));
        }
        else if (startsWith(t, "Channels: "))
            altset->channels = uint32_t(numberWithin(t.substr(10), maxChannels).value_or(0));
        else if (startsWith(t, "Bits: "))
        {
            if (auto bits = numberWithin(t.substr(6), maxBits))
                altset->bits = uint32_t(*bits);
        }
        else if (startsWith(t, "Rates: "))
            parseRates(t.substr(7), *altset);
    }

    // The last alternate setting has no following heading to close it, so the end of the text
    // does.
    finishAltset();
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

        // Lines without the bracketed id, such as the second line of an entry, are passed over.
        if (bracket == std::string::npos || close == std::string::npos || close < bracket)
            continue;

        // In the sample line the bracket is found at position 2, so " 1" is read as card 1. After
        // "]: " the text is "USB-Audio - Vantor k6", and the name is what follows the first " - ".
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

        // For "rate: 48000 (48000/1)" the next space is at 11, which gives five characters,
        // "48000". Without a space the count becomes huge and substr() stops at the end of the
        // line.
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

    // A file longer than the limit is cut, not refused: reading stops once the text has reached
    // the limit, and the block fetched last is left out.
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0 && text.size() < limit)
        text.append(buffer, got);

    // The error flag belongs to the stream, so it must be read before fclose(). A failed read
    // gives an empty result, not the part that was read.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);

    if (failed)
        return std::nullopt;

    return text;
}

std::optional<double> readRunningRate(int number)
{
    const auto card = "/proc/asound/card" + std::to_string(number);

    // Playback is asked first, and capture counts only when playback gives no rate, for example
    // because that substream is closed or absent.
    for (const char* substream : {"/pcm0p/sub0/hw_params", "/pcm0c/sub0/hw_params"})
        if (auto text = readTextFile(card + substream))
            if (auto rate = parseHwParamsRate(*text))
                return rate;

    return std::nullopt;
}
} // namespace vantor::platform
