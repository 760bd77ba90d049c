#pragma once

#include "SettingsLocation.h"

#include <gtest/gtest.h>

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
