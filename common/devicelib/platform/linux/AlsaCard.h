#pragma once

// What the kernel's sound driver tells about a USB sound card through
// /proc/asound: its short name, the formats of its streams and the rate a
// running stream uses. The parsers take the files' text, so odd or cut
// files give empty results instead of guesses.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantor::platform
{
struct StreamFormat
{
    uint32_t channels = 0;
    uint32_t bits = 0;
    std::vector<double> rates; // the two ends when continuous
    bool continuous = false;

    bool supports(double rate) const;
};

struct CardStreams
{
    // One entry per alternate setting that names its channels, its sample size and a rate.
    std::vector<StreamFormat> playback, capture;
};

/** Reads /proc/asound/cardN/stream0. */
CardStreams parseStreamInfo(const std::string& text);

/** The short name of card `number` in /proc/asound/cards. */
std::optional<std::string> parseCardName(const std::string& cardsList, int number);

/** The rate of an open substream's hw_params; empty when it is closed. */
std::optional<double> parseHwParamsRate(const std::string& text);

/** A small text file whole; empty when it cannot be read. */
std::optional<std::string> readTextFile(const std::string& path);

/** The rate card `number` runs at now, from its first playback or capture substream. */
std::optional<double> readRunningRate(int number);
} // namespace vantor::platform
