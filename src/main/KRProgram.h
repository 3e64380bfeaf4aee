// The whole program over its stretches: start-up, then menu passes and game sessions until the
// window closes, then the shutdown; every exception that escapes is reported by the outer handlers.
#pragma once
#include <functional>

class KRProgram {
public:
    // The program's exit status (the clean shutdown ends the process itself with status 0).
    static int run(int argc, char** argv);
    // Runs body inside the outer handlers: an escaping exception is reported and gives status 1.
    static int guarded(const std::function<int()>& body);

private:
    static int runProcess(int argc, char** argv);
};
