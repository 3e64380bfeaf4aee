// Test headers used by every test executable, compiled once.
#pragma once
#include "pch.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
