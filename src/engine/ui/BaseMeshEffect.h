#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

#include <string_view>
#include <vector>

namespace engine {

/// Base of components that change the mesh of the Graphic on their object after it is built
/// (the game's letter spacing, shadows, gradients). ModifyMesh runs whenever that mesh is rebuilt
/// and the effect is active and enabled; enabling or disabling the effect rebuilds it.
///
/// The vertices are triangles in the element's local space (canvas units, y up). A Text gives six
/// vertices per character in text order, line feeds and spaces included as empty quads at the pen
/// position: triangle vertices 0, 1, 2 and 3, 4, 5 over the character's quad corners 0, 1, 2 and
/// 2, 3, 0 (top-left, top-right, bottom-right, bottom-left); characters cut off by vertical
/// truncation are left out. An effect may move, recolour, add or remove vertices (a count that is
/// no longer a multiple of three drops the last partial triangle).
class BaseMeshEffect : public Component {
public:
    static constexpr std::string_view StaticTypeName() { return "BaseMeshEffect"; }

    BaseMeshEffect() = default;
    BaseMeshEffect(const BaseMeshEffect& other) = default;

    /// Changes the freshly built mesh of the graphic on this object.
    virtual void ModifyMesh(std::vector<UIVertex>& vertices) = 0;

    /// The graphic on the same object, or null.
    Graphic* graphic() const;
    /// True while the effect applies (its object active and it enabled).
    bool IsActive() const { return isActiveAndEnabled(); }

protected:
    /// Rebuild the graphic's mesh: the effect now applies (or no longer does).
    void OnEnable() override;
    void OnDisable() override;
    /// Call after changing a setting of the effect.
    void SetGraphicDirty();
};

} // namespace engine
