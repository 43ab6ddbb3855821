#pragma once

#include "game/data/XmlTool.h"

#include "engine/assets/AssetLoader.h"
#include "engine/assets/JsonAsset.h"
#include "engine/assets/JsonFieldReader.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"

#include <concepts>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace OrvelBasic::Common {

/// Names the file of a configuration class: `static constexpr CfgAttribute Cfg{"Config/Foo.xml"};`.
struct CfgAttribute {
    std::string_view path; ///< asset path; its ending selects the reader (.xml, .json, .asset)
};

/// A class that names its configuration file.
template <class T>
concept HasCfgAttribute = requires {
    { T::Cfg } -> std::convertible_to<const CfgAttribute&>;
};

/// Loads configuration objects by their class, one cached object per class, through the game's
/// asset loader. A configuration class lists its fields (VisitFields) and names its file with a
/// static `Cfg`; when it has a public `Init()` that runs after reading. Main thread only.
class ConfigMgr {
public:
    static constexpr std::string_view TYPE_XML = ".xml";
    static constexpr std::string_view TYPE_JSON = ".json";
    static constexpr std::string_view TYPE_ASSET = ".asset";

    /// One class to load at construction: `ConfigMgr::PreloadOf<Foo>()`.
    using Preload = void (*)(ConfigMgr&);
    template <class T>
    static Preload PreloadOf() {
        return [](ConfigMgr& m) { m.LoadCfg<T>(); };
    }

    /// Keeps the loader (which must outlive the manager); loads every class of `preloads` and
    /// releases their asset handles only once all of them are loaded.
    explicit ConfigMgr(engine::AssetLoader& a, std::span<const Preload> preloads = {});
    ~ConfigMgr();
    ConfigMgr(const ConfigMgr&) = delete;
    ConfigMgr& operator=(const ConfigMgr&) = delete;

    /// The configuration object of T, loaded on first use or when `reload` is true; null (logged)
    /// when T names no file or its file cannot be read.
    template <class T>
    std::shared_ptr<T> Get(bool reload = false) {
        auto it = cfgDic.find(typeid(T));
        if (it == cfgDic.end() || reload) {
            LoadCfg<T>();
            it = cfgDic.find(typeid(T));
        }
        return it == cfgDic.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }
    /// Forgets the cached object of T.
    template <class T>
    void Remove() {
        Remove(typeid(T));
    }
    void Remove(std::type_index t) { cfgDic.erase(t); }

    /// Reads T's file into the cache; without a Cfg logs "<class> no CfgAttribute" and keeps nothing.
    template <class T>
    void LoadCfg() {
        if constexpr (!HasCfgAttribute<T>) {
            engine::Log::Error(XmlTool::ClassName(typeid(T)) + " no CfgAttribute");
        } else {
            auto obj = LoadRes<T>(T::Cfg.path);
            if (obj) {
                cfgDic[typeid(T)] = std::move(obj);
            } else {
                cfgDic.erase(typeid(T));
            }
        }
    }

    /// Reads the file at `path` as a T by its ending (a new default T for other endings), then
    /// calls T's Init; null (logged) when the file is missing or does not parse.
    template <class T>
    std::shared_ptr<T> LoadRes(std::string_view path) {
        std::shared_ptr<T> obj;
        std::string error;
        if (EndsWith(path, TYPE_XML) || EndsWith(path, TYPE_JSON) ||
            (EndsWith(path, TYPE_ASSET) && !engine::LoadableAsset<T>)) {
            if (auto text = LoadText(path)) {
                obj = EndsWith(path, TYPE_XML) ? std::shared_ptr<T>(XmlTool::LoadFromXml<T>(*text, error))
                                               : ReadJson<T>(*text, path, error);
                if (!obj && error.empty()) {
                    error = "empty file";
                }
            } else {
                error = "cannot load";
            }
        } else if (EndsWith(path, TYPE_ASSET)) {
            if constexpr (engine::LoadableAsset<T>) {
                auto handle = m_assets.Load<T>(path);
                resQeuue.push_back(handle);
                if (auto asset = handle->Asset().template As<T>()) {
                    obj = std::make_shared<T>(*asset); // an independent copy: the shared one stays untouched
                } else {
                    error = "cannot load";
                }
            }
        } else {
            obj = std::make_shared<T>();
        }
        if (obj) {
            if constexpr (requires(T & t) { t.Init(); }) {
                obj->Init();
            }
        } else {
            engine::Log::Error("ConfigMgr: " + std::string(path) + ": " + error);
        }
        if (__openrelease) {
            ClearCacheRes();
        }
        return obj;
    }

    /// Releases every queued asset handle.
    void ClearCacheRes();

private:
    static bool EndsWith(std::string_view s, std::string_view end) {
        return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
    }
    /// The text of the file at `path`; its handle is queued. Nullopt when it cannot be loaded.
    std::optional<std::string> LoadText(std::string_view path);
    template <class T>
    static std::shared_ptr<T> ReadJson(const std::string& text, std::string_view path, std::string& error) {
        auto json = engine::JsonAsset::Parse(text, path, engine::JsonLimits{}, error);
        if (!json) {
            return nullptr;
        }
        auto obj = std::make_shared<T>();
        engine::JsonReadOptions options;
        options.loadAssets = false;
        if (!engine::ReadFieldsFromJson(*json, *obj, std::string(path), error, options)) {
            return nullptr;
        }
        return obj;
    }

    engine::AssetLoader& m_assets;
    std::unordered_map<std::type_index, std::shared_ptr<void>> cfgDic;
    std::deque<std::shared_ptr<engine::AssetHandle>> resQeuue;
    bool __openrelease = true;
};

} // namespace OrvelBasic::Common
