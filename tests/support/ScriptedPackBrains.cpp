#include "support/ScriptedPackBrains.h"

#include <algorithm>

namespace krtest {

namespace {

class ScriptedPackBrain final : public scripting::KRPackBrain {
public:
    ScriptedPackBrain(ScriptedPackBrains::Plan plan, std::shared_ptr<ScriptedPackBrains::Record> record)
        : plan(std::move(plan)), record(std::move(record)), active(this->plan.loads)
    {
    }
    ~ScriptedPackBrain() override { record->destroyed = true; }

    bool thinking() const override { return active; }
    bool think(const scripting::PackSenses& senses, scripting::PackOrders& orders) override
    {
        orders.clear();
        if (!active) return false;
        record->calls.push_back("think");
        record->thoughts.push_back(senses);
        if (plan.faultsOnThink) {
            active = false;
            return false;
        }
        orders = plan.orders;
        return plan.answers;
    }
    void onShot(const scripting::PackSenses&, const scripting::PackEvent& event) override
    {
        note("shot", event.member);
    }
    void onGunshot(const scripting::PackSenses&, const scripting::PackEvent& event) override
    {
        note("gunshot", event.member);
    }
    void onMemberLost(const scripting::PackSenses&, std::uint64_t creature) override { note("lost", creature); }
    std::int32_t handleFor(std::uint64_t creature) override
    {
        if (creature == 0) return 0;
        const auto found = std::find(ids.begin(), ids.end(), creature);
        if (found != ids.end()) return static_cast<std::int32_t>(found - ids.begin()) + 101;
        ids.push_back(creature);
        return static_cast<std::int32_t>(ids.size()) + 100;
    }
    std::uint64_t idForHandle(std::int32_t handle) const override
    {
        const std::int32_t index = handle - 101;
        return index >= 0 && index < static_cast<std::int32_t>(ids.size()) ? ids[static_cast<std::size_t>(index)] : 0;
    }

private:
    void note(const char* what, std::uint64_t creature)
    {
        if (active) record->calls.push_back(std::string(what) + " " + std::to_string(creature));
    }

    ScriptedPackBrains::Plan plan;
    std::shared_ptr<ScriptedPackBrains::Record> record;
    bool active;
    std::vector<std::uint64_t> ids;
};

} // namespace

scripting::KRPackBrainMaker ScriptedPackBrains::maker()
{
    return [this](std::shared_ptr<scripting::KRScriptHost> host, const std::string& path, const std::string& name,
                  const nlohmann::json& arguments) -> std::unique_ptr<scripting::KRPackBrain> {
        auto record = std::make_shared<Record>();
        record->path = path;
        record->name = name;
        record->arguments = arguments;
        record->hadHost = host != nullptr;
        made.push_back(record);
        const auto plan = plans.find(path);
        return std::make_unique<ScriptedPackBrain>(plan != plans.end() ? plan->second : Plan{}, record);
    };
}

std::function<std::shared_ptr<scripting::KRScriptHost>()> ScriptedPackBrains::hostMaker()
{
    return [this] {
        ++hostsMade;
        return std::make_shared<scripting::KRScriptHost>();
    };
}

std::shared_ptr<ScriptedPackBrains::Record> ScriptedPackBrains::brain(const std::string& name) const
{
    for (auto at = made.rbegin(); at != made.rend(); ++at) {
        if ((*at)->name == name) return *at;
    }
    return nullptr;
}

} // namespace krtest
