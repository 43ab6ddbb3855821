/*
 * Lists the game's UI component classes for the engine's component registry, one macro line per
 * class. A new component needs both its include above and a line in the function below.
 */
#include "game/ui/GameUIComponents.h"

#include "game/ui/DoMove.h"
#include "game/ui/DoRotation.h"
#include "game/ui/DoScale.h"
#include "game/ui/Empty4Raycast.h"
#include "game/ui/GameTweenBase.h"
#include "game/ui/HUDMgr.h"
#include "game/ui/LanguageCtrl.h"
#include "game/ui/LanguageFontChange.h"
#include "game/ui/LoadWindow.h"
#include "game/ui/NumFont.h"
#include "game/ui/OpenUIAniCtrl.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/SampleItem.h"
#include "game/ui/SampleList.h"
#include "game/ui/SizeToDragMode.h"
#include "game/ui/TextSpacing.h"
#include "game/ui/UIBase.h"
#include "game/ui/UINumGun.h"
#include "game/ui/UINumber.h"
#include "game/ui/UINumberX.h"
#include "game/ui/UI_Sample.h"

#include "engine/assets/ComponentRegistry.h"

// The using-directive lets namespaced classes such as LoadWindow be named as plainly as global
// ones such as DoMove.
void RegisterGameUIComponents() {
    using namespace OrvelBasic::UI;
    ENGINE_REGISTER_COMPONENT(UIBase);
    ENGINE_REGISTER_COMPONENT(LoadWindow);
    ENGINE_REGISTER_COMPONENT(NumFont);
    ENGINE_REGISTER_COMPONENT(UINumber);
    ENGINE_REGISTER_COMPONENT(UINumberX);
    ENGINE_REGISTER_COMPONENT(UINumGun);
    ENGINE_REGISTER_COMPONENT(ProgressBar);
    ENGINE_REGISTER_COMPONENT(HUDMgr);
    ENGINE_REGISTER_COMPONENT(SizeToDragMode);
    ENGINE_REGISTER_COMPONENT(Empty4Raycast);
    ENGINE_REGISTER_COMPONENT(TextSpacing);
    // Both language components read LanguageCtrl::CurrLanguage when they come to life, so it must
    // be set before objects carrying them are created.
    ENGINE_REGISTER_COMPONENT(LanguageCtrl);
    ENGINE_REGISTER_COMPONENT(LanguageFontChange);
    // The tween base is registered beside its kinds, though its own InitTweener makes no tween.
    ENGINE_REGISTER_COMPONENT(GameTweenBase);
    ENGINE_REGISTER_COMPONENT(DoMove);
    ENGINE_REGISTER_COMPONENT(DoRotation);
    ENGINE_REGISTER_COMPONENT(DoScale);
    ENGINE_REGISTER_COMPONENT(OpenUIAniCtrl);
    ENGINE_REGISTER_COMPONENT(UI_Sample);
    ENGINE_REGISTER_COMPONENT(SampleList);
    ENGINE_REGISTER_COMPONENT(SampleItem);
}
