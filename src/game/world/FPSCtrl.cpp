/*
 * Measures the frame rate over windows of real time and gives up the camera's post effect when the
 * game stays slow. Update fills a window and hands its rate to Judge, which shows it and gathers
 * slow rates in LowFps until there are enough to call ClosePost and save the flag.
 */
#include "game/world/FPSCtrl.h"

#include "game/data/SeveCtrl.h"
#include "game/world/CameraCtrl.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"
#include "engine/ui/Text.h"

FPSCtrl::FPSCtrl() {
    LowFps.reserve(kSlowWindows);
}

FPSCtrl::FPSCtrl(const FPSCtrl& other)
    : engine::Component(other), UpdateTime(other.UpdateTime), FPSText(other.FPSText), Camera(other.Camera) {
    LowFps.reserve(kSlowWindows);
}

void FPSCtrl::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "UpdateTime", UpdateTime);
    engine::Field(v, "FPSText", FPSText);
    engine::Field(v, "Camera", Camera);
}

void FPSCtrl::Update() {
    ++m_frames;
    m_elapsed += engine::Time::UnscaledDeltaTime();
    if (m_elapsed < UpdateTime) {
        return;
    }
    // Dividing by the measured length, not by UpdateTime, allows for the overshoot of the window's
    // last frame: 55 frames in 1.1 s give 50.
    const float rate = static_cast<float>(m_frames) / m_elapsed;
    m_frames = 0;
    m_elapsed = 0;
    Judge(rate);
}

void FPSCtrl::Judge(float rate) {
    if (FPSText) {
        FPSText->SetText(engine::Format("FPS {0:F1}", rate));
    }
    if (rate >= kFastRate) {
        return;
    }
    // A rate in this middle band resets the count, a faster one does not: 44, 60, 44 leaves two
    // slow windows, 44, 47, 44 leaves one.
    if (rate >= kSlowRate) {
        LowFps.clear();
        return;
    }
    LowFps.push_back(rate);
    if (LowFps.size() < kSlowWindows) {
        return;
    }
    if (CameraCtrl* camera = FindCamera()) {
        camera->ClosePost();
    }
    engine::Log::Warning("检测到低FPS,永久关闭插件！");
    SeveCtrl::SeveInfo(GameInfo::IsClosePost, 1, false);
    LowFps.clear();
}

CameraCtrl* FPSCtrl::FindCamera() const {
    if (Camera) {
        return Camera;
    }
    const engine::Scene* scene = gameObject().scene();
    if (!scene) {
        return nullptr;
    }
    for (CameraCtrl* c : scene->FindObjectsOfType<CameraCtrl>()) {
        if (c->CompareTag("MainCamera")) {
            return c;
        }
    }
    return nullptr;
}
