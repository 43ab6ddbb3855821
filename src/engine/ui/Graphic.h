#pragma once

#include "engine/assets/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Rect.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class Canvas;
class FieldVisitor;
class RectTransform;
class Texture;

/// One vertex of a UI mesh: position in the element's local space (canvas units, y up, the
/// pivot at the origin), colour, texture coordinates 0..1 (top-left origin, as engine::Vertex).
struct UIVertex {
    Vec3 position;
    Color32 color;
    Vec2 uv0;
};

/// Base of everything a canvas draws (Image, Text, EmptyRaycast, game graphics): an element on an
/// object with a RectTransform that builds a mesh of triangles in its local space, drawn by its
/// canvas in hierarchy order (later on top) and hit by pointer rays over its rectangle.
///
/// Mesh: a list of triangles (three vertices each), rebuilt when marked dirty or when the rectangle
/// or the canvas scale changed; after OnPopulateMesh every active BaseMeshEffect of the object
/// gets ModifyMesh in component order. Drawn colour = vertex colour x tint (CrossFadeColor) x the
/// material's "_Color"; blending is the material's (alpha without one).
class Graphic : public Component {
public:
    /// For reference fields (Field(v, "targetGraphic", m_graphic)).
    static constexpr std::string_view StaticTypeName() { return "Graphic"; }

    Graphic() = default;
    /// Copies the authored fields (colour, raycast flag, material).
    Graphic(const Graphic& other);

    /// The element's colour (vertex colour, multiplied with its texture).
    Color color() const { return m_color; }
    void SetColor(Color color);
    /// Whether pointer rays stop at this element (clicks go to it and its parents).
    bool raycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool target) { m_raycastTarget = target; }
    /// Optional material: its "_Color" tints, its blend mode blends; null for plain alpha blending.
    std::shared_ptr<Material> material() const { return m_material.asset; }
    void SetMaterial(std::shared_ptr<Material> material);

    /// The object's RectTransform, or null when its transform is a plain one (nothing is drawn).
    RectTransform* rectTransform() const;
    /// The nearest enabled Canvas on this object or above it, or null.
    Canvas* canvas() const;

    /// Fades the tint to `target` over `duration` seconds (0: at once) of real time, or of game
    /// time when not `ignoreTimeScale`; when not `useAlpha` the tint's alpha is kept.
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale = true, bool useAlpha = false);
    /// Fades the tint's alpha to `alpha` (0..1) over `duration` seconds.
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale = true);
    /// The tint now (white unless a selectable or a fade set it).
    Color tintColor() const;

    /// Asks for the mesh to be rebuilt before it is next used (a mesh effect's setting changed).
    void SetVerticesDirty() { m_meshDirty = true; }
    /// Sets the size delta to the content's own size (an image's sprite, a text's preferred size).
    virtual void SetNativeSize() {}

    /// True when the screen point (pixels, bottom-left origin) lies inside the element's rectangle
    /// as drawn (rotation and scale included). Does not look at raycastTarget, masks or canvases.
    virtual bool Raycast(Vec2 screenPoint) const;

    /// The mesh in local space, rebuilt first if needed (with the canvas's current scale).
    const std::vector<UIVertex>& GetMesh();
    /// The element's rectangle corners in screen pixels (bottom-left origin): lower-left,
    /// upper-left, upper-right, lower-right.
    std::array<Vec2, 4> ScreenCorners() const;

    /// A run of the mesh drawn with one texture (null: plain colour).
    struct TextureRun {
        std::size_t vertexCount = 0;
        const Texture* texture = nullptr;
    };
    /// The textures over the mesh, in order, covering all its vertices.
    const std::vector<TextureRun>& TextureRuns();

    /// Lists colour, raycastTarget and material.
    void VisitFields(FieldVisitor& visitor) override;

protected:
    /// Fills `vertices` (empty on entry) with triangles in local space. Default: the rectangle in
    /// the element's colour, untextured.
    virtual void OnPopulateMesh(std::vector<UIVertex>& vertices);
    /// The texture of the whole mesh for the default single run (null: plain colour).
    virtual const Texture* mainTexture() const { return nullptr; }
    /// Splits the mesh of `vertexCount` vertices into texture runs. Default: one run of mainTexture().
    virtual void BuildTextureRuns(std::size_t vertexCount, std::vector<TextureRun>& runs);
    /// Scale of one canvas unit in screen pixels (the root canvas's scale factor; 1 without one).
    float CanvasScale() const;
    /// True when the mesh depends on something OnPopulateMesh last saw that has changed.
    virtual bool MeshOutdated() const { return false; }
    /// Runs after the mesh effects, for parts they must not touch (a text's caret).
    virtual void OnMeshEffectsDone(std::vector<UIVertex>& vertices) { (void)vertices; }

    void OnEnable() override { m_meshDirty = true; }

    /// Appends a rectangle (two triangles) with texture coordinates `uv` (top-left origin).
    static void AddQuad(std::vector<UIVertex>& out, Vec2 min, Vec2 max, Rect uv, Color32 color);

private:
    void Rebuild();
    Color CurrentTint() const;

    Color m_color = Color::White();
    bool m_raycastTarget = true;
    AssetRef<Material> m_material;

    // Runtime state.
    std::vector<UIVertex> m_mesh;
    std::vector<TextureRun> m_runs;
    bool m_meshDirty = true;
    Rect m_builtRect{0, 0, -1, -1};
    float m_builtScale = -1;
    Color m_tintFrom = Color::White(), m_tintTo = Color::White();
    double m_tintStart = 0;
    float m_tintDuration = 0;
    bool m_tintUnscaled = true;
};

} // namespace engine
