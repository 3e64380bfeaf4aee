// The configuration step of start-up: picks the file (--config, else the profile's own copy,
// else the runtime folder's), loads it with one fallback, and re-reads the game content.
#pragma once

class KRGameConfiguration;
struct KRLaunchOptions;

class KRConfigStartup {
public:
    // Loads the start-up configuration into `config`. False when the program must stop: the
    // chosen file failed and there was no user copy to fall back from, or the fallback failed too.
    // userConfigUsed tells whether the profile's own copy was chosen.
    static bool load(KRGameConfiguration& config, const KRLaunchOptions& options, bool& userConfigUsed);
    // Re-reads the game content of the program's own config.json over a user copy or for a server.
    static void loadBaseContent(KRGameConfiguration& config, const KRLaunchOptions& options, bool userConfigUsed);
};
