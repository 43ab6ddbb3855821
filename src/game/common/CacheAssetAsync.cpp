/*
 * Starts one load and, when polled, turns its outcome into an asset or an error.
 */
#include "game/common/CacheAssetAsync.h"

namespace OrvelBasic::Common {

void CacheAssetAsync::OnLoad() {
    state = 1;
    if (assets) {
        _ass = assets->LoadAsync(Path, Type());
    }
}

bool CacheAssetAsync::IsDone() {
    if (state == 2) {
        return true;
    }
    // Without a load handle this falls through to the error below.
    if (_ass && !_ass->IsDone()) {
        return false;
    }
    state = 2;
    if (!_ass || !_ass->Asset()) {
        SetError("no asset");
    } else {
        asset = _ass->Asset();
    }
    return true;
}

} // namespace OrvelBasic::Common
