/*
 * Gives tests a component that counts its update calls, logs each callback and lets the test run
 * code inside some of them. The engine calls an override, which passes through Note: journal
 * first, hook second. Several probes can share one journal, so its order shows how their callbacks
 * interleave.
 */
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <functional>
#include <string>
#include <vector>

namespace test {

/// Records every callback it receives as "<name>.<callback>" into a shared journal; hooks let a
/// test act from inside a callback.
class Probe : public engine::Component {
    ENGINE_COMPONENT(Probe)

public:
    explicit Probe(std::vector<std::string>* journal = nullptr) : m_journal(journal) {}

    std::function<void(Probe&)> onAwake, onStart, onUpdate, onFixedUpdate, onDestroy, onDisable;
    int updates = 0, fixedUpdates = 0, lateUpdates = 0;

protected:
    void Awake() override { Note("Awake", onAwake); }
    void OnEnable() override { Note("OnEnable", nullptr); }
    void Start() override { Note("Start", onStart); }
    void FixedUpdate() override {
        ++fixedUpdates;
        Note("FixedUpdate", onFixedUpdate);
    }
    void Update() override {
        // Counted before the hook runs, so a hook sees the current call included: in the first
        // Update, updates is already 1.
        ++updates;
        Note("Update", onUpdate);
    }
    void LateUpdate() override {
        ++lateUpdates;
        Note("LateUpdate", nullptr);
    }
    void OnDisable() override { Note("OnDisable", onDisable); }
    void OnDestroy() override { Note("OnDestroy", onDestroy); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume", nullptr); }
    void OnApplicationQuit() override { Note("Quit", nullptr); }

private:
    // A null journal or an empty hook is skipped. The entry is written before the hook, so
    // callbacks that the hook triggers are listed after it.
    void Note(const char* what, const std::function<void(Probe&)>& hook) {
        if (m_journal) {
            m_journal->push_back(gameObject().name() + "." + what);
        }
        if (hook) {
            hook(*this);
        }
    }
    // Not owned; the vector must outlive the probe.
    std::vector<std::string>* m_journal;
};

} // namespace test
