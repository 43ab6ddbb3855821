#include "game/ui/SampleItem.h"

#include "engine/core/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace {

/// How much of its colour a page keeps while it is not the one in the middle.
constexpr float kDimmed = 0.55f;

} // namespace

void SampleItem::UpdataThisRenderItem(const SampleRecord& data) {
    m_data = data;
    if (m_Label) {
        m_Label->SetText(data.label);
    }
    ShowColor();
}

void SampleItem::UpdataItemIndex(std::int32_t centredIndex) {
    m_centred = centredIndex == index;
    ShowColor();
}

void SampleItem::SelectedThisItem() {
    m_centred = true;
    ShowColor();
}

void SampleItem::UnSelectedThisItem() {
    m_centred = false;
    ShowColor();
}

void SampleItem::ShowColor() {
    if (m_Face) {
        // Darkened rather than shrunk or faded: the caption stays sharp and the page opaque.
        const engine::Color& c = m_data.color;
        float k = m_centred ? 1.0f : kDimmed;
        m_Face->SetColor({c.r * k, c.g * k, c.b * k, c.a});
    }
}

void SampleItem::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "m_Face", m_Face);
    engine::Field(visitor, "m_Label", m_Label);
}
