// The process clock: seconds of a steady clock since a process-wide epoch taken on first use.
#pragma once

double krClockSeconds();

// Replaces the clock's source (tests drive time by hand); null restores the steady clock.
using KRClockSource = double (*)();
void krSetClockSource(KRClockSource source);
