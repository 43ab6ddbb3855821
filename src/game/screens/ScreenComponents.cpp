/*
 * Makes the classes that screen templates are built from known to the component registry, then
 * connects the task code to the award screen. The ad views' shapes go in first and the screens'
 * own classes follow, one line per class. The last step stores a callback in TaskCtrl, through
 * which an award pop-up can be opened. The function keeps no state itself: its effects live in the
 * registry and in that callback.
 */
#include "game/screens/ScreenComponents.h"

#include "game/ads/view/AdViewComponents.h"
#include "game/data/TaskCtrl.h"
#include "game/screens/ARank.h"
#include "game/screens/GiftCtrl.h"
#include "game/screens/HallGiftAni.h"
#include "game/screens/HallSwitch.h"
#include "game/screens/ScrollDa.h"
#include "game/screens/ScrollDaRacing.h"
#include "game/screens/ScrollItem.h"
#include "game/screens/ScrollItemRacing.h"
#include "game/screens/SelectLevel.h"
#include "game/screens/SelectRacing.h"
#include "game/screens/ShopItemCtrl.h"
#include "game/screens/UIBurst.h"
#include "game/screens/UI_ADSTip.h"
#include "game/screens/UI_ADVideo.h"
#include "game/screens/UI_Award.h"
#include "game/screens/UI_ChangeName.h"
#include "game/screens/UI_Draw.h"
#include "game/screens/UI_Hall.h"
#include "game/screens/UI_Hourglass.h"
#include "game/screens/UI_Level.h"
#include "game/screens/UI_LevelPlay.h"
#include "game/screens/UI_LevelRank.h"
#include "game/screens/UI_Look.h"
#include "game/screens/UI_MyInfo.h"
#include "game/screens/UI_Play.h"
#include "game/screens/UI_RacPlay.h"
#include "game/screens/UI_Racing.h"
#include "game/screens/UI_Rank.h"
#include "game/screens/UI_Select.h"
#include "game/screens/UI_Shop.h"
#include "game/screens/UI_Tip.h"
#include "game/screens/UI_USS.h"

#include "engine/assets/ComponentRegistry.h"

void RegisterScreenComponents() {
    // The pop-ups draw their neon panels and glows with the ad views' shapes.
    OrvelBasic::AD::RegisterAdViewComponents();
    ENGINE_REGISTER_COMPONENT(UI_Award);
    ENGINE_REGISTER_COMPONENT(UI_Tip);
    ENGINE_REGISTER_COMPONENT(UIBurst);
    ENGINE_REGISTER_COMPONENT(UI_ADSTip);
    ENGINE_REGISTER_COMPONENT(UI_ADVideo);
    ENGINE_REGISTER_COMPONENT(UI_Look);
    ENGINE_REGISTER_COMPONENT(UI_Play);
    ENGINE_REGISTER_COMPONENT(UI_Hourglass);
    ENGINE_REGISTER_COMPONENT(UI_Hall);
    ENGINE_REGISTER_COMPONENT(UI_Select);
    ENGINE_REGISTER_COMPONENT(HallGiftAni);
    ENGINE_REGISTER_COMPONENT(HallSwitch);
    ENGINE_REGISTER_COMPONENT(UI_LevelPlay);
    ENGINE_REGISTER_COMPONENT(UI_Level);
    ENGINE_REGISTER_COMPONENT(UI_LevelRank);
    ENGINE_REGISTER_COMPONENT(UI_Rank);
    ENGINE_REGISTER_COMPONENT(UI_MyInfo);
    ENGINE_REGISTER_COMPONENT(UI_ChangeName);
    ENGINE_REGISTER_COMPONENT(ARank);
    // These three nest: ScrollDa holds the chapter pages, ScrollItem is one page, and SelectLevel
    // sits on the button template the page copies. ScrollItem looks for SelectLevel on the copy
    // and throws the copy away when it is not there.
    ENGINE_REGISTER_COMPONENT(ScrollDa);
    ENGINE_REGISTER_COMPONENT(ScrollItem);
    ENGINE_REGISTER_COMPONENT(SelectLevel);
    ENGINE_REGISTER_COMPONENT(UI_Racing);
    // The race selection nests the same way, with ScrollItemRacing copying buttons that must carry
    // SelectRacing.
    ENGINE_REGISTER_COMPONENT(ScrollDaRacing);
    ENGINE_REGISTER_COMPONENT(ScrollItemRacing);
    ENGINE_REGISTER_COMPONENT(SelectRacing);
    ENGINE_REGISTER_COMPONENT(UI_RacPlay);
    ENGINE_REGISTER_COMPONENT(UI_USS);
    ENGINE_REGISTER_COMPONENT(GiftCtrl);
    ENGINE_REGISTER_COMPONENT(UI_Shop);
    ENGINE_REGISTER_COMPONENT(ShopItemCtrl);
    ENGINE_REGISTER_COMPONENT(UI_Draw);
    // The lambda captures nothing, so it holds no reference that could go stale. Assigning it
    // again replaces it with an equal one.
    TaskCtrl::CradeAwardUI = [](TaskAward type, std::int32_t num, std::int32_t awardType) {
        UI_Award::CradeAwardUI(type, num, awardType);
    };
}
