#include "network/KRRespawnChoiceInputHandler.h"

bool KRRespawnChoiceInputHandler::ProcessInput(const KRInputFrame* frame) { return frame != nullptr && choiceShowing; }
