#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <string>
#include <string_view>

class OpenUIAniCtrl;

namespace engine {
class FieldVisitor;
class Image;
class Text;
} // namespace engine

/// One row of a ranking list: the rank, the nickname, the value and the player's flag, sliding
/// in from the side when it is shown.
class ARank : public engine::Component {
    ENGINE_COMPONENT(ARank)

public:
    /// The flag pictures: this with the country number.
    static constexpr std::string_view CountryPath = "Assets/Zandor/Resources/Texture/Country/{0}.png";
    /// What a rank of 999 or more (not on the list) reads.
    static constexpr std::string_view NotListed = "Not on  the list";

    ARank() = default;
    /// Copies the authored fields.
    ARank(const ARank& other);

    engine::Ref<engine::Text> Rank;        ///< the rank from 1
    engine::Ref<engine::Text> Nick;        ///< the nickname
    engine::Ref<engine::Text> ScoreOrStar; ///< the ranked value
    engine::Ref<engine::Image> Country;    ///< the flag (none in the level ranking)
    engine::Ref<OpenUIAniCtrl> Slide;      ///< the row's panel sliding in and out

    /// The country number on show.
    std::int32_t CountyrNum() const { return country; }
    /// Stores `number` and shows its flag in Country.
    void SetCountyrNum(std::int32_t number);

    /// Shows `number`'s flag picture in `image`; false (logged, the image unchanged) when there is
    /// no such picture.
    static bool ShowFlag(engine::Image& image, std::int32_t number);
    /// `rank` as text, or NotListed from 999 on.
    static std::string RankText(std::int32_t rank);
    /// A score or star total as its plain number ("1234", "12.5").
    static std::string NumberText(double value);
    /// A ranked value: a time in hundredths of a second as "mm:ss.hh" when `racing`, else NumberText.
    static std::string ValueText(double value, bool racing);

    /// Sets the three labels (the ones the row has).
    void Show(const std::string& rank, std::string_view nick, const std::string& value);

    /// Rank, Nick, ScoreOrStar, Country, Slide.
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    std::int32_t country = 0;
};
