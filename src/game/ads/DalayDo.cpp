#include "game/ads/DalayDo.h"

#include "engine/core/Clock.h"

#include <utility>

namespace OrvelBasic::AD {

void DalayDo::DoFrame(std::int32_t f, std::function<void()> a) {
    DoItem item;
    item.type = 0;
    item.OnDo = std::move(a);
    item.int1 = f < 1 ? 1 : f;
    items.push_back(std::move(item));
}

void DalayDo::DoSecond(float s, std::function<void()> a) {
    DoItem item;
    item.type = 1;
    item.OnDo = std::move(a);
    item.float0 = engine::Time::GameTime() + s;
    items.push_back(std::move(item));
}

void DalayDo::OnUpdata() {
    // Actions may queue new items (a reload that schedules another); those wait for the next
    // update, so the walk runs over the items present at its start.
    std::vector<DoItem> current;
    current.swap(items);
    std::vector<std::function<void()>> due;
    const float now = engine::Time::GameTime();
    for (auto& item : current) {
        bool run = false;
        if (item.type == 0) {
            ++item.int0;
            run = item.int0 >= item.int1;
        } else {
            run = now > item.float0;
        }
        if (run)
            due.push_back(std::move(item.OnDo));
        else
            items.push_back(std::move(item));
    }
    // Items queued meanwhile go after the waiting ones.
    for (auto& a : due)
        if (a)
            a();
}

} // namespace OrvelBasic::AD
