#include "game/data/GameConst.h"

#include "engine/core/StringFormat.h"

const std::vector<std::string>& GameConst::ADCfgUrl() {
    // The host is prepended after formatting, so braces in an address cannot act as holes.
    static const std::vector<std::string> urls{
        ConfigHost + engine::Format("/Config/{0}/{1}/ADRuleCfg_{2}.json", GameKind, Platfrom, "Android")};
    return urls;
}
