// Requests that any code may raise during a game session; the entry point's loops act on them.
#pragma once

// Leave the session for the menu (or, without a menu, end the program).
extern bool g_requestExitToMenu;
// Restart the hunt in place at the next frame start, without leaving the session.
extern bool g_requestSoftRestart;
// Leave the session to start another hunt (raised together with g_requestExitToMenu).
extern bool g_requestChangeHunt;
