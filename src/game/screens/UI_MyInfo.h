#pragma once

#include "game/ui/UIMain.h"

#include "engine/core/Object.h"

#include <cstdint>
#include <map>
#include <vector>

class OpenUIAniCtrl;

namespace engine {
class Button;
class FieldVisitor;
class GameObject;
class RectTransform;
class Text;
} // namespace engine

/// The country screen "UI/UI_MyInfo", opened from the hall's flag: the flags of one continent at a
/// time (tabs), one of them picked. "btn_Sure" asks the server to change the country (it is saved
/// when the server confirms), "btn_Return" goes back to the hall without a change.
class UI_MyInfo : public OrvelBasic::UI::UIMain {
    ENGINE_COMPONENT(UI_MyInfo)

public:
    UI_MyInfo() = default;
    /// Copies the authored fields.
    UI_MyInfo(const UI_MyInfo& other);

    engine::Ref<OpenUIAniCtrl> Bg;                         ///< opening and closing slide
    engine::Ref<engine::RectTransform> Title;              ///< grows open once the panel is in
    std::vector<engine::Ref<engine::Text>> Lables;         ///< the continent tabs' labels, by continent
    std::vector<engine::Ref<engine::GameObject>> Countrys; ///< the flags, by country number

    /// The country numbers of each continent.
    static const std::map<std::int32_t, std::vector<std::int32_t>>& C2C();

    /// Shows the tab `id` as chosen and exactly the flags of its continent.
    void SelectContinent(std::int32_t id);
    /// Picks the country `id` (sent by "btn_Sure").
    void SelectCountry(std::int32_t id);
    /// The country "btn_Sure" sends.
    std::int32_t CurrCountryID() const { return currCountryID; }

    ::OrvelBasic::UI::UIType UIType() const override { return ::OrvelBasic::UI::UIType::BannerUI; }
    /// Bg, Title, Lables, Countrys.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Marks the saved country and opens the panel on the first continent.
    void Start() override;
    /// A tab or a flag picks; "btn_Sure" sends, then as "btn_Return": the hall opens, this closes.
    void OnButtonClick(engine::Button& btn) override;

private:
    void Mark(std::int32_t id);

    std::int32_t currCountryID = 0;
};
