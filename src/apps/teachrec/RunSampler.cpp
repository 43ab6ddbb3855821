#include "RunSampler.h"

#include "game/world/PlayerCtrl.h"

#include "engine/core/Transform.h"

void RunSampler::FixedUpdate() {
    // A removed car lives until the end of the frame; it samples no more, like the car itself.
    if (IsDestroying()) {
        return;
    }
    if (fram % 10 == 0) {
        const engine::Vec3 p = transform().Position();
        PlayerCtrl::Run().CarRecord.push_back({p.x, p.y, transform().EulerAngles().z});
    }
    ++fram;
}
