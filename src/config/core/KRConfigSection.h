// One JSON object of a configuration document seen through the shared reading rules:
// keys read with a default (a present value must convert, else KRConfigTypeError names the
// key's whole path), keys read only when of their type, and clamps applied before any
// conversion to a narrower type.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

// A present value whose JSON type cannot become the member's type. The message begins with
// the key's path ("video.width: type must be number, but is string").
class KRConfigTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Holds a value to [low, high]; low wins when the bounds cross.
template <typename T>
T krClamp(T value, T low, T high)
{
    if (value > high) value = high;
    if (value < low) value = low;
    return value;
}

// The text in double quotes with its quotes and backslashes escaped, as messages name a path.
std::string krQuoted(const std::string& text);

class KRConfigSection {
public:
    // `path` names the object in messages ("video", "map.weather").
    KRConfigSection(const nlohmann::json& object, std::string path);

    // The member `key` of `parent` as a section when `parent` is an object and the member is one.
    static std::optional<KRConfigSection> find(const nlohmann::json& parent, const char* key,
                                               const std::string& path);
    // A member that is either a switch (true or false) or an object of settings.
    struct SwitchOrBlock {
        bool present = false;           // a switch or an object was given
        std::optional<bool> enabled;    // the switch, when it was one
        const nlohmann::json* block = nullptr; // the object, when it was one
    };
    // The member `key` of `parent` as a switch or a block; absent or of another type (or a parent
    // that isn't an object), nothing is present.
    static SwitchOrBlock switchOrBlock(const nlohmann::json& parent, const char* key);
    // The member `key` of this section as a section when it is an object.
    std::optional<KRConfigSection> child(const char* key) const;

    const nlohmann::json& object() const { return m_object; }
    const std::string& path() const { return m_path; }
    std::string pathOf(const char* key) const;
    bool has(const char* key) const;
    // The member, or null when absent.
    const nlohmann::json* get(const char* key) const;

    // Read with a default: an absent key keeps the member; a present one must convert.
    // Numbers accept any JSON number and booleans (true is 1); integer members truncate toward
    // zero after holding the value to the member's range. Booleans and texts accept only their type.
    void read(const char* key, bool& member) const;
    void read(const char* key, float& member) const;
    void read(const char* key, double& member) const;
    void read(const char* key, std::int32_t& member) const;
    void read(const char* key, std::uint64_t& member) const;
    void read(const char* key, std::string& member) const;
    // Read with a default, then held to [low, high] (before any narrowing conversion).
    void read(const char* key, float& member, float low, float high) const;
    void read(const char* key, std::int32_t& member, std::int32_t low, std::int32_t high) const;

    // Read with a literal default: the default when absent, else the converted value.
    template <typename T>
    T value(const char* key, T fallback) const
    {
        read(key, fallback);
        return fallback;
    }

    // Read when of its type: other JSON types are ignored. True when the member was set.
    bool readIfBool(const char* key, bool& member) const;
    bool readIfNumber(const char* key, float& member) const;
    bool readIfNumber(const char* key, float& member, float low, float high) const;
    bool readIfNumber(const char* key, std::int32_t& member, std::int32_t low, std::int32_t high) const;
    bool readIfString(const char* key, std::string& member) const;

    // Raises the type error of a value that is not of the expected JSON type.
    [[noreturn]] static void typeError(const std::string& path, const char* expected, const nlohmann::json& value);
    // Raises the type error unless the value is an object (an element of a list of entries).
    static void requireObject(const nlohmann::json& value, const std::string& path);
    // Runs a reader of another subsystem that raises the JSON library's type errors, turning
    // them into the type error of this path.
    static void nameTypeErrors(const std::string& path, const std::function<void()>& read);

    // Conversions of one JSON value under the reading rules; `path` names it in the error.
    static double numberOf(const nlohmann::json& value, const std::string& path);
    static bool boolOf(const nlohmann::json& value, const std::string& path);
    static std::string stringOf(const nlohmann::json& value, const std::string& path);
    // A double held to the int32 range, then truncated toward zero.
    static std::int32_t toInt32(double value);
    // A double held to the float range.
    static float toFloat(double value);

private:
    const nlohmann::json& m_object;
    std::string m_path;
};
