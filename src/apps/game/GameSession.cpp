/*
 * Runs a whole game as an object: Start builds a GameRun and then an App, Step advances frames,
 * and Stop tears both down in the opposite order. A failed Start goes through Stop too, so
 * half-built parts are released the same way.
 */
#include "GameSession.h"

#include "GameApp.h"
#include "game/core/GameMain.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/render/Camera.h"

namespace halvex {

// Defined here because GameRun and App are only forward-declared in the header, and their
// unique_ptr members need complete types.
GameSession::GameSession() = default;

GameSession::~GameSession() {
    Stop();
}

bool GameSession::Start(engine::AppOptions options, bool drawWorld) {
    Stop();
    m_run = std::make_unique<GameRun>();
    m_app = std::make_unique<engine::App>(std::move(options));
    m_initialised = m_app->Init();
    if (!m_initialised || !SetupGame(*m_app, *m_run) || !GameMain::Ins) {
        engine::Log::Error("halvex: the game cannot be set up");
        Stop();
        return false;
    }
    if (!drawWorld) {
        for (engine::Camera* camera : m_app->scene().FindObjectsOfType<engine::Camera>()) {
            camera->SetCullingMask(0);
        }
    }
    return true;
}

void GameSession::Stop() {
    if (!m_app && !m_run) {
        return;
    }
    // Quit is sent only to an App whose Init succeeded, and while its scene and the run's store
    // still exist.
    if (m_app && m_initialised) {
        m_app->scene().SendApplicationQuit();
    }
    m_initialised = false;
    // The scene goes before what the run owns (store, server, driver), as in the program.
    m_app.reset();
    m_run.reset();
    ForgetProcessState();
}

bool GameSession::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        if (!m_app || !m_app->Step()) {
            return false;
        }
    }
    return true;
}

} // namespace halvex
