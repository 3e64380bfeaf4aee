// The Lua host a session's pack brains share: one sandboxed state in which every brain gets an
// environment of its own. The pack script director makes it when the first brain is made and
// hands it to every brain after; only the brains look inside.
#pragma once

namespace scripting {

class KRScriptHost {
public:
    virtual ~KRScriptHost() = default;
};

} // namespace scripting
