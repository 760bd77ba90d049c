#pragma once

#include "SettingsLocation.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

/** Points the panel's application-data folder at a fresh temporary folder for each test. */
class TemporaryAppDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        appData = juce::File::getSpecialLocation(juce::File::tempDirectory)
                      .getNonexistentChildFile("vantor-settings-test", {}, false);
        ASSERT_TRUE(appData.createDirectory());
        SettingsLocation::setApplicationDataFolder(appData);
        ASSERT_TRUE(SettingsLocation::getSettingsFolder().createDirectory());
    }

    void TearDown() override
    {
        SettingsLocation::setApplicationDataFolder({});
        appData.deleteRecursively();
    }

    juce::File appData;
};

/** Runs a write with files capped at 4 KiB, so that it cannot be written in full whoever runs the
    test; false when the cap could not be set. */
inline bool runWithSmallFileSizeLimit(const std::function<void()>& write)
{
    struct rlimit previous = {};
    if (::getrlimit(RLIMIT_FSIZE, &previous) != 0)
        return false;
    struct rlimit small = previous;
    small.rlim_cur = 4096;

    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const bool limited = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    if (limited)
        write();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    return limited;
}
