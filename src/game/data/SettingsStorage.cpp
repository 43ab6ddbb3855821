/*
 * Passes each storage call on to the engine's shared settings store, which is looked up again
 * every time, so a store opened later is picked up without rebinding. Each method gets the store
 * through Store() and tests it for null before use. Numbers and Save are forwarded directly, while
 * text reads and deletes first check what the store holds.
 */
#include "game/data/SettingsStorage.h"

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

#include <variant>

namespace OrvelBasic::Common {
namespace {

engine::SettingsStore* Store() {
    engine::SettingsStore* store = engine::SettingsStore::Shared();
    if (!store) {
        engine::Log::Error("SettingsStorage: no stored settings are open");
    }
    return store;
}

} // namespace

void SettingsStorage::SetInt(std::string_view key, std::int32_t v) {
    if (auto* store = Store()) {
        store->SetInt(key, v);
    }
}

void SettingsStorage::SetFloat(std::string_view key, float v) {
    if (auto* store = Store()) {
        store->SetFloat(key, v);
    }
}

void SettingsStorage::SetSrting(std::string_view key, std::string_view v) {
    if (auto* store = Store()) {
        store->SetString(key, v);
    }
}

std::int32_t SettingsStorage::GetInt(std::string_view key, std::int32_t def) const {
    auto* store = Store();
    // A missing store and a missing key both give def, so the caller cannot tell them apart.
    return store ? store->GetInt(key, def) : def;
}

float SettingsStorage::GetFloat(std::string_view key, float def) const {
    auto* store = Store();
    return store ? store->GetFloat(key, def) : def;
}

std::optional<std::string> SettingsStorage::GetSrting(std::string_view key,
                                                      const std::optional<std::string>& def) const {
    auto* store = Store();
    if (!store) {
        return def;
    }
    // Asked through Get so that "no text stored" stays distinguishable from an empty text.
    std::optional<engine::SettingsStore::Value> value = store->Get(key);
    if (value) {
        // A value of another type counts as no text: with the integer 5 under the key, def is
        // returned.
        if (const auto* text = std::get_if<std::string>(&*value)) {
            return *text;
        }
    }
    return def;
}

void SettingsStorage::Delete(std::string_view key) {
    auto* store = Store();
    if (store && store->HasKey(key)) {
        store->DeleteKey(key);
    }
}

void SettingsStorage::Save() {
    if (auto* store = Store()) {
        store->Save();
    }
}

} // namespace OrvelBasic::Common
