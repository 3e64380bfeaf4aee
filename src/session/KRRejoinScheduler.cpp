#include "session/KRRejoinScheduler.h"

#include <iostream>

bool KRRejoinScheduler::schedule(const JoinServerConfig& target, const std::string& reason, double now)
{
    if (target.joinCode.empty())
        return false;
    if (attempts >= kMaxAttempts) {
        std::cout << "[Rejoin] Giving up after " << attempts << " attempts (" << reason << ")\n";
        return false;
    }
    ++attempts;
    join = target;
    join.joinSession = false;
    pending = true;
    const double delay = attempts * kDelayStepSeconds;
    at = now + delay;
    std::cout << "[Rejoin] " << reason << " — retrying in " << delay << "s (attempt " << attempts << "/"
              << kMaxAttempts << ")\n";
    return true;
}

void KRRejoinScheduler::succeeded()
{
    attempts = 0;
    pending = false;
}

void KRRejoinScheduler::stop()
{
    attempts = kMaxAttempts;
    pending = false;
}
