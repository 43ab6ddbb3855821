#pragma once

#include "engine/assets/Assets.h"
#include "engine/core/Component.h"
#include "engine/render/Sprite.h"

#include <array>
#include <memory>
#include <string_view>

namespace engine {
class FieldVisitor;
}

namespace OrvelBasic::UI {

/// The ten digit pictures a digit number draws with.
class NumFont : public engine::Component {
    ENGINE_COMPONENT(NumFont)

public:
    NumFont() = default;
    /// Copies the ten pictures.
    NumFont(const NumFont& other);

    engine::AssetRef<engine::Sprite> num_0, num_1, num_2, num_3, num_4, num_5, num_6, num_7, num_8, num_9;

    /// The picture of digit `num` (0..9); null for any other value.
    std::shared_ptr<engine::Sprite> NumSprite(int num);
    /// Replaces the picture of the digit named by `num` ("0" to "9"); any other text is ignored.
    void SetSprite(std::string_view num, std::shared_ptr<engine::Sprite> sprite);

    /// num_0 ... num_9.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Lets go of all ten pictures.
    void OnDestroy() override;

private:
    std::array<engine::AssetRef<engine::Sprite>*, 10> Digits();
};

} // namespace OrvelBasic::UI
