#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

// A listener that reads the payload the way game handlers do.
class Receiver {
public:
    void OnRotate(EventMessageArgs* args) {
        if (const auto* num = args ? args->GetMessage<std::int16_t>("num") : nullptr) {
            total += *num;
        }
    }
    std::int64_t total = 0;
};

// One post of "ROTATE" with a two-value payload, heard by 8 handlers; the payload is built in the
// loop because every post disposes it.
void BM_PostEvent_SmallPayload_8Handlers(benchmark::State& state) {
    std::array<Receiver, 8> receivers;
    for (auto& r : receivers) {
        EventManager::RegisterEvent(EventKey::ROTATE, &r, &Receiver::OnRotate);
    }
    for (auto _ : state) {
        EventMessageArgs args;
        args.AddOrReplaceMessage("num", std::int16_t{3});
        args.AddOrReplaceMessage("type", "r");
        EventManager::PostEvent(EventKey::ROTATE, &args);
    }
    benchmark::DoNotOptimize(receivers[7].total);
    for (auto& r : receivers) {
        EventManager::UnRegisterEvent(EventKey::ROTATE, &r, &Receiver::OnRotate);
    }
}
BENCHMARK(BM_PostEvent_SmallPayload_8Handlers);

// The dispatch alone: no payload.
void BM_PostEvent_NoPayload_8Handlers(benchmark::State& state) {
    std::array<Receiver, 8> receivers;
    for (auto& r : receivers) {
        EventManager::RegisterEvent(EventKey::ROTATE_ADD, &r, &Receiver::OnRotate);
    }
    for (auto _ : state) {
        EventManager::PostEvent(EventKey::ROTATE_ADD, nullptr);
    }
    for (auto& r : receivers) {
        EventManager::UnRegisterEvent(EventKey::ROTATE_ADD, &r, &Receiver::OnRotate);
    }
}
BENCHMARK(BM_PostEvent_NoPayload_8Handlers);

} // namespace

BENCHMARK_MAIN();
