/*
 * Computes the four grid lines per axis, in target positions and texture coordinates, that split a
 * picture into nine parts with a frame of fixed size.
 */
#include "engine/render/NineSlice.h"

namespace engine {

NineSliceGrid MakeNineSlice(const Rect& target, const Rect& source, float textureW, float textureH,
                            const Borders& borders, float borderScale, bool yUp) {
    float l = borders.left * borderScale, r = borders.right * borderScale;
    float t = borders.top * borderScale, b = borders.bottom * borderScale;
    // The picture cannot show less than its frame: a frame wider than the target shrinks.
    if (l + r > target.w && l + r > 0) {
        // Both sides shrink by one factor to keep their proportions: borders of 30 and 30 in a
        // width of 40 become 20 each, leaving no middle.
        float k = target.w / (l + r);
        l *= k;
        r *= k;
    }
    if (t + b > target.h && t + b > 0) {
        float k = target.h / (t + b);
        t *= k;
        b *= k;
    }
    NineSliceGrid g;
    g.yUp = yUp;
    float xs[4] = {target.x, target.x + l, target.Right() - r, target.Right()};
    float down[4] = {target.y, target.y + t, target.Bottom() - b, target.Bottom()};
    float up[4] = {target.Bottom(), target.Bottom() - t, target.y + b, target.y};
    // Borders are unscaled here, since borderScale changes the drawn size and not the part of the
    // texture used.
    float us[4] = {source.x / textureW, (source.x + borders.left) / textureW,
                   (source.Right() - borders.right) / textureW, source.Right() / textureW};
    float vs[4] = {source.y / textureH, (source.y + borders.top) / textureH,
                   (source.Bottom() - borders.bottom) / textureH, source.Bottom() / textureH};
    for (int i = 0; i < 4; ++i) {
        g.xs[i] = xs[i];
        g.ys[i] = yUp ? up[i] : down[i];
        g.us[i] = us[i];
        g.vs[i] = vs[i];
    }
    return g;
}

} // namespace engine
