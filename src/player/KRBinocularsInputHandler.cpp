#include "player/KRBinocularsInputHandler.h"

// The zoom steps come with the binoculars view; until then the hunter's own bindings act.
int KRBinocularsInputHandler::ProcessInput(const KRInputFrame*) { return NotHandled; }
