#pragma once

#include "engine/core/Component.h"

#include <cstdint>
#include <vector>

namespace engine {
class FieldVisitor;
class Text;
} // namespace engine
class CameraCtrl;

/// The low frame-rate watcher of the play scene. It measures the frame rate over windows of
/// UpdateTime real seconds and shows it; after 8 slow windows (below 45 frames per second, with
/// no window of 45 to 50 between them) it switches the bloom off for good and saves IsClosePost.
class FPSCtrl : public engine::Component {
    ENGINE_COMPONENT(FPSCtrl)

public:
    static constexpr float kFastRate = 50; ///< from here a window changes nothing
    static constexpr float kSlowRate = 45; ///< below this a window counts as slow
    static constexpr std::size_t kSlowWindows = 8;

    FPSCtrl();
    /// A copy takes the authored fields only.
    FPSCtrl(const FPSCtrl& other);

    float UpdateTime = 1;            ///< editor: window length, real seconds
    engine::Text* FPSText = nullptr; ///< editor: label showing the last rate (may be null)
    CameraCtrl* Camera = nullptr;    ///< editor: camera to switch off; null: the main camera's
    std::vector<float> LowFps;       ///< rates of the slow windows since the last reset

    /// Frames counted in the running window and its length so far (real seconds).
    std::int32_t frames() const { return m_frames; }
    float elapsed() const { return m_elapsed; }

    /// Judges the rate (frames per second) of one finished window.
    void Judge(float rate);

    /// Lists UpdateTime, FPSText and Camera.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Counts the frame; closes the window once UpdateTime real seconds have passed.
    void Update() override;

private:
    CameraCtrl* FindCamera() const;

    std::int32_t m_frames = 0;
    float m_elapsed = 0;
};
