// Connects the entry point's service seams to the services this program is built with: the AI
// worker pool with its queue of creature sounds, and model geometry's shader device and caches.
// It also gives the terrain its map ray scene, whose creatures are posed on the AI worker pool.
#pragma once

struct KRServiceSeams;

class KRServiceWiring {
public:
    static void install(KRServiceSeams& services);
};
