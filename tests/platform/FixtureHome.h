// A test fixture with a home folder of its own: HOME points at a fresh folder and the XDG
// variables are unset, so the user folders take their home-relative defaults.
#pragma once
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace krtest {

class FixtureHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_environment.set("HOME", m_home.path().string());
        m_environment.unset("XDG_DATA_HOME");
        m_environment.unset("XDG_CACHE_HOME");
    }

    std::filesystem::path dataBase() const { return m_home / ".local/share"; }
    std::filesystem::path cacheBase() const { return m_home / ".cache"; }

    TempDirectory m_home;
    ScopedEnvironment m_environment;
};

} // namespace krtest
