// One steering behaviour: reads a context, appends its wishes to the frame's intents.
#pragma once
#include "ai/BehaviorContext.h"
#include "ai/SteeringIntents.h"

#include <string>
#include <utility>

namespace ai {

class IBehavior {
public:
    virtual ~IBehavior() = default;
    virtual void evaluate(const BehaviorContext& context, FrameIntents& intents) = 0;
    virtual std::string getName() const = 0;
    virtual float getBasePriority() const = 0;
    virtual void onActivate() {}
    virtual void onDeactivate() {}
    virtual bool isRelevant(const BehaviorContext&) const { return true; }
};

class BehaviorBase : public IBehavior {
public:
    std::string getName() const override { return name; }
    float getBasePriority() const override { return basePriority; }

protected:
    BehaviorBase(std::string behaviourName, float priority) : name(std::move(behaviourName)), basePriority(priority) {}

    std::string name;
    float basePriority = 0.0f;
};

} // namespace ai
