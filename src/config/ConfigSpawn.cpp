#include "config/ConfigSpawn.h"

std::string ConfigSpawn::displayName() const {
    auto attach = json.find("attachAI");
    if (json.is_object() && attach != json.end() && attach->is_object()) {
        auto args = attach->find("args");
        if (args != attach->end() && args->is_object()) {
            for (const char* key : {"displayName", "name"}) {
                auto text = args->find(key);
                if (text != args->end() && text->is_string() && !text->get_ref<const std::string&>().empty())
                    return text->get<std::string>();
            }
        }
    }
    return name;
}
