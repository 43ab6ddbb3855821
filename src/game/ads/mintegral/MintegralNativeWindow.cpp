#include "game/ads/mintegral/MintegralNativeWindow.h"

#include "game/ads/mintegral/MintegralBridge.h"

#include "engine/core/Fields.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <functional>
#include <memory>
#include <utility>

namespace OrvelBasic::AD {

MintegralNativeWindow::MintegralNativeWindow(const MintegralNativeWindow& other)
    : engine::Component(other), img_cover(other.img_cover), img_icon(other.img_icon),
      txt_name(other.txt_name), txt_des(other.txt_des), txt_btn(other.txt_btn), btn_action(other.btn_action) {
}

void MintegralNativeWindow::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "img_cover", img_cover);
    engine::Field(v, "img_icon", img_icon);
    engine::Field(v, "txt_name", txt_name);
    engine::Field(v, "txt_des", txt_des);
    engine::Field(v, "txt_btn", txt_btn);
    engine::Field(v, "btn_action", btn_action);
}

void MintegralNativeWindow::Awake() {
    m_pictures = std::make_unique<AdPictureLoader>();
    if (btn_action) {
        btn_action->onClick.AddListener([this] { OnActionClick(); });
    }
}

void MintegralNativeWindow::Update() {
    if (m_pictures) {
        m_pictures->Update();
    }
}

void MintegralNativeWindow::OnDisable() {
    // The routines stop with the object; their downloads go too.
    m_pictures = std::make_unique<AdPictureLoader>();
}

void MintegralNativeWindow::SetData(const halvex::sdk::NativeCampaign& campaign) {
    // Pictures of an earlier campaign still on their way must not land on this one.
    StopAllRoutines();
    m_pictures = std::make_unique<AdPictureLoader>();
    const unsigned generation = ++m_generation;
    campaignIndex = campaign.index;
    StartRoutine(LoadPicture(campaign.iconUrl, img_icon, generation));
    StartRoutine(LoadPicture(campaign.imageUrl, img_cover, generation));
    if (txt_name) {
        txt_name->SetText(campaign.appName);
    }
    if (txt_des) {
        txt_des->SetText(campaign.appDesc);
    }
    if (txt_btn) {
        txt_btn->SetText(campaign.adCall);
    }
}

void MintegralNativeWindow::OnActionClick() {
    if (campaignIndex >= 0 && !unitId.empty() && MintegralBridge::HasSDK()) {
        MintegralBridge::SDK().ReportNativeClicked(unitId, campaignIndex);
    }
}

engine::Routine MintegralNativeWindow::LoadPicture(std::string url, engine::Image* target,
                                                   unsigned generation) {
    if (url.empty() || !target) {
        co_return;
    }
    // The picture's texture, replaced by the decoded download. The result lives outside the
    // routine's frame, so a routine stopped meanwhile leaves nothing dangling.
    auto texture = engine::Texture::Create(4, 4);
    auto result = std::make_shared<std::pair<bool, std::shared_ptr<engine::Texture>>>();
    m_pictures->Fetch(url, [result](std::shared_ptr<engine::Texture> t) {
        result->second = std::move(t);
        result->first = true;
    });
    // A named condition: a lambda temporary inside the co_await expression is destroyed twice by
    // some compilers.
    std::function<bool()> arrived = [result] { return result->first; };
    co_await engine::WaitUntil(arrived);
    if (generation != m_generation || !result->second) {
        co_return; // replaced meanwhile, or the download failed: the picture stays as it was
    }
    texture = std::move(result->second);
    if (texture) {
        target->SetSprite(engine::Sprite::Create(
            texture, engine::RectInt{0, 0, texture->Width(), texture->Height()}, {0.5f, 0.5f}));
    }
}

} // namespace OrvelBasic::AD
