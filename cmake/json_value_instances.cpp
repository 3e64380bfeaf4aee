// The JSON value type, compiled once for every area (pch.h declares it extern).
#include "pch.h"
template class nlohmann::basic_json<>;
