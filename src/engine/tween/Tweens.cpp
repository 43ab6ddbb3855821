/*
 * Builds the plugins that read a start value and write interpolated ones, and hands each to a
 * TweenManager with a duration and the object it is bound to. The factories for transforms go
 * through AddFor, which finds the manager from the target's object, while AddValueTween asks for
 * the current scene's and binds nothing. The animated value is not read when the tween is made:
 * Capture reads it later and must run before Apply, which only combines the stored start and
 * change. Plugins and lambdas hold plain references, so they depend on the tween checking its
 * target before each call.
 */
#include "engine/tween/Tweens.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/TweenState.h"
#include "engine/ui/RectTransform.h"

#include <utility>

namespace engine::tween {

namespace {

// Value arithmetic the plugins need, also for Color (which has no + or -).
template <class T>
T Difference(const T& a, const T& b) {
    return a - b;
}
template <>
Color Difference(const Color& a, const Color& b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}
template <class T>
T Advance(const T& start, const T& change, float k) {
    // k is the added loops plus the eased progress, so it can pass 1: start 2, change 3 and k 1.5
    // give 6.5.
    return start + change * k;
}
template <>
Color Advance(const Color& s, const Color& c, float k) {
    // Alpha is blended like the other channels, and none is clamped, so a k above 1 may carry a
    // channel out of 0..1.
    return {s.r + c.r * k, s.g + c.g * k, s.b + c.b * k, s.a + c.a * k};
}

/// A value read and written through two callables.
template <class T, class Get, class Set>
class ValuePlugin final : public detail::Plugin {
public:
    ValuePlugin(Get get, Set set, T end) : m_get(std::move(get)), m_set(std::move(set)), m_end(end) {}
    void Capture(bool relative) override {
        m_start = m_get();
        // Relative ends already are the change; absolute ones are converted. From a start of 2, an
        // end of 5 gives a change of 3, but a relative 5 gives 5 and finishes at 7.
        m_change = relative ? m_end : Difference(m_end, m_start);
    }
    void Apply(float eased, double loops) override {
        m_set(Advance(m_start, m_change, static_cast<float>(loops + eased)));
    }

private:
    Get m_get;
    Set m_set;
    T m_end;
    T m_start{};
    T m_change{};
};

template <class T, class Get, class Set>
std::unique_ptr<detail::Plugin> MakeValue(Get get, Set set, T end) {
    // T is named by the caller while Get and Set are deduced, so each lambda is stored as its own
    // type.
    return std::make_unique<ValuePlugin<T, Get, Set>>(std::move(get), std::move(set), end);
}

/// To Euler angles the shortest way, each angle by at most half a turn.
class EulerPlugin final : public detail::Plugin {
public:
    EulerPlugin(Transform& t, Vec3 end, bool world) : m_t(t), m_end(end), m_world(world) {}
    void Capture(bool relative) override {
        m_start = m_world ? m_t.EulerAngles() : m_t.LocalEulerAngles();
        if (relative) {
            // An offset is taken whole, not wrapped, so a relative 720 stays two full turns.
            m_change = m_end;
        } else {
            // Wrapping the difference picks the short way: from 350 to 10 degrees the change is
            // 20, not -340.
            m_change = {math::DeltaAngle(m_start.x, m_end.x), math::DeltaAngle(m_start.y, m_end.y),
                        math::DeltaAngle(m_start.z, m_end.z)};
        }
    }
    void Apply(float eased, double loops) override {
        // The angles are interpolated first and made into a quaternion afterwards, so each angle
        // changes in proportion to the eased progress.
        Quat q = Quat::Euler(m_start + m_change * static_cast<float>(loops + eased));
        if (m_world) {
            m_t.SetRotation(q);
        } else {
            m_t.SetLocalRotation(q);
        }
    }

private:
    Transform& m_t;
    Vec3 m_end;
    bool m_world;
    Vec3 m_start{};
    Vec3 m_change{};
};

/// By Euler angles about the object's own axes, on top of the rotation at the start.
class RotateByPlugin final : public detail::Plugin {
public:
    RotateByPlugin(Transform& t, Vec3 by) : m_t(t), m_by(by) {}
    // The flag is ignored because this turn is an offset from the start in either case.
    void Capture(bool) override { m_start = m_t.LocalRotation(); }
    void Apply(float eased, double loops) override {
        // The start stands on the left, which makes the turn act about the object's own axes.
        // Scaling the angles before building the quaternion keeps whole turns: 720 at half
        // progress is 360, whereas a finished quaternion could not tell 720 from 0.
        m_t.SetLocalRotation(m_start * Quat::Euler(m_by * static_cast<float>(loops + eased)));
    }

private:
    Transform& m_t;
    Vec3 m_by;
    Quat m_start{};
};

Tween AddFor(Component& target, std::unique_ptr<detail::Plugin> plugin, float seconds, const char* what) {
    TweenManager* manager = TweenManager::Find(&target.gameObject());
    // Reported and answered with an empty handle; the plugin is destroyed with the unique_ptr.
    if (!manager) {
        Log::Error(std::string("tween ") + what + " of " + target.gameObject().name() +
                   ": its scene has no TweenManager (TweenManager::Install)");
        return {};
    }
    return manager->Add(std::move(plugin), seconds, &target);
}

} // namespace

Tween Move(Transform& t, Vec3 end, float seconds) {
    return AddFor(t, MakeValue<Vec3>([&t] { return t.Position(); }, [&t](Vec3 v) { t.SetPosition(v); }, end),
                  seconds, "Move");
}

Tween LocalMove(Transform& t, Vec3 end, float seconds) {
    return AddFor(
        t, MakeValue<Vec3>([&t] { return t.LocalPosition(); }, [&t](Vec3 v) { t.SetLocalPosition(v); }, end),
        seconds, "LocalMove");
}

Tween AnchorPos(RectTransform& t, Vec2 end, float seconds) {
    return AddFor(t,
                  MakeValue<Vec2>([&t] { return t.AnchoredPosition(); },
                                  [&t](Vec2 v) { t.SetAnchoredPosition(v); }, end),
                  seconds, "AnchorPos");
}

Tween AnchorPosX(RectTransform& t, float endX, float seconds) {
    return AddFor(t,
                  MakeValue<float>([&t] { return t.AnchoredPosition().x; },
                                   [&t](float x) {
                                       // y is read again at each write, so an AnchorPosY tween
                                       // running on the same node keeps its own axis.
                                       t.SetAnchoredPosition({x, t.AnchoredPosition().y});
                                   },
                                   endX),
                  seconds, "AnchorPosX");
}

Tween AnchorPosY(RectTransform& t, float endY, float seconds) {
    return AddFor(t,
                  MakeValue<float>([&t] { return t.AnchoredPosition().y; },
                                   [&t](float y) {
                                       t.SetAnchoredPosition({t.AnchoredPosition().x, y});
                                   },
                                   endY),
                  seconds, "AnchorPosY");
}

Tween Rotate(Transform& t, Vec3 endDeg, float seconds) {
    return AddFor(t, std::make_unique<EulerPlugin>(t, endDeg, true), seconds, "Rotate");
}

Tween LocalRotate(Transform& t, Vec3 endDeg, float seconds) {
    return AddFor(t, std::make_unique<EulerPlugin>(t, endDeg, false), seconds, "LocalRotate");
}

Tween RotateBy(Transform& t, Vec3 byDeg, float seconds) {
    return AddFor(t, std::make_unique<RotateByPlugin>(t, byDeg), seconds, "RotateBy");
}

Tween Scale(Transform& t, Vec3 end, float seconds) {
    return AddFor(t,
                  MakeValue<Vec3>([&t] { return t.LocalScale(); }, [&t](Vec3 v) { t.SetLocalScale(v); }, end),
                  seconds, "Scale");
}

namespace detail {

template <TweenValue T>
Tween AddValueTween(std::function<T()> getter, std::function<void(T)> setter, T end, float seconds) {
    // Calling an empty std::function throws, so such a tween is refused here and not in the middle
    // of a frame.
    if (!getter || !setter) {
        Log::Error("tween To: the getter and the setter are both needed");
        return {};
    }
    TweenManager* manager = TweenManager::Find();
    if (!manager) {
        Log::Error("tween To: the current scene has no TweenManager (TweenManager::Install)");
        return {};
    }
    return manager->Add(MakeValue<T>(std::move(getter), std::move(setter), end), seconds, nullptr);
}

// The template's body is visible only here, so each type that TweenValue admits needs its
// instantiation below; a type added to the concept alone would fail to link.
template Tween AddValueTween<float>(std::function<float()>, std::function<void(float)>, float, float);
template Tween AddValueTween<Vec2>(std::function<Vec2()>, std::function<void(Vec2)>, Vec2, float);
template Tween AddValueTween<Vec3>(std::function<Vec3()>, std::function<void(Vec3)>, Vec3, float);
template Tween AddValueTween<Color>(std::function<Color()>, std::function<void(Color)>, Color, float);

} // namespace detail

int Kill(const Object& target, bool complete) {
    // The object serves only to find the manager; a target that is neither a component nor a
    // GameObject leaves it null.
    const GameObject* context = nullptr;
    if (const auto* c = dynamic_cast<const Component*>(&target)) {
        context = &c->gameObject();
    } else if (const auto* g = dynamic_cast<const GameObject*>(&target)) {
        context = g;
    }
    TweenManager* manager = TweenManager::Find(context);
    // The target itself is passed on, and the factories above bind the transform component, not
    // its GameObject.
    return manager ? manager->Kill(&target, complete) : 0;
}

} // namespace engine::tween
