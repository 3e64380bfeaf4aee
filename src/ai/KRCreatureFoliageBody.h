// A classic creature as the foliage push field reads it: its place, world box, configured body
// radius, weight, whether it lies or stands in the air, and where it looks.
#pragma once
#include "world/KRFoliagePushField.h"

class KRClassicAIController;

KRFoliagePushField::Creature foliageBodyOf(const KRClassicAIController& creature);
