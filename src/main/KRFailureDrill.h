// A run that fails on purpose, so the failure exits can be exercised end to end: the environment
// variable "KR_FAILURE_DRILL", read once as the process starts, names the place that fails.
//   frame          a game frame throws a standard exception
//   frame-unknown  a game frame throws an exception of another type
//   setup          the session set-up's world loading step throws a standard exception
// Any other value (or none) fails nowhere.
#pragma once
#include <string>

class KRFailureDrill {
public:
    enum Kind { None, FrameException, FrameUnknown, SetupStep };
    // What the "frame-unknown" drill throws: deliberately not a standard exception.
    struct Fault {};

    KRFailureDrill() = default;
    explicit KRFailureDrill(Kind kind) : m_kind(kind) {}

    static KRFailureDrill fromEnvironment();
    static Kind parse(const std::string& text);
    static const char* name(Kind kind);

    Kind kind() const { return m_kind; }
    // Throws when the drill names a game frame.
    void duringFrame() const;
    // Throws when the drill names the set-up's world loading.
    void duringSetup() const;

private:
    Kind m_kind = None;
};
