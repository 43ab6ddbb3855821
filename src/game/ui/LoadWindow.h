#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class FieldVisitor;
class GameObject;
class Text;
} // namespace engine

namespace OrvelBasic::UI {

/// The start scene's splash: shows its pictures one after another, `stayTime` seconds each,
/// switches `Game` on at the first change, and after the last picture posts "LOADOVER" and
/// destroys itself.
class LoadWindow : public engine::Component {
    ENGINE_COMPONENT(LoadWindow)

public:
    LoadWindow() = default;
    /// Copies the authored fields; a copy starts at its first picture.
    LoadWindow(const LoadWindow& other);

    std::vector<engine::Ref<engine::GameObject>> Img_loads; ///< the pictures, in showing order
    engine::Ref<engine::GameObject> Game;                   ///< switched on at the first change
    engine::Ref<engine::Text> VText;                        ///< the version label
    float stayTime = 2;                                     ///< seconds each picture stays
    float timer = 0;                                        ///< seconds since the last change
    std::int32_t currImg = 0;                               ///< index of the picture shown

    /// "V:{version}_K:4_P:1": the application version, the game's number and the platform's.
    static std::string VersionText();

    /// Img_loads, Game, VText, stayTime.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    void Start() override;
    void Update() override;

private:
    /// Shows the next picture; after the last one posts "LOADOVER" and destroys the window.
    void Next();
};

} // namespace OrvelBasic::UI
