#pragma once

#include "game/ui/ScrollViewControllr.h"

#include "engine/core/Math.h"

#include <string>

/// One page of the sample screen's paged list: its caption and colour.
struct SampleRecord {
    std::string label;
    engine::Color color = engine::Color::White();
};

/// The sample screen's paged list (on the scroll view "scr_List" of "UI/UI_Sample"): one page per
/// SampleRecord made from the template "UI/UI_SampleItem"; a released swipe snaps to one page.
class SampleList : public ScrollViewControllr<SampleRecord> {
    ENGINE_COMPONENT(SampleList)

public:
    SampleList() = default;
    SampleList(const SampleList& other) : ScrollViewControllr<SampleRecord>(other) {}
};
