// Gives a variable (a process-wide switch such as V2MapFile::s_postProcess) a value for one
// scope and restores the previous value after it, also when the scope is left by an exception.
#pragma once

namespace krtest {

template <typename T>
class ScopedValue {
public:
    ScopedValue(T& variable, T value) : m_variable(variable), m_saved(variable) { m_variable = value; }
    ~ScopedValue() { m_variable = m_saved; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_variable;
    T m_saved;
};

} // namespace krtest
