// A classic creature: its AI step, movement and senses. Every creature reaches the session's
// path-finding service through the class-wide pointer the entry point sets after making it.
#pragma once

class KRPathfindingService;

class KRClassicAIController {
public:
    // The session's path-finding service; null outside a session.
    static KRPathfindingService* s_pathfindingService;
};
