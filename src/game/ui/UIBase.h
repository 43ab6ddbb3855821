#pragma once

#include "game/ui/UIType.h"

#include "engine/core/Component.h"

#include <cstdint>
#include <functional>
#include <string>

namespace OrvelBasic::UI {

class UIMgr;

/// The component on the root of every screen: its layer, the sort order it wants, whether a close
/// destroys or hides it, and the identifier and path the screen manager gave it when it opened.
class UIBase : public engine::Component {
    ENGINE_COMPONENT(UIBase)

public:
    UIBase() = default;
    /// A copy starts unopened: identifier, path, manager and close callback belong to the original.
    UIBase(const UIBase& other) : Component(other) {}

    std::function<void()> OnCloseCall; ///< called by the default OnClose; may be empty
    std::int64_t GUID = 0;             ///< identifier of this opening (0 before the first)
    std::string UIPath;                ///< template path the screen was opened from
    UIMgr* mgr = nullptr;              ///< the manager that opened it

    /// The layer the screen opens in; WindowUI unless a screen says otherwise.
    virtual ::OrvelBasic::UI::UIType UIType() const { return ::OrvelBasic::UI::UIType::WindowUI; }
    /// The sort order the screen wants; the layer's value unless a screen says otherwise.
    virtual std::int32_t UIDepth() const { return static_cast<std::int32_t>(UIType()); }
    /// 0: a close destroys the screen; 1: a close hides it and keeps it for the next open of its path.
    virtual std::int32_t CloseType() const { return 0; }
    /// Called by the manager just before the screen is destroyed or hidden; calls OnCloseCall.
    virtual void OnClose();

    /// Remembers the manager that opened the screen.
    void Init(UIMgr* manager) { mgr = manager; }
    /// Asks the manager to close this screen (by GUID, without force); nothing without a manager.
    void Close();
    /// When UIDepth differs from the layer's value, gives the root its own canvas sorted at UIDepth
    /// (taking clicks); otherwise nothing.
    void SetChangeDepth();
};

} // namespace OrvelBasic::UI
