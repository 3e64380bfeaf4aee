#include "AreaDeclarations.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string word; in >> word;)
        result.push_back(word);
    return result;
}

std::string joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

} // namespace

std::optional<AreaDeclarations> AreaDeclarations::read(const std::filesystem::path& file, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    AreaDeclarations result;
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        const auto space = line.find(' ');
        const std::string kind = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (kind == "area") {
            result.m_areas.push_back({rest, {}, {}});
        } else if (kind == "uses" && !result.m_areas.empty()) {
            result.m_areas.back().uses = words(rest);
        } else if (kind == "about" && !result.m_areas.empty()) {
            result.m_areas.back().about = rest;
        } else if (kind == "tie" && words(rest).size() >= 2) {
            const auto parts = words(rest);
            const auto reasonAt = rest.find(parts[1]) + parts[1].size();
            result.m_ties.push_back({parts[0], parts[1], reasonAt < rest.size() ? rest.substr(reasonAt + 1) : ""});
        } else {
            error = file.string() + ":" + std::to_string(lineNumber) + ": not a declaration: " + line;
            return std::nullopt;
        }
    }
    return result;
}

const AreaDeclarations::Area* AreaDeclarations::find(const std::string& name) const
{
    const int index = indexOf(name);
    return index < 0 ? nullptr : &m_areas[index];
}

int AreaDeclarations::indexOf(const std::string& name) const
{
    for (std::size_t i = 0; i < m_areas.size(); ++i) {
        if (m_areas[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

std::string AreaDeclarations::areaOf(const std::string& path) const
{
    std::string best;
    for (const auto& area : m_areas) {
        const bool inside = path.size() > area.name.size() && path.compare(0, area.name.size(), area.name) == 0 &&
                            path[area.name.size()] == '/';
        if (inside && area.name.size() > best.size())
            best = area.name;
    }
    return best;
}

bool AreaDeclarations::declaresUse(const std::string& user, const std::string& used) const
{
    if (user == used)
        return true;
    const Area* area = find(user);
    return area && std::find(area->uses.begin(), area->uses.end(), used) != area->uses.end();
}

bool AreaDeclarations::tieAllowed(const std::string& a, const std::string& b) const
{
    return std::any_of(m_ties.begin(), m_ties.end(), [&](const Tie& tie) {
        return (tie.first == a && tie.second == b) || (tie.first == b && tie.second == a);
    });
}

std::vector<std::vector<std::string>> AreaDeclarations::undeclaredCycles() const
{
    std::vector<std::vector<std::string>> cycles;
    std::map<std::string, int> state; // 1 on the walk's path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> walk = [&](const std::string& name) {
        state[name] = 1;
        path.push_back(name);
        const Area* area = find(name);
        for (const auto& used : area ? area->uses : std::vector<std::string>{}) {
            if (state[used] == 1) {
                const auto start = std::find(path.begin(), path.end(), used);
                const bool tie = start + 2 == path.end() && tieAllowed(name, used);
                if (!tie) {
                    std::vector<std::string> cycle(start, path.end());
                    cycle.push_back(used);
                    cycles.push_back(cycle);
                }
            } else if (state[used] == 0) {
                walk(used);
            }
        }
        path.pop_back();
        state[name] = 2;
    };
    for (const auto& area : m_areas) {
        if (state[area.name] == 0)
            walk(area.name);
    }
    return cycles;
}

std::vector<std::vector<std::string>> AreaDeclarations::layers() const
{
    std::map<std::string, int> level;
    std::vector<std::string> path;
    std::function<int(const std::string&)> levelOf = [&](const std::string& name) {
        if (const auto found = level.find(name); found != level.end())
            return found->second;
        path.push_back(name);
        int highest = -1;
        const Area* area = find(name);
        for (const auto& used : area ? area->uses : std::vector<std::string>{}) {
            if (std::find(path.begin(), path.end(), used) == path.end()) // a tie counts one way
                highest = std::max(highest, levelOf(used));
        }
        path.pop_back();
        return level[name] = highest + 1;
    };
    std::vector<std::vector<std::string>> result;
    for (const auto& area : m_areas) {
        const int at = levelOf(area.name);
        if (static_cast<int>(result.size()) <= at)
            result.resize(at + 1);
        result[at].push_back(area.name);
    }
    return result;
}

std::string AreaDeclarations::picture() const
{
    std::ostringstream out;
    out << "```\n";
    const auto byLayer = layers();
    for (std::size_t i = byLayer.size(); i-- > 0;)
        out << (i < 10 ? " " : "") << i << "  " << joined(byLayer[i], "  ") << "\n";
    out << "```\n\n";
    for (const auto& area : m_areas) {
        out << "- `" << area.name << "`: " << area.about << ". Uses "
            << (area.uses.empty() ? std::string("nothing of ours") : joined(area.uses, ", ")) << ".\n";
    }
    out << "\nAllowed two-way ties: ";
    if (m_ties.empty())
        out << "none.\n";
    for (const auto& tie : m_ties)
        out << "\n- `" << tie.first << "` and `" << tie.second << "`: " << tie.reason << "\n";
    return out.str();
}
