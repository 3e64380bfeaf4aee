#include "config/core/KRConfigSection.h"

#include <iomanip>
#include <sstream>

#include <cfloat>
#include <cmath>
#include <limits>

using nlohmann::json;

namespace {

[[noreturn]] void throwTypeError(const std::string& path, const char* expected, const json& value)
{
    throw KRConfigTypeError(path + ": type must be " + expected + ", but is " + value.type_name());
}

} // namespace

KRConfigSection::KRConfigSection(const json& object, std::string path)
    : m_object(object), m_path(std::move(path))
{
}

KRConfigSection::SwitchOrBlock KRConfigSection::switchOrBlock(const json& parent, const char* key)
{
    SwitchOrBlock member;
    if (!parent.is_object()) return member;
    const auto it = parent.find(key);
    if (it == parent.end()) return member;
    if (it->is_boolean()) {
        member.present = true;
        member.enabled = it->get<bool>();
    } else if (it->is_object()) {
        member.present = true;
        member.block = &*it;
    }
    return member;
}

std::optional<KRConfigSection> KRConfigSection::find(const json& parent, const char* key,
                                                     const std::string& path)
{
    if (!parent.is_object()) return std::nullopt;
    auto it = parent.find(key);
    if (it == parent.end() || !it->is_object()) return std::nullopt;
    return KRConfigSection(*it, path);
}

std::optional<KRConfigSection> KRConfigSection::child(const char* key) const
{
    return find(m_object, key, pathOf(key));
}

std::string KRConfigSection::pathOf(const char* key) const
{
    return m_path.empty() ? std::string(key) : m_path + "." + key;
}

bool KRConfigSection::has(const char* key) const
{
    return get(key) != nullptr;
}

const json* KRConfigSection::get(const char* key) const
{
    if (!m_object.is_object()) return nullptr;
    auto it = m_object.find(key);
    return it == m_object.end() ? nullptr : &*it;
}

void KRConfigSection::typeError(const std::string& path, const char* expected, const json& value)
{
    throwTypeError(path, expected, value);
}

void KRConfigSection::requireObject(const json& value, const std::string& path)
{
    if (!value.is_object()) throwTypeError(path, "object", value);
}

void KRConfigSection::nameTypeErrors(const std::string& path, const std::function<void()>& read)
{
    try {
        read();
    } catch (const json::type_error& e) {
        throw KRConfigTypeError(path + ": " + e.what());
    }
}

double KRConfigSection::numberOf(const json& value, const std::string& path)
{
    switch (value.type()) {
    case json::value_t::number_integer: return static_cast<double>(value.get<std::int64_t>());
    case json::value_t::number_unsigned: return static_cast<double>(value.get<std::uint64_t>());
    case json::value_t::number_float: return value.get<double>();
    case json::value_t::boolean: return value.get<bool>() ? 1.0 : 0.0;
    default: throwTypeError(path, "number", value);
    }
}

bool KRConfigSection::boolOf(const json& value, const std::string& path)
{
    if (!value.is_boolean()) throwTypeError(path, "boolean", value);
    return value.get<bool>();
}

std::string KRConfigSection::stringOf(const json& value, const std::string& path)
{
    if (!value.is_string()) throwTypeError(path, "string", value);
    return value.get<std::string>();
}

std::int32_t KRConfigSection::toInt32(double value)
{
    if (std::isnan(value)) return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(krClamp(value, low, high)));
}

float KRConfigSection::toFloat(double value)
{
    if (std::isnan(value)) return static_cast<float>(value);
    return static_cast<float>(krClamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

void KRConfigSection::read(const char* key, bool& member) const
{
    if (const json* v = get(key)) member = boolOf(*v, pathOf(key));
}

void KRConfigSection::read(const char* key, float& member) const
{
    if (const json* v = get(key)) member = toFloat(numberOf(*v, pathOf(key)));
}

void KRConfigSection::read(const char* key, double& member) const
{
    if (const json* v = get(key)) member = numberOf(*v, pathOf(key));
}

void KRConfigSection::read(const char* key, std::int32_t& member) const
{
    if (const json* v = get(key)) member = toInt32(numberOf(*v, pathOf(key)));
}

void KRConfigSection::read(const char* key, std::uint64_t& member) const
{
    const json* v = get(key);
    if (!v) return;
    if (v->is_number_unsigned()) {
        member = v->get<std::uint64_t>();
        return;
    }
    const double number = numberOf(*v, pathOf(key));
    constexpr double high = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
    member = number <= 0 ? 0 : number >= high ? std::numeric_limits<std::uint64_t>::max()
                                              : static_cast<std::uint64_t>(number);
}

void KRConfigSection::read(const char* key, std::string& member) const
{
    if (const json* v = get(key)) member = stringOf(*v, pathOf(key));
}

void KRConfigSection::read(const char* key, float& member, float low, float high) const
{
    if (const json* v = get(key))
        member = static_cast<float>(krClamp(numberOf(*v, pathOf(key)), double(low), double(high)));
}

void KRConfigSection::read(const char* key, std::int32_t& member, std::int32_t low, std::int32_t high) const
{
    if (const json* v = get(key))
        member = toInt32(krClamp(numberOf(*v, pathOf(key)), double(low), double(high)));
}

bool KRConfigSection::readIfBool(const char* key, bool& member) const
{
    const json* v = get(key);
    if (!v || !v->is_boolean()) return false;
    member = v->get<bool>();
    return true;
}

bool KRConfigSection::readIfNumber(const char* key, float& member) const
{
    const json* v = get(key);
    if (!v || !v->is_number()) return false;
    member = toFloat(v->get<double>());
    return true;
}

bool KRConfigSection::readIfNumber(const char* key, float& member, float low, float high) const
{
    const json* v = get(key);
    if (!v || !v->is_number()) return false;
    member = static_cast<float>(krClamp(v->get<double>(), double(low), double(high)));
    return true;
}

bool KRConfigSection::readIfNumber(const char* key, std::int32_t& member, std::int32_t low,
                                   std::int32_t high) const
{
    const json* v = get(key);
    if (!v || !v->is_number()) return false;
    member = toInt32(krClamp(v->get<double>(), double(low), double(high)));
    return true;
}

bool KRConfigSection::readIfString(const char* key, std::string& member) const
{
    const json* v = get(key);
    if (!v || !v->is_string()) return false;
    member = v->get<std::string>();
    return true;
}

std::string krQuoted(const std::string& text)
{
    std::ostringstream out;
    out << std::quoted(text);
    return out.str();
}
