#include "support/ScriptedClock.h"

#include "platform/KRClock.h"

namespace krtest {

namespace {

double g_seconds = 0.0;

double scriptedSeconds() { return g_seconds; }

} // namespace

ScriptedClock::ScriptedClock(double seconds)
{
    g_seconds = seconds;
    krSetClockSource(scriptedSeconds);
}

ScriptedClock::~ScriptedClock() { krSetClockSource(nullptr); }

void ScriptedClock::set(double seconds) { g_seconds = seconds; }

void ScriptedClock::advance(double seconds) { g_seconds += seconds; }

} // namespace krtest
