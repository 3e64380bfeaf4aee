// The storm switch of test runs: KR_STORM=insane turns every weather into a full storm.
#pragma once

// Read from the environment on the first call and kept for the life of the process.
bool krInsaneStorm();
// The switch for a value of KR_STORM (null when unset).
bool krStormSwitchFrom(const char* value);
// Forgets the kept answer, so that the next krInsaneStorm() reads the environment again (tests).
void krResetStormSwitch();
