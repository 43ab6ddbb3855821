/*
 * Builds the analytics hub and fans each event out to its adapters. Creat makes the single
 * instance and runs Init, which turns JSON files into config objects through LoadConfigs and
 * enabled configs into adapters through CreateAdapter. The send methods pack their arguments into
 * a FunctionStruct, and FiltrationSdk picks the receivers and the adapter call. Frame updates,
 * pause and closing go to the whole adapter list, whatever flags the adapters have.
 */
#include "game/net/ICMgr.h"

#include "game/net/IcTeskMgr.h"

#include "engine/assets/Assets.h"
#include "engine/assets/JsonAsset.h"
#include "engine/assets/JsonFieldReader.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <system_error>

namespace InformationCollection {

namespace {

constexpr std::size_t kMaxConfigBytes = 64u << 10;
constexpr std::size_t kMaxConfigFiles = 64;

// The configuration classes by the name their files give in "class".
std::shared_ptr<ICConfigBase> NewConfig(std::string_view className) {
    // This short name is matched exactly against the file's "class" member, while CreateAdapter
    // matches the longer IcMgrPath. A new kind of adapter needs a branch in both functions.
    if (className == "IcTeskConfig") {
        return std::make_shared<IC::IcTesk::IcTeskConfig>();
    }
    return nullptr;
}

} // namespace

// Clears the shared pointer only when it points here, so destroying a copy leaves the registered
// hub reachable.
ICMgr::~ICMgr() {
    if (s_ins == this) {
        s_ins = nullptr;
    }
}

// Later calls return the existing hub without reading the configuration again. The pointer is set
// before Init runs, so Ins already finds the hub while adapters are being set up.
ICMgr* ICMgr::Creat() {
    if (s_ins) {
        return s_ins;
    }
    if (!engine::Scene::Current()) {
        engine::Log::Error("ICMgr: no current scene to create the analytics hub in");
        return nullptr;
    }
    engine::GameObject* go = engine::GameObject::Create("ICMgr");
    s_ins = go->AddComponent<ICMgr>();
    s_ins->Init();
    return s_ins;
}

// A folder that cannot be opened sets `ec`, so the loop never starts and the result is empty with
// nothing logged. A bad file costs only itself, as each failure moves on to the next one.
std::vector<std::shared_ptr<ICConfigBase>> ICMgr::LoadConfigs(const std::filesystem::path& folder) {
    std::vector<std::shared_ptr<ICConfigBase>> configs;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".json") {
            files.push_back(it->path());
        }
        if (files.size() > kMaxConfigFiles) {
            break;
        }
    }
    // Directory iteration has no specified order. Sorting the paths makes the adapter order, and
    // so the order of delivery, the same on each start.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string text, error;
        if (!engine::TextAsset::ReadFile(file, kMaxConfigBytes, text, error)) {
            engine::Log::Error("ICMgr: " + error);
            continue;
        }
        auto json = engine::JsonAsset::Parse(text, file.string(), engine::JsonLimits{}, error);
        if (!json || !json->is_object()) {
            engine::Log::Error("ICMgr: " + (json ? file.string() + ": not a JSON object" : error));
            continue;
        }
        auto cls = json->find("class");
        // The string test comes before the conversion, so a missing or non-text "class" gives a
        // null config and ends in the log message below.
        auto config = cls != json->end() && cls->is_string() ? NewConfig(cls->get<std::string>()) : nullptr;
        if (!config) {
            engine::Log::Error("ICMgr: " + file.string() + ": \"class\" names no analytics configuration");
            continue;
        }
        // "class" has done its work in choosing the type and is not among the fields VisitFields
        // lists, so it is taken out before the reader sees the object.
        json->erase("class");
        engine::JsonReadOptions options;
        options.loadAssets = false;
        // Passes the reader on to the virtual VisitFields, so the fields of the derived config are
        // filled although only a base reference is held here.
        struct Visit {
            ICConfigBase& c;
            void VisitFields(engine::FieldVisitor& v) { c.VisitFields(v); }
        } visit{*config};
        if (!engine::ReadFieldsFromJson(*json, visit, file.string(), error, options)) {
            engine::Log::Error("ICMgr: " + error);
            continue;
        }
        configs.push_back(std::move(config));
    }
    return configs;
}

std::unique_ptr<ICMgrBase> ICMgr::CreateAdapter(std::string_view icMgrPath) {
    if (icMgrPath == "IC.IcTesk.IcTeskMgr") {
        return std::make_unique<IC::IcTesk::IcTeskMgr>();
    }
    return nullptr;
}

void ICMgr::Init() {
    const auto& root = engine::Assets::Root();
    if (root.empty()) {
        engine::Log::Warning("ICMgr: no assets folder; analytics are off");
        return;
    }
    Init(LoadConfigs(root / kConfigFolder));
}

// Appends to the adapters already present and does not clear them, so each call adds its own set.
// Disabled and null configs are passed over without a log line.
void ICMgr::Init(const std::vector<std::shared_ptr<ICConfigBase>>& configs) {
    for (const auto& config : configs) {
        if (!config || !config->isEnabled) {
            continue;
        }
        auto adapter = CreateAdapter(config->IcMgrPath());
        if (!adapter) {
            engine::Log::Warning("ICMgr: no analytics adapter named " + std::string(config->IcMgrPath()));
            continue;
        }
        m_icBases.push_back(std::move(adapter));
        // The move has left `adapter` null, so the call goes through the list's last element.
        m_icBases.back()->Init(*config);
    }
}

// Only the fields that belong to the chosen kind are filled; the others keep their defaults and
// FiltrationSdk does not read them for that kind.
void ICMgr::SendEvent(const std::string& key, IcSdkEnum icSdkEnum) {
    FunctionStruct f;
    f.icSdkEnum = icSdkEnum;
    f.key = key;
    FiltrationSdk(f, FunctionStructEnum::SendEvent_KEY);
}

void ICMgr::SendEvent(const std::string& key, const std::string& value, IcSdkEnum icSdkEnum) {
    FunctionStruct f;
    f.icSdkEnum = icSdkEnum;
    f.key = key;
    f.value = value;
    FiltrationSdk(f, FunctionStructEnum::SendEvent_KEY_VALUE);
}

void ICMgr::SendEvent(const std::string& eventName, const std::map<std::string, std::string>& dict,
                      IcSdkEnum icSdkEnum) {
    FunctionStruct f;
    f.icSdkEnum = icSdkEnum;
    f.eventName = eventName;
    f.dict = dict;
    FiltrationSdk(f, FunctionStructEnum::SendEvent_DICT);
}

void ICMgr::BuyEvent(const std::string& commodityName, float price, IcSdkEnum icSdkEnum,
                     CurrencyEnum currencyEnum) {
    FunctionStruct f;
    f.icSdkEnum = icSdkEnum;
    f.commodityName = commodityName;
    f.price = price;
    f.currencyEnum = currencyEnum;
    FiltrationSdk(f, FunctionStructEnum::BuyEvent);
}

// An event for AppsFlyer and Facebook Analytics carries 2 | 4 = 6. An adapter with flag 4 gets it,
// since 6 & 4 = 4, and one with flag 1 is skipped, since 6 & 1 = 0. All is 0 and passes by its own
// test in Reaches, not by the mask.
void ICMgr::FiltrationSdk(const FunctionStruct& functionStruct, FunctionStructEnum kind) {
    for (const auto& adapter : m_icBases) {
        if (!Reaches(functionStruct.icSdkEnum, adapter->GetIcSdkEnum())) {
            continue;
        }
        switch (kind) {
        case FunctionStructEnum::SendEvent_KEY:
            adapter->SendEvent(functionStruct.key);
            break;
        case FunctionStructEnum::SendEvent_KEY_VALUE:
            adapter->SendEvent(functionStruct.key, functionStruct.value);
            break;
        case FunctionStructEnum::SendEvent_DICT:
            adapter->SendEvent(functionStruct.eventName, functionStruct.dict);
            break;
        case FunctionStructEnum::BuyEvent:
            adapter->BuyEvent(functionStruct.commodityName, functionStruct.price,
                              functionStruct.currencyEnum);
            break;
        }
    }
}

void ICMgr::Close() {
    if (m_closed) {
        return;
    }
    // Set before the loop, so the adapters are closed once even though both quitting and
    // destruction call Close.
    m_closed = true;
    for (const auto& adapter : m_icBases) {
        adapter->Close();
    }
}

void ICMgr::Update() {
    for (const auto& adapter : m_icBases) {
        adapter->OnUpdate();
    }
}

void ICMgr::OnApplicationPause(bool paused) {
    for (const auto& adapter : m_icBases) {
        adapter->OnAppPause(paused);
    }
}

void ICMgr::OnApplicationQuit() {
    Close();
}

void ICMgr::OnDestroy() {
    Close();
    // With the pointer cleared, a later Creat builds a new hub instead of returning this one.
    if (s_ins == this) {
        s_ins = nullptr;
    }
}

} // namespace InformationCollection
