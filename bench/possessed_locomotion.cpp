// One frame of a possessed flyer and of a possessed swimmer, driven in the playable creature's
// order over the steering test maps: the flyer circles over flat ground, the swimmer paddles to
// and fro in the deep half of the lake.
#include "LocomotionDriver.h"
#include "ai/KRFlightLocomotion.h"
#include "ai/KRSwimLocomotion.h"

#include <benchmark/benchmark.h>

namespace {

constexpr float kTile = krtest::kSteeringTile;

void BM_FlightUpdate(benchmark::State& state)
{
    FlightTuning tuning;
    tuning.flyAnimation = "FLY";
    locomotion::KRFlightLocomotion flight(tuning, "WALK");
    krtest::LocomotionDriver driver(flight, krtest::SteeringTerrain::Flat, {128.0f * kTile, 0.0f, 128.0f * kTile});
    driver.possess();
    krtest::HeldKeys keys;
    keys.forward = true;
    keys.turnRight = true;
    keys.bend = -0.3f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(driver.frame(keys));
    }
}
BENCHMARK(BM_FlightUpdate)->Unit(benchmark::kMicrosecond);

void BM_SwimUpdate(benchmark::State& state)
{
    SwimTuning tuning;
    tuning.cruiseSpeed = 1.6f;
    tuning.sprintSpeed = 5.0f;
    tuning.swimAnimation = "SWIM";
    locomotion::KRSwimLocomotion swim(tuning);
    krtest::LocomotionDriver driver(swim, krtest::SteeringTerrain::Lake, {70.0f * kTile, 0.0f, 80.0f * kTile});
    driver.possess();
    krtest::HeldKeys ahead;
    ahead.forward = true;
    krtest::HeldKeys back;
    back.backward = true;
    std::size_t frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(driver.frame((frame++ / 240) % 2 == 0 ? ahead : back));
    }
}
BENCHMARK(BM_SwimUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
