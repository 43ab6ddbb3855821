#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <string>

namespace engine {
class FieldVisitor;
class Image;
class Text;
} // namespace engine

namespace OrvelBasic::UI {

/// A fill bar (a filled picture) with an optional caption.
class ProgressBar : public engine::Component {
    ENGINE_COMPONENT(ProgressBar)

public:
    ProgressBar() = default;
    /// Copies the authored fields; a copy has applied no progress yet.
    ProgressBar(const ProgressBar& other);

    engine::Ref<engine::Image> _value; ///< the fill picture
    engine::Ref<engine::Text> _num;    ///< the caption; may be absent

    /// The progress last applied (-1 before the first).
    float Progress() const { return _progress; }
    /// Fills `p` (0..1) of the bar; the same value again changes nothing.
    void SetProgress(float p);
    /// Sets the caption, when there is one.
    void SetText(const std::string& v);

    /// _value, _num.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Lets go of the fill picture.
    void OnDestroy() override;

private:
    float _progress = -1;
};

} // namespace OrvelBasic::UI
