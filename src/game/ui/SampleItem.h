#pragma once

#include "game/ui/SampleList.h"
#include "game/ui/ScrollViewItem.h"

#include "engine/core/Object.h"

#include <cstdint>

namespace engine {
class FieldVisitor;
class Image;
class Text;
} // namespace engine

/// A page of the sample screen's list: a coloured face with a caption. The selected page shows its
/// full colour, the others darker; while a swipe moves the list the page under its centre is lit.
class SampleItem : public ScrollViewItem<SampleRecord> {
    ENGINE_COMPONENT(SampleItem)

public:
    SampleItem() = default;
    /// Copies the authored fields.
    SampleItem(const SampleItem& other)
        : ScrollViewItem<SampleRecord>(other), m_Face(other.m_Face), m_Label(other.m_Label) {}

    engine::Ref<engine::Image> m_Face; ///< the page's picture
    engine::Ref<engine::Text> m_Label; ///< its caption

    /// Shows the record's caption and colour.
    void UpdataThisRenderItem(const SampleRecord& data) override;
    /// Lights the face when the list is centred on this page, darkens it otherwise.
    void UpdataItemIndex(std::int32_t centredIndex) override;
    /// Lit.
    void SelectedThisItem() override;
    /// Darkened.
    void UnSelectedThisItem() override;

    /// True while the face is lit: the selected page, or the one under the centre while moving.
    bool lit() const { return m_centred; }

    /// m_Face, m_Label.
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    void ShowColor();

    bool m_centred = false;
};
