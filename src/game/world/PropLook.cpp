/*
 * Measures an object's colliders and draws matching shapes from line renderers and dark polygon
 * fills on new child objects. For props and the time wall, AreaOf yields a centre and size, the
 * child is placed at that centre, and the shape helpers draw around the child's origin. Obstacles
 * instead have each solid collider traced by Outline, with the collider's offset already in the
 * points. The child name kLookName links building and recolouring: Retint finds its targets by
 * that name, so a renamed child would keep its old colour.
 */
#include "game/world/PropLook.h"

#include "game/core/GameMain.h"
#include "game/world/PropCtrl.h"
#include "game/world/RotateCtrl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/PolygonRenderer.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// Default widths in local units; the halo is four times as wide as the core.
constexpr float kCoreWidth = 0.07f;
constexpr float kGlowWidth = 0.28f;

/// The pale centre of a line whose halo is `glow`: bright enough to pass the bloom threshold.
Color CoreOf(Color glow) {
    // Moves each channel 65% of the way to white: 0 becomes 0.65 and 0.2 becomes 0.72, so the core
    // keeps a tint of its halo.
    return Color::Lerp(glow, Color::White(), 0.65f);
}

/// Where a prop's trigger area lies in its own units.
struct Area {
    Vec2 centre;
    // The unit square stands in when no usable collider is found, so the shape code still gets a
    // non-zero size.
    Vec2 size{1, 1};
};

// Takes the first match in the order box, circle, polygon, looking at this object's own
// components. An edge collider or an empty polygon gives the default unit area at the origin.
Area AreaOf(const GameObject& g) {
    if (const auto* box = g.GetComponent<engine::BoxCollider2D>()) {
        return {box->offset(), box->size()};
    }
    if (const auto* circle = g.GetComponent<engine::CircleCollider2D>()) {
        return {circle->offset(), {2 * circle->radius(), 2 * circle->radius()}};
    }
    if (const auto* polygon = g.GetComponent<engine::PolygonCollider2D>();
        polygon && !polygon->points().empty()) {
        // Both corners start at the first point, which the emptiness test above guarantees. Points
        // (0, 0), (4, 0) and (4, 2) give size (4, 2) and centre (2, 1), to which the collider's
        // offset is added.
        Vec2 lo = polygon->points().front(), hi = lo;
        for (Vec2 p : polygon->points()) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        return {polygon->offset() + (lo + hi) * 0.5f, hi - lo};
    }
    return {};
}

// The parent takes ownership, so the returned reference is valid only as long as the child exists.
// The child copies the parent's layer at this moment and doesn't follow later changes.
GameObject& AddChild(GameObject& parent, std::string_view name, Vec2 at) {
    auto child = GameObject::CreateDetached(std::string(name));
    child->SetLayer(parent.layer());
    child->transform().SetLocalPosition({at.x, at.y, 0});
    return *parent.AddChild(std::move(child));
}

// Each call adds another LineRenderer to the same object, so a look made of several strokes needs
// just one child.
void AddLine(GameObject& look, std::vector<Vec3> points, bool loop, Color glow, float width = kCoreWidth,
             float glowWidth = kGlowWidth) {
    auto* line = look.AddComponent<engine::LineRenderer>();
    line->SetPositions(std::move(points));
    line->SetLoop(loop);
    line->SetWidth(width);
    line->SetGlowWidth(glowWidth);
    line->SetColor(CoreOf(glow));
    line->SetGlowColor(glow);
}

// Corners run counter-clockwise from the lower left, so a closed line follows the sides and
// doesn't cross itself.
std::vector<Vec3> Rect(Vec2 centre, Vec2 size) {
    const Vec2 h = size * 0.5f;
    return {{centre.x - h.x, centre.y - h.y, 0},
            {centre.x + h.x, centre.y - h.y, 0},
            {centre.x + h.x, centre.y + h.y, 0},
            {centre.x - h.x, centre.y + h.y, 0}};
}

Color Dim(Color c, float alpha) {
    return {c.r, c.g, c.b, alpha};
}

void SpeedUpLook(GameObject& look, Area a) {
    const Color glow{0.0f, 0.85f, 1.0f};
    // One chevron per half height of the area: 6 by 2 gives 6 / 1 = 6 chevrons with spacing 1. The
    // 0.3 floor avoids dividing by zero on a flat area, and the clamp bounds the number of
    // renderers.
    const int count = std::clamp(static_cast<int>(a.size.x / std::max(a.size.y * 0.5f, 0.3f)), 1, 8);
    const float spacing = a.size.x / static_cast<float>(count);
    const float hh = 0.3f * a.size.y;
    // The smaller limit wins, so neighbouring chevrons keep a gap. For the 6 by 2 area, hh is 0.6
    // and cw is min(0.36, 0.45) = 0.36.
    const float cw = std::min(0.6f * hh, 0.45f * spacing);
    for (int i = 0; i < count; ++i) {
        const float x = -0.5f * a.size.x + spacing * (static_cast<float>(i) + 0.5f);
        AddLine(look, {{x - cw * 0.5f, hh, 0}, {x + cw * 0.5f, 0, 0}, {x - cw * 0.5f, -hh, 0}}, false, glow);
    }
}

void PassLook(GameObject& look, Area a) {
    const Color glow{1.0f, 0.25f, 0.95f};
    AddLine(look, Rect({}, a.size), true, glow);
    // Cells are half the area's width, which makes two columns. The 0.2 floor keeps the division
    // for the row count valid on a very narrow area.
    const float cell = std::max(a.size.x * 0.5f, 0.2f);
    const int rows = std::clamp(static_cast<int>(a.size.y / cell), 1, 40);
    // Stretches the rows to fill the height exactly: a 2 by 10.5 area has 10 rows of 1.05 instead
    // of a strip left over at the top.
    const float rowHeight = a.size.y / static_cast<float>(rows);
    for (int r = 0; r < rows; ++r) {
        // Draws one cell per row, alternating left and right, which gives the chequered pattern
        // with half as many renderers as cells.
        const int column = r % 2;
        const Vec2 centre{-0.5f * a.size.x + cell * (static_cast<float>(column) + 0.5f),
                          -0.5f * a.size.y + rowHeight * (static_cast<float>(r) + 0.5f)};
        AddLine(look, Rect(centre, {cell * 0.6f, rowHeight * 0.6f}), true, {1, 0.85f, 1}, 0.04f, 0.07f);
    }
}

// A ring with two hands and a short stem, all scaled by s. The stem ends at 0.5 * s, so the
// drawing stays within half of s above the centre.
void ClockLook(GameObject& look, float s) {
    const Color glow{0.0f, 1.0f, 0.45f};
    AddLine(look, PropLook::CirclePoints({}, 0.4f * s), true, glow);
    AddLine(look, {{0, 0.26f * s, 0}, {0, 0, 0}, {0.19f * s, 0, 0}}, false, glow);
    AddLine(look, {{0, 0.4f * s, 0}, {0, 0.5f * s, 0}}, false, glow);
}

void DieLook(GameObject& look, Area a) {
    const Color glow{1.0f, 0.05f, 0.2f};
    AddLine(look, Rect({}, a.size), true, Dim(glow, 0.6f), 0.04f, 0.2f);
    // Aims for teeth half a unit wide, then divides the width evenly: 3 units give 6 teeth of 0.5,
    // and 3.2 units give 6 slightly wider ones.
    const int teeth = std::clamp(static_cast<int>(a.size.x / 0.5f), 2, 40);
    const float toothWidth = a.size.x / static_cast<float>(teeth);
    // Teeth stop at 0.5 units or 60% of the area's height, so a low area of 0.5 gets teeth of 0.3
    // that stay inside the frame.
    const float height = std::min(0.5f, 0.6f * a.size.y);
    std::vector<Vec3> saw;
    // The extra pass at i == teeth adds just the closing base point, so 6 teeth take 13 points and
    // the saw ends on the right edge.
    for (int i = 0; i <= teeth; ++i) {
        const float x = -0.5f * a.size.x + toothWidth * static_cast<float>(i);
        saw.push_back({x, -0.5f * a.size.y, 0});
        if (i < teeth) {
            saw.push_back({x + 0.5f * toothWidth, -0.5f * a.size.y + height, 0});
        }
    }
    AddLine(look, std::move(saw), false, glow);
}

void KeyLook(GameObject& look, float s) {
    const Color glow{1.0f, 0.55f, 0.0f};
    AddLine(look, PropLook::CirclePoints({-0.22f * s, 0}, 0.14f * s, 20), true, glow);
    AddLine(look, {{-0.08f * s, 0, 0}, {0.38f * s, 0, 0}}, false, glow);
    AddLine(look, {{0.24f * s, 0, 0}, {0.24f * s, -0.12f * s, 0}}, false, glow);
    AddLine(look, {{0.36f * s, 0, 0}, {0.36f * s, -0.16f * s, 0}}, false, glow);
}

void ArrowLook(GameObject& look, float s, Vec2 velocity) {
    const Color glow{1.0f, 0.4f, 0.0f};
    // A zero velocity has no direction to normalise, so the arrow then points right.
    const Vec2 d = velocity.SqrLength() > 0 ? velocity.Normalized() : Vec2{1, 0};
    // The direction turned by 90 degrees, used to spread the two barbs evenly on either side of
    // the shaft.
    const Vec2 n{-d.y, d.x};
    const float l = 0.4f * s;
    // With s = 1 the shaft runs from -0.4 to 0.4 along d, and the barbs start at 0.15, each 0.15
    // to the side.
    const Vec2 tip = d * l, back = d * (l - 0.25f * s);
    AddLine(look, {Vec3(d * -l), Vec3(tip)}, false, glow);
    AddLine(look, {Vec3(back + n * 0.15f * s), Vec3(tip), Vec3(back - n * 0.15f * s)}, false, glow);
}

void StarLook(GameObject& look, float s) {
    AddLine(look, PropLook::StarPoints({}, 0.42f * s), true, {1.0f, 0.75f, 0.0f});
}

engine::ParticleBurst& AddBurst(GameObject& parent, Vec2 at, Color glow, float lifetime) {
    GameObject& holder = AddChild(parent, PropLook::kBurstName, at);
    auto* burst = holder.AddComponent<engine::ParticleBurst>();
    // The burst must wait for PropCtrl::PlayStar; playing on activation would show a pickup before
    // the car arrives.
    burst->SetPlayOnEnable(false);
    burst->SetCount(28);
    // The prop hides when its delay ends and takes the burst with it, so the burst lasts as long.
    burst->SetLifetime(lifetime);
    burst->SetSpeed(3.0f, 9.0f);
    burst->SetSize(0.22f, 0.0f);
    burst->SetColors(CoreOf(glow), Dim(glow, 0));
    burst->SetDirection(90, 360);
    burst->SetGravity(0);
    return *burst;
}

/// The outline of a solid collider in its own object's units; closed tells whether it encloses.
bool Outline(const engine::Collider2D& c, std::vector<Vec3>& points, bool& closed) {
    closed = true;
    // Each branch overwrites or clears points, because DressObstacle passes the same vector for
    // one collider after another.
    if (const auto* box = dynamic_cast<const engine::BoxCollider2D*>(&c)) {
        points = Rect(box->offset(), box->size());
    } else if (const auto* circle = dynamic_cast<const engine::CircleCollider2D*>(&c)) {
        points = PropLook::CirclePoints(circle->offset(), circle->radius());
    } else if (const auto* polygon = dynamic_cast<const engine::PolygonCollider2D*>(&c)) {
        points.clear();
        for (Vec2 p : polygon->points()) {
            points.push_back(Vec3(p + polygon->offset()));
        }
    } else if (const auto* edge = dynamic_cast<const engine::EdgeCollider2D*>(&c)) {
        points.clear();
        for (Vec2 p : edge->points()) {
            points.push_back(Vec3(p + edge->offset()));
        }
        // An edge collider is a chain, so joining its ends would draw a side that doesn't exist in
        // the physics.
        closed = false;
    } else {
        return false;
    }
    // A line needs two points; with fewer the caller skips the collider.
    return points.size() >= 2;
}

Color FillOf(Color glow) {
    // Keeps the hue at 16% brightness and nearly opaque, so a glow channel of 1 fills as 0.16 and
    // the outline stands out.
    return {glow.r * 0.16f, glow.g * 0.16f, glow.b * 0.16f, 0.9f};
}

} // namespace

bool PropLook::HasLook(const GameObject& object) {
    // The true argument includes inactive children, so a drawing that is merely switched off still
    // prevents a second one from being built.
    return object.GetComponentInChildren<engine::Renderer>(true) != nullptr;
}

void PropLook::DressProp(PropCtrl& prop) {
    GameObject& g = prop.gameObject();
    const Area a = AreaOf(g);
    // Symbols with fixed proportions scale with the shorter side so that they fit the area. The
    // 0.2 floor keeps them visible: a 3 by 0.1 area gives 0.2.
    const float s = std::max(std::min(a.size.x, a.size.y), 0.2f);
    using Type = PropCtrl::PropType;
    switch (prop.Type) {
    case Type::SpeedUp:
        SpeedUpLook(AddChild(g, kLookName, a.centre), a);
        break;
    case Type::Pass:
        PassLook(AddChild(g, kLookName, a.centre), a);
        break;
    case Type::Star: {
        GameObject& look = AddChild(g, kLookName, a.centre);
        StarLook(look, s);
        // The animator goes on the look child, not on the prop, which holds the trigger collider.
        look.AddComponent<RotateCtrl>()->Speed = 3;
        break;
    }
    case Type::AddTime:
        ClockLook(AddChild(g, kLookName, a.centre), s);
        break;
    case Type::Die:
        DieLook(AddChild(g, kLookName, a.centre), a);
        break;
    case Type::AddKey: {
        GameObject& look = AddChild(g, kLookName, a.centre);
        KeyLook(look, s);
        look.AddComponent<RotateCtrl>()->Speed = 3;
        break;
    }
    case Type::SetVelocity:
        ArrowLook(AddChild(g, kLookName, a.centre), s, {prop.Num1.x, prop.Num1.y});
        break;
    default:
        // Tips and tutorial steps are invisible areas: the screens show what they mean.
        break;
    }
    // An effect set in the template is kept. A built one is stored in Star, which is what PlayStar
    // plays on pickup.
    if (!prop.Star) {
        if (prop.Type == Type::Star) {
            prop.Star = &AddBurst(g, a.centre, {1.0f, 0.75f, 0.0f}, PropCtrl::kStarHideDelay);
        } else if (prop.Type == Type::AddKey) {
            prop.Star = &AddBurst(g, a.centre, {1.0f, 0.55f, 0.0f}, PropCtrl::kKeyHideDelay);
        }
    }
}

void PropLook::DressObstacle(GameObject& obstacle) {
    const Color glow = ThemeColor();
    std::vector<Vec3> points;
    for (engine::Collider2D* c : obstacle.GetComponentsInChildren<engine::Collider2D>(true)) {
        bool closed = true;
        // Triggers are skipped because the car passes through them; drawing one would show a wall
        // that isn't there.
        if (c->isTrigger() || !Outline(*c, points, closed)) {
            continue;
        }
        // Attached to the collider's own object, which may lie below the obstacle, so the look
        // shares its transform. The position is zero because Outline has already added the offset.
        GameObject& look = AddChild(c->gameObject(), kLookName, {});
        // A fill needs an enclosed shape of at least three points; open edges get just the line.
        if (closed && points.size() >= 3) {
            auto* fill = look.AddComponent<engine::PolygonRenderer>();
            std::vector<Vec2> flat;
            for (const Vec3& p : points) {
                flat.push_back(p.xy());
            }
            fill->SetPoints(std::move(flat));
            fill->SetShape(engine::PolygonShape::Fill);
            fill->SetColor(FillOf(glow));
        }
        // Passes a copy of points, since the vector is reused for the next collider.
        AddLine(look, points, closed, glow, 0.08f, 0.32f);
    }
}

void PropLook::Retint(GameObject& obstacle) {
    const Color glow = ThemeColor();
    for (auto* line : obstacle.GetComponentsInChildren<engine::LineRenderer>(true)) {
        // The name test spares drawings that came with the obstacle. The colours use the same
        // helpers as DressObstacle, so a retinted look matches a newly built one.
        if (line->gameObject().name() == kLookName) {
            line->SetGlowColor(glow);
            line->SetColor(CoreOf(glow));
        }
    }
    for (auto* fill : obstacle.GetComponentsInChildren<engine::PolygonRenderer>(true)) {
        if (fill->gameObject().name() == kLookName) {
            fill->SetColor(FillOf(glow));
        }
    }
}

void PropLook::DressTimeWall(GameObject& wall) {
    const Color glow{0.0f, 1.0f, 0.45f};
    const Area a = AreaOf(wall);
    GameObject& look = AddChild(wall, kLookName, a.centre);
    const float h = 0.5f * a.size.y;
    // The two posts stand at fixed offsets, whatever the trigger's width; only the height follows
    // the collider.
    for (float x : {-0.2f, 0.2f}) {
        AddLine(look, {{x, -h, 0}, {x, h, 0}}, false, glow);
    }
    // One chevron per 3 units of height: a wall 30 high gets 10, the first centred at -15 + 30 *
    // 0.5 / 10 = -13.5. The clamp gives a low wall one and a very tall wall at most 200.
    const int rungs = std::clamp(static_cast<int>(a.size.y / 3.0f), 1, 200);
    for (int i = 0; i < rungs; ++i) {
        const float y = -h + a.size.y * (static_cast<float>(i) + 0.5f) / static_cast<float>(rungs);
        AddLine(look, {{-0.2f, y - 0.25f, 0}, {0, y, 0}, {-0.2f, y + 0.25f, 0}}, false, Dim(glow, 0.7f),
                0.05f, 0.2f);
    }
}

Color PropLook::ThemeColor() {
    // Both the game controller and its material may be absent, so each is checked before the
    // colour is read; otherwise the default below applies.
    const engine::Material* map = GameMain::Ins ? GameMain::Ins->MapMat : nullptr;
    if (map && map->HasColor(engine::Material::kGlowColor)) {
        return map->GetColor(engine::Material::kGlowColor);
    }
    return {1.0f, 0.2f, 0.85f};
}

std::vector<Vec3> PropLook::StarPoints(Vec2 centre, float r) {
    std::vector<Vec3> points;
    points.reserve(10);
    for (int i = 0; i < 10; ++i) {
        // Even points are tips and odd points are notches at 45% of the radius. Angles start at 90
        // degrees and advance by 36, so the first tip points up and the first notch lies at 126.
        const float radius = i % 2 == 0 ? r : 0.45f * r;
        const float a = std::numbers::pi_v<float> * (0.5f + static_cast<float>(i) / 5.0f);
        points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), 0});
    }
    return points;
}

std::vector<Vec3> PropLook::CirclePoints(Vec2 centre, float r, int segments) {
    std::vector<Vec3> points;
    // Fewer than three points can't enclose an area, and zero would divide by zero below.
    segments = std::max(segments, 3);
    points.reserve(static_cast<std::size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        // The start point isn't repeated at the end, so callers must draw the line as a loop. Four
        // segments give 0, 90, 180 and 270 degrees.
        const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
        points.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a), 0});
    }
    return points;
}
