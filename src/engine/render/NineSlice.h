#pragma once

#include "engine/render/Rect.h"

namespace engine {

/// Borders of a nine-slice picture in pixels of its source: left, top, right, bottom.
struct Borders {
    float left = 0, top = 0, right = 0, bottom = 0;
};

/// The cuts of a nine-slice picture: four positions across (xs) and down (ys) its target, from
/// the left and the top edge, and the texture coordinates (0..1, top-left origin) at each cut.
/// Cell (i, j) spans xs[i]..xs[i + 1] and ys[j]..ys[j + 1]; row 0 is the top one.
struct NineSliceGrid {
    float xs[4] = {}, ys[4] = {};
    float us[4] = {}, vs[4] = {};
    bool yUp = false; ///< the target's y grows upwards, so ys fall from the top edge down

    /// False for a cell of no size (a zero border, or a centre squeezed away).
    bool HasCell(int i, int j) const {
        float h = yUp ? ys[j] - ys[j + 1] : ys[j + 1] - ys[j];
        return xs[i + 1] - xs[i] > 0 && h > 0;
    }
};

/// The grid of `source` (pixels of a `textureW` x `textureH` texture) with `borders` (source
/// pixels) over `target`, one source pixel of border being `borderScale` target units: corners
/// keep that size, edges stretch one way, the centre both. Borders wider or taller than the
/// target shrink together, keeping their proportions. `yUp`: target y grows upwards (the UI's
/// local space), its top edge is target.Bottom().
NineSliceGrid MakeNineSlice(const Rect& target, const Rect& source, float textureW, float textureH,
                            const Borders& borders, float borderScale, bool yUp);

} // namespace engine
