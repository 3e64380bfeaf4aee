// The JSON reader and writer, compiled once for every area (pch.h declares them extern).
#include "pch.h"
template class nlohmann::detail::parser<nlohmann::json, kr_json_instances::StreamInput>;
template class nlohmann::detail::lexer<nlohmann::json, kr_json_instances::StreamInput>;
template class nlohmann::detail::parser<nlohmann::json, kr_json_instances::StringInput>;
template class nlohmann::detail::lexer<nlohmann::json, kr_json_instances::StringInput>;
template class nlohmann::detail::serializer<nlohmann::json>;
template class nlohmann::detail::json_sax_dom_parser<nlohmann::json>;
template class nlohmann::detail::json_sax_dom_callback_parser<nlohmann::json>;
