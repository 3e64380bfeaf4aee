// Headers used across most areas, compiled once.
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

// The JSON value type and its reader and writer are compiled once, in cmake/json_instances.cpp,
// instead of in every file that reads or writes JSON: about a third of such a file's compile time.
// (The iterators are left out: some of their members do not compile for every instance.)
namespace kr_json_instances {
using StringInput = nlohmann::detail::iterator_input_adapter<std::string::const_iterator>;
using StreamInput = nlohmann::detail::input_stream_adapter;
}
extern template class nlohmann::basic_json<>;
extern template class nlohmann::detail::parser<nlohmann::json, kr_json_instances::StreamInput>;
extern template class nlohmann::detail::lexer<nlohmann::json, kr_json_instances::StreamInput>;
extern template class nlohmann::detail::parser<nlohmann::json, kr_json_instances::StringInput>;
extern template class nlohmann::detail::lexer<nlohmann::json, kr_json_instances::StringInput>;
extern template class nlohmann::detail::serializer<nlohmann::json>;
extern template class nlohmann::detail::json_sax_dom_parser<nlohmann::json>;
extern template class nlohmann::detail::json_sax_dom_callback_parser<nlohmann::json>;
