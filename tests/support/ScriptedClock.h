// The process clock driven by hand while an instance lives: the time is what the test sets.
#pragma once

namespace krtest {

class ScriptedClock {
public:
    explicit ScriptedClock(double seconds = 0.0);   // installs itself as the clock's source
    ~ScriptedClock();                               // restores the steady clock
    ScriptedClock(const ScriptedClock&) = delete;
    ScriptedClock& operator=(const ScriptedClock&) = delete;

    void set(double seconds);
    void advance(double seconds);
};

} // namespace krtest
