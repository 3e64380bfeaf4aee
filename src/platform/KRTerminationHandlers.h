// Turns SIGINT, SIGTERM and SIGHUP into an orderly close request that the main loop polls;
// a second such signal ends the process at once with status 128 plus the signal number.
#pragma once

void installTerminationHandlers();
// Whether a termination signal has asked the program to close.
bool krTerminationRequested();
