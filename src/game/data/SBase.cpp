/*
 * Binds a cell to its backend and key first, because OnInit then reads through both.
 */
#include "game/data/SBase.h"

#include <utility>

namespace OrvelBasic::Common {

void SBase::OnInit() {
    Read();
}

void SBase::Init(StorageBase& storage, std::string cellKey) {
    sb = &storage;
    key = std::move(cellKey);
    OnInit();
}

void SBase::Save() {
    if (sb) {
        sb->Save();
    }
}

} // namespace OrvelBasic::Common
