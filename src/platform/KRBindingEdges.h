// Press edges of key bindings for one input handler: a binding held across frames reports one
// press, and a key shared by two bindings keeps one state per edge object.
#pragma once
#include <map>

#include "platform/KRGamepadEdges.h"

struct KRInputFrame;
struct KRKeyBinding;

class KRBindingEdges {
public:
    // Some part of the binding went down since this object last looked at it.
    bool justPressed(const KRInputFrame* frame, const KRKeyBinding& binding);

private:
    static bool edge(std::map<int, bool>& wasDown, int code, bool down);

    std::map<int, bool> m_keyWasDown;
    std::map<int, bool> m_mouseWasDown;
    KRGamepadEdges m_pad;
};
