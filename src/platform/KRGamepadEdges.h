// Press edges of the gamepad for one input handler: each handler owns one, so two handlers
// each see one press of the same button.
#pragma once
#include <array>

struct KRKeyBinding;

class KRGamepadEdges {
public:
    // True once per press of a button 0..14 that is held and not consumed.
    bool justPressed(int button);
    // True once when an axis goes past the threshold in a direction (-1 or +1).
    bool axisJustPressed(int axis, int direction);
    // The binding's button or axis part went down; both edge flags are updated on every call.
    bool bindingJustPressed(const KRKeyBinding& binding);
    // Takes what is held now as already seen, so held inputs do not fire.
    void reseed();
    void clear();

private:
    static int axisSlot(int axis, int direction) { return axis * 2 + (direction > 0 ? 1 : 0); }

    std::array<bool, 15> m_buttonWasActive{};
    std::array<bool, 12> m_axisWasActive{}; // per axis: the negative direction, then the positive
};
