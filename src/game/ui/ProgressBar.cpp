/*
 * Passes a progress value to a fill image and a caption to a text, skipping whichever is not set.
 */
#include "game/ui/ProgressBar.h"

#include "engine/core/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace OrvelBasic::UI {

ProgressBar::ProgressBar(const ProgressBar& other)
    : Component(other), _value(other._value), _num(other._num) {}

void ProgressBar::SetProgress(float p) {
    // An unchanged value leaves the image untouched; the comparison is exact, and `p` is passed on
    // without clamping.
    if (p == _progress) {
        return;
    }
    _progress = p;
    if (engine::Image* fill = _value.Get()) {
        fill->SetFillAmount(p);
    }
}

void ProgressBar::SetText(const std::string& v) {
    if (engine::Text* caption = _num.Get()) {
        caption->SetText(v);
    }
}

void ProgressBar::OnDestroy() {
    if (engine::Image* fill = _value.Get()) {
        // Makes the fill image let go of its picture along with the bar.
        fill->SetSprite(nullptr);
    }
}

void ProgressBar::VisitFields(engine::FieldVisitor& v) {
    using engine::Field;
    Field(v, "_value", _value);
    Field(v, "_num", _num);
}

} // namespace OrvelBasic::UI
