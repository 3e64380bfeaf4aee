#include "rhi/KRRhiShaderArtefacts.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "rhi/KREmbeddedShaders.h"

namespace {

struct Table {
    bool readable = false;
    nlohmann::json manifest;
    std::map<std::string, const nlohmann::json*> variants;
    const std::uint8_t* packStart = nullptr;
    std::size_t packSize = 0;
};

std::string stageKey(const std::string& path)
{
    if (path.empty())
        return {};
    const std::string key = KR::EmbeddedShaders::keyForPath(path);
    return key.empty() ? path : key;
}

std::string textOf(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::unique_ptr<Table> buildTable(const std::string& text, const std::uint8_t* packStart, std::size_t packSize)
{
    auto table = std::make_unique<Table>();
    table->packStart = packSize ? packStart : nullptr;
    table->packSize = packStart ? packSize : 0;
    if (text.empty())
        return table;
    try {
        table->manifest = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        std::printf("[ShaderArtefacts] manifest unreadable: %s\n", error.what());
        return table;
    }
    table->readable = true;
    for (const nlohmann::json& program : table->manifest.at("programs")) {
        for (const nlohmann::json& variant : program.at("variants")) {
            KRRhiShaderArtefacts::ProgramKey key{textOf(program, "vs"), textOf(program, "fs"), textOf(program, "tcs"),
                                                 textOf(program, "tes"), {}};
            for (const nlohmann::json& define : variant.at("defines"))
                key.defines.push_back(define.get<std::string>());
            std::sort(key.defines.begin(), key.defines.end());
            table->variants[KRRhiShaderArtefacts::describe(key)] = &variant;
            if (!key.tcs.empty()) {
                key.tcs.clear();
                key.tes.clear();
                table->variants[KRRhiShaderArtefacts::describe(key)] = &variant;
            }
        }
    }
    return table;
}

// Every table ever made stays alive, so pointers handed out remain valid for the whole run.
struct Tables {
    std::mutex mutex;
    std::vector<std::unique_ptr<Table>> all;
    Table* current = nullptr;
};

Tables& tables()
{
    static Tables instance;
    return instance;
}

const Table& table()
{
    Tables& state = tables();
    std::lock_guard lock(state.mutex);
    if (!state.current) {
        std::string text;
        for (const char* const* piece = KRRhiShaderArtefacts::manifestChunks(); *piece; ++piece)
            text += *piece;
        state.all.push_back(buildTable(text, nullptr, 0));
        state.current = state.all.back().get();
    }
    return *state.current;
}

std::uint64_t unsignedMember(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    return found != object.end() && found->is_number() ? found->get<std::uint64_t>() : 0;
}

} // namespace

const char* const* KRRhiShaderArtefacts::manifestChunks()
{
    static const char* const none[] = {nullptr};
    return none;
}

void KRRhiShaderArtefacts::inject(const std::string& manifestText, const std::uint8_t* packStart, std::size_t packSize)
{
    auto replacement = buildTable(manifestText, packStart, packSize);
    Tables& state = tables();
    std::lock_guard lock(state.mutex);
    state.all.push_back(std::move(replacement));
    state.current = state.all.back().get();
}

KRRhiShaderArtefacts::ProgramKey KRRhiShaderArtefacts::keyFor(const std::string& vertex, const std::string& fragment,
                                                              const std::string& tessControl, const std::string& tessEval,
                                                              const std::string& definesText)
{
    ProgramKey key{stageKey(vertex), stageKey(fragment), stageKey(tessControl), stageKey(tessEval), {}};
    std::istringstream lines(definesText);
    std::string line;
    while (std::getline(lines, line)) {
        const auto directive = line.find("#define");
        if (directive == std::string::npos)
            continue;
        std::istringstream words(line.substr(directive + 7));
        std::string name;
        if (words >> name)
            key.defines.push_back(name);
    }
    std::sort(key.defines.begin(), key.defines.end());
    return key;
}

std::string KRRhiShaderArtefacts::describe(const ProgramKey& key)
{
    std::string text = key.vs + " + " + key.fs;
    if (!key.tcs.empty())
        text += " + " + key.tcs + " + " + key.tes;
    if (!key.defines.empty()) {
        text += " [";
        for (std::size_t i = 0; i < key.defines.size(); ++i)
            text += (i ? " " : "") + key.defines[i];
        text += "]";
    }
    return text;
}

bool KRRhiShaderArtefacts::available()
{
    return table().readable;
}

const nlohmann::json* KRRhiShaderArtefacts::find(const ProgramKey& key)
{
    const Table& current = table();
    const auto found = current.variants.find(describe(key));
    return found == current.variants.end() ? nullptr : found->second;
}

const nlohmann::json* KRRhiShaderArtefacts::topLevel(const std::string& name)
{
    const Table& current = table();
    if (!current.readable || !current.manifest.is_object())
        return nullptr;
    const auto found = current.manifest.find(name);
    return found == current.manifest.end() ? nullptr : &*found;
}

std::pair<const std::uint8_t*, std::size_t> KRRhiShaderArtefacts::pack()
{
    const Table& current = table();
    return {current.packStart, current.packSize};
}

std::pair<const std::uint8_t*, std::size_t> KRRhiShaderArtefacts::blob(const nlohmann::json* reference)
{
    if (!reference || !reference->is_object())
        return {nullptr, 0};
    const auto [start, packSize] = pack();
    const std::uint64_t offset = unsignedMember(*reference, "offset");
    const std::uint64_t size = unsignedMember(*reference, "size");
    if (size == 0 || !start || offset >= packSize)
        return {nullptr, 0};
    const std::uint64_t remaining = packSize - offset;
    if (size == std::numeric_limits<std::uint64_t>::max())
        return {start + offset, static_cast<std::size_t>(remaining)};
    // Compared against what remains, so offset + size cannot wrap past the check.
    if (size > remaining)
        return {nullptr, 0};
    return {start + offset, static_cast<std::size_t>(size)};
}
