/*
 * Connects the UI components and the "rect" block to the object templates. RegisterUIComponents
 * gives Template a visitor and a factory for the block, then registers the component types.
 * VisitRectBlock serves both reading and writing, and tells them apart by the concrete type of the
 * visitor.
 */
#include "engine/ui/UIComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/JsonFieldReader.h"
#include "engine/assets/Template.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EmptyRaycast.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace engine {

namespace {

// Returns true when the block was visited and false when the object has no RectTransform.
bool VisitRectBlock(GameObject& object, FieldVisitor& fields) {
    auto* rt = dynamic_cast<RectTransform*>(&object.transform());
    if (!rt) {
        return false; // a plain object: no block to write
    }
    rt->VisitFields(fields);
    // Only a reader changes the tree; a writer must leave it as it is.
    if (dynamic_cast<JsonFieldReader*>(&fields)) {
        if (object.layer() == 0) {
            object.SetLayer(RectTransform::kUILayer);
        }
        // Comes after VisitFields so that the layout uses the anchors and sizes just read, not the
        // ones the node had before.
        rt->ForceUpdateRectTransforms();
    }
    return true;
}

} // namespace

void RegisterUIComponents() {
    // The static initialiser runs on the first call and is skipped on later ones, so the block is
    // registered once; the void cast silences the unused-variable warning.
    static bool blockRegistered =
        Template::RegisterBlock("rect", VisitRectBlock, [] { return std::make_unique<RectTransform>(); });
    (void)blockRegistered;
    ENGINE_REGISTER_COMPONENT(Canvas);
    ENGINE_REGISTER_COMPONENT(CanvasScaler);
    ENGINE_REGISTER_COMPONENT(GraphicRaycaster);
    ENGINE_REGISTER_COMPONENT(Image);
    ENGINE_REGISTER_COMPONENT(Text);
    ENGINE_REGISTER_COMPONENT(EmptyRaycast);
    ENGINE_REGISTER_COMPONENT(RectMask2D);
    ENGINE_REGISTER_COMPONENT(Selectable);
    ENGINE_REGISTER_COMPONENT(Button);
    ENGINE_REGISTER_COMPONENT(Toggle);
    ENGINE_REGISTER_COMPONENT(ToggleGroup);
    ENGINE_REGISTER_COMPONENT(Slider);
    ENGINE_REGISTER_COMPONENT(InputField);
    ENGINE_REGISTER_COMPONENT(ScrollRect);
}

} // namespace engine
