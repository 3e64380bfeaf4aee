#include "main/KRProcessRecord.h"

#include "audio/LocalAudioManager.h"
#include "main/KRShutdown.h"
#include "menus/KRMenuSystem.h"
#include "platform/DebugConfig.h"
#include "mods/KRModLoader.h"
#include "network/KRDiscordPresence.h"
#include "network/NetworkManager.h"
#include "platform/shell/LocalVideoManager.h"
#include "render/KRFrameLimiter.h"
#include "resources/PathResolver.h"
#include "rhi/KRRhiDevice.h"
#include "world/KRTerrainModificationSystem.h"

KRProcessRecord::KRProcessRecord() : debug(&DebugConfig::getInstance()) {}

KRProcessRecord::~KRProcessRecord() { KRShutdown::releaseProcess(*this); }
