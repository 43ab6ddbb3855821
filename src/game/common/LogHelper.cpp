/*
 * Sets up XDebug's channel names and mask, and later has it release its log capture; no state is
 * kept here.
 */
#include "game/common/LogHelper.h"

#include "game/common/XDebug.h"

void LogHelper::Init() {
    XDebug::AddKeyInfo(1, "dev1");
    XDebug::AddKeyInfo(2, "dev2");
    XDebug::AddKeyInfo(3, "dev3");
    XDebug::AddKeyInfo(Net, "net");
    XDebug::AddKeyInfo(CLIENT_HOT, "c_hot");
    XDebug::AddKeyInfo(SYS, "sys");
    XDebug::SetLogActive(ALLLOG);
}

void LogHelper::OnGameOver() {
    XDebug::SafeReleaseWriteOut();
}
