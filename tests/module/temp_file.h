// Paths for the tests' scratch files, unique per test process so parallel runs never meet.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

inline std::string tempPath(const std::string& name)
{
    return ::testing::TempDir() + "velmor-" + std::to_string(getpid()) + "-" + name;
}
