// Clip references in a creature record: "urn:index:" followed by a clip's index in its model's
// file, turned into the clip's name before the record is loaded.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

class V2CarFile;

class KRClipReferences {
public:
    // Rewrites every string of the record that is an index reference of the model into the
    // clip's name, in arrays and objects at any depth, except below a "victimBody" member (its
    // clips belong to the victim's model). A reference past the model's clips becomes the empty
    // string and is logged with the creature's `name` ("A model" when empty).
    static void resolve(nlohmann::json& record, const V2CarFile& model, const std::string& name);
};
