#include "session/KRSessionRequests.h"

bool g_requestExitToMenu = false;
bool g_requestSoftRestart = false;
bool g_requestChangeHunt = false;
