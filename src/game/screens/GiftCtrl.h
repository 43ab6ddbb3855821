#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <vector>

class UIBurst;

namespace engine {
class Button;
class FieldVisitor;
class GameObject;
class Image;
class RectTransform;
class Slider;
class Text;
} // namespace engine

/// The star progress and star gifts of one level chapter, on the chapter's star object
/// "USS/USS_{chapter}" that the chapter star pop-up shows: a row of big stars (one per three
/// level stars, each a filled picture whose fill shows its progress), bars between them, the
/// chapter's overall bar and counter, and one gift button per gift of the chapter, openable
/// once its big stars are complete. Newly won stars fly in with CreateGift; they are booked
/// before (LevelStars), and those not shown yet are left out of the start. The gift buttons are
/// bound to OpenGift here.
class GiftCtrl : public engine::Component {
    ENGINE_COMPONENT(GiftCtrl)

public:
    /// Fill of a big star holding 0, 1, 2 or 3 stars.
    static float FillFor(std::int32_t stars);

    GiftCtrl() = default;
    /// Copies the authored fields.
    GiftCtrl(const GiftCtrl& other);

    std::int32_t Units = 0;                                ///< the chapter shown
    engine::Ref<engine::GameObject> Mask;                  ///< blocks input while stars fly in
    engine::Ref<engine::GameObject> Bg;                    ///< shown when every star of the chapter is won
    std::vector<engine::Ref<engine::RectTransform>> Star;  ///< the flying star icons
    std::vector<engine::Ref<engine::RectTransform>> StarT; ///< where they land, one per big star
    std::vector<engine::Ref<engine::Image>> Stars;         ///< the big stars (filled pictures)
    std::vector<engine::Ref<UIBurst>> StarPS;              ///< one burst per big star
    std::vector<engine::Ref<engine::Slider>> Tiaos;        ///< bars between consecutive big stars
    engine::Ref<engine::Slider> BigTiao;                   ///< the chapter's overall progress
    std::vector<engine::Ref<engine::Button>> GiftBtns;     ///< one per gift of the chapter
    std::vector<engine::Ref<engine::GameObject>> CanGetPS; ///< the can-open effect, per gift
    std::vector<engine::Ref<engine::GameObject>> GetPS;    ///< the opening effect, per gift
    std::vector<engine::Ref<engine::GameObject>> Gifts;    ///< the opened mark, per gift
    engine::Ref<engine::Text> AllStar;                     ///< "{won}/{possible}"
    float FlySeconds = 1.0f / 3.0f; ///< flight of one star (20 frames at 60 per second)

    /// Draws the complete big stars and the bars, then GiftInit and JudgeIsAllStar.
    void InitStarAndTiao();
    /// Shows each gift button by its unlock and opened state.
    void GiftInit();
    /// The chapter-complete display, when every big star is complete.
    void JudgeIsAllStar();
    /// Refreshes the counter and the overall bar, then GiftInit.
    void JudgeGift();
    /// Shows `num` flying stars and the mask and starts their fly-in (AddStar).
    void CreateGift(std::int32_t num);
    /// Opens gift `id` of the chapter: effects, the award pop-up, saved as opened, the prize
    /// granted. A gift that is locked, already opened or unknown is refused (logged).
    void OpenGift(std::int32_t id);

    std::int32_t allStarNum = 0;  ///< stars won in the chapter
    std::int32_t currStarNum = 0; ///< complete big stars
    std::int32_t maxStar = 0;     ///< 3 x the chapter's levels
    /// The big star being filled (the last one once all are complete); null without big stars.
    engine::Image* CurrStar() const;
    /// True while a fly-in runs.
    bool Flying() const { return m_flying; }

    /// Units, Mask, Bg, Star, StarT, Stars, StarPS, Tiaos, BigTiao, GiftBtns, CanGetPS, GetPS,
    /// Gifts, AllStar, FlySeconds.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// The set-up: counts the chapter's stars and draws them; binds the gift buttons.
    void Awake() override;
    /// Starts the pulses of the openable gifts: the pulses clear themselves when they wake,
    /// which is after this component's set-up.
    void Start() override;

private:
    engine::Routine AddStar(std::int32_t num);
    engine::Routine FillBar(engine::Slider* bar, UIBurst* burst);
    void SetCurrStar(std::int32_t index);
    std::int32_t BigStarCount() const { return static_cast<std::int32_t>(Stars.size()); }
    void ShowCounter();

    engine::Ref<engine::Image> m_currStar;
    bool m_flying = false;
};
