// The names of the records nested in KRGameConfiguration. Each record is defined in a header
// of its own; KRGameConfiguration derives from this class, so that
// KRGameConfiguration::VideoConfig and the like name them.
#pragma once

class KRGameConfigurationRecords {
public:
    struct VideoConfig;
    struct CameraConfig;
    struct SunConfig;
    struct UIConfig;
    struct MapConfig;
    struct WeatherPatternConfig;
    struct WeatherConfig;
    struct WeaponConfig;
    struct PickupConfig;
    struct EngagementConfig;
    struct AudioMixConfig;
    struct VoiceChatConfig;
    struct CreatureSpacingConfig;
    struct MultiplayerConfig;

    bool operator==(const KRGameConfigurationRecords&) const = default;
};
