/*
 * Plays named sounds through a pool of players, each driving an audio source on this object. A
 * play request fetches the clip, picks a player, then sets up and starts its source. Players are
 * owned by one list and also indexed by clip name and by audio type through bare pointers, so they
 * must leave both indexes before they are freed. A clip stays cached with its load handle until
 * its last player is reused or cleared. Fades are tracked by source so that a new request can
 * cancel them.
 */
#include "game/common/AudioMgr.h"

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <cmath>

namespace {
// Music starts at this volume whatever its channel's volume.
constexpr float kMusicStartVolume = 0.2f;
} // namespace

// Only the loader is shared with the copy. Players, clips and fades stay with the original, since
// they are tied to its sources.
AudioMgr::AudioMgr(const AudioMgr& other) : engine::Component(other), assets(other.assets) {}

AudioMgr::~AudioMgr() = default;

AudioMgr* AudioMgr::Create(engine::AssetLoader* assets) {
    engine::GameObject* object = engine::GameObject::Create("AudioMgr");
    AudioMgr* mgr = object->AddComponent<AudioMgr>();
    mgr->assets = assets;
    return mgr;
}

void AudioMgr::Init(engine::AssetLoader* assets) {
    this->assets = assets;
}

// Clip and handle are stored under the same name and leave together in DropClip. A failed load is
// not remembered, so the next request tries again.
std::shared_ptr<engine::AudioClip> AudioMgr::GetClip(const std::string& name) {
    if (auto it = audioDic.find(name); it != audioDic.end()) {
        return it->second;
    }
    if (!assets) {
        return nullptr;
    }
    std::shared_ptr<engine::AssetHandle> handle = assets->Load<engine::AudioClip>(name);
    std::shared_ptr<engine::AudioClip> clip = handle->Asset().As<engine::AudioClip>();
    if (!clip) {
        assets->Unload(handle);
        return nullptr;
    }
    AssetDic[name] = std::move(handle);
    audioDic[name] = clip;
    return clip;
}

// The cached clip reference goes before the handle is unloaded, so this cache no longer holds the
// clip when the loader looks at it.
void AudioMgr::DropClip(const std::string& name) {
    audioDic.erase(name);
    if (auto it = AssetDic.find(name); it != AssetDic.end()) {
        if (assets) {
            assets->Unload(it->second);
        }
        AssetDic.erase(it);
    }
}

// Looks the player up by its current clipName and aType, so it must run before either changes.
// Emptied lists stay in the maps, which is why callers test for empty as well as for missing.
void AudioMgr::Detach(MAudioSource& player) {
    if (auto it = asDic.find(player.clipName); it != asDic.end()) {
        std::erase(it->second, &player);
    }
    if (auto it = audioTypeDic.find(player.aType); it != audioTypeDic.end()) {
        std::erase(it->second, &player);
    }
}

void AudioMgr::EnsureSource(MAudioSource& player) {
    if (!player.mAS) {
        // New, or its source was removed from outside: give it one (not playing on creation).
        engine::AudioSource* source = gameObject().AddComponent<engine::AudioSource>();
        source->SetPlayOnAwake(false);
        player.mAS = source;
    }
}

// OnlyOne reuses the first player already listed under the name, playing or not, and that player
// keeps its own type whatever `aType` says. Otherwise the first idle player is taken over, and the
// pool grows only when all are busy.
MAudioSource* AudioMgr::GetAudioSource(const std::string& name, PlayType type, AudioType aType) {
    if (type == PlayType::OnlyOne) {
        if (auto it = asDic.find(name); it != asDic.end() && !it->second.empty()) {
            MAudioSource* player = it->second.front();
            EnsureSource(*player);
            player->mAS->SetVolume(GetVoice(player->aType));
            player->mAS->SetMute(IsMute(player->aType));
            return player;
        }
    }
    MAudioSource* player = nullptr;
    for (const auto& p : asList) {
        if (!p->IsPlay()) {
            player = p.get();
            break;
        }
    }
    if (player) {
        const std::string old = player->clipName;
        Detach(*player);
        // The old clip is dropped only if no other player is listed under it. Going from "a" to
        // "a" must keep it, because Play has already fetched that clip for this request.
        if (auto it = asDic.find(old); it != asDic.end() && it->second.empty() && old != name) {
            if (player->mAS) {
                player->mAS->SetClip(nullptr); // let go first, so the loader can forget the clip
            }
            DropClip(old);
        }
    } else {
        asList.push_back(std::make_unique<MAudioSource>());
        player = asList.back().get();
    }
    EnsureSource(*player);
    player->clipName = name;
    player->aType = aType;
    asDic[name].push_back(player);
    audioTypeDic[aType].push_back(player);
    player->mAS->SetVolume(GetVoice(aType));
    player->mAS->SetMute(IsMute(aType));
    return player;
}

void AudioMgr::Play(const std::string& name, bool loop, PlayType type, AudioType aType, bool isReset) {
    if (name == CurrBackMusic && !isReset) {
        return; // the current music keeps playing
    }
    // The clip comes before the player, so a name that can't be loaded doesn't take an idle player
    // from its old clip.
    std::shared_ptr<engine::AudioClip> clip = GetClip(name);
    if (!clip) {
        engine::Log::Error("no audio:" + name);
        return;
    }
    MAudioSource* player = GetAudioSource(name, type, aType);
    engine::AudioSource* source = player->mAS.Get();
    // A pending fade-out belongs to the sound this request replaces; it must not stop the new one.
    CancelFade(source);
    source->SetClip(clip);
    source->SetLoop(loop);
    // Returns before the music branch, so a one-shot never becomes the current music and keeps its
    // type's volume.
    if (type == PlayType::OnShot) {
        source->PlayOneShot(clip);
        return;
    }
    if (aType == AudioType::back) {
        CurrBackMusic = name;
        source->SetVolume(kMusicStartVolume);
    }
    source->Play();
}

// Acts on every playing player of the name. With a fade-out the sound goes on until the fade
// completes, and only then is its source stopped.
void AudioMgr::Stop(const std::string& name, float Fadeout) {
    if (name.empty()) {
        return;
    }
    auto it = asDic.find(name);
    if (it == asDic.end() || it->second.empty()) {
        return;
    }
    for (MAudioSource* player : it->second) {
        if (!player->IsPlay()) {
            continue;
        }
        engine::AudioSource* source = player->mAS.Get();
        // Without this, a second Stop during a fade would leave two tweens driving the same
        // volume.
        CancelFade(source);
        engine::tween::Tween fade;
        if (Fadeout > 0) { // not for 0, negative or NaN: no fade-out
            // On real time, like the sound itself, so a paused game still finishes the fade.
            fade = engine::tween::To<float>([source] { return source->volume(); },
                                            [source](float v) { source->SetVolume(v); }, 0.0f, Fadeout);
        }
        // Also reached if the tween could not be made, so the sound is then cut at once instead of
        // playing on.
        if (!fade) {
            source->SetVolume(0);
            source->Stop();
            continue;
        }
        // The callbacks hold a bare source pointer, so the fade has to be cancelled before its
        // source is destroyed, as ClearNoUse does.
        fade.SetUnscaled().SetTarget(source).SetLink(this).OnComplete([source] { source->Stop(); });
        fades.push_back({source, fade});
    }
}

// Each call also sweeps out the finished fades of other sources, which keeps the list from
// growing.
void AudioMgr::CancelFade(const engine::AudioSource* source) {
    std::erase_if(fades, [source](Fade& f) {
        if (!f.tween.IsActive()) {
            return true;
        }
        if (f.source.Get() != source) {
            return false;
        }
        f.tween.Kill();
        return true;
    });
}

// Scales the type's volume for one sound: a voice of 0.5 and a level of 0.5 give 0.25. The level
// isn't stored, so a later SetVoice for that type overwrites it.
void AudioMgr::SetLevel(const std::string& name, float level) {
    auto it = asDic.find(name);
    if (it == asDic.end()) {
        return;
    }
    // NaN is handled apart because clamp would pass it through: its comparisons with the bounds
    // are all false.
    const float k = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
    for (MAudioSource* player : it->second) {
        if (player->mAS && player->IsPlay()) {
            player->mAS->SetVolume(GetVoice(player->aType) * k);
        }
    }
}

float AudioMgr::GetVoice(AudioType type) {
    // Inserts 1.0 only when the type has no entry yet, so a volume set earlier is kept.
    return voiceDic.try_emplace(type, 1.0f).first->second;
}

void AudioMgr::SetVoice(AudioType type, float v) {
    // Stored first, since idle players are skipped below and take the value from here when they
    // are next handed out.
    voiceDic[type] = v;
    if (auto it = audioTypeDic.find(type); it != audioTypeDic.end()) {
        for (MAudioSource* player : it->second) {
            if (player->IsPlay()) {
                player->mAS->SetVolume(v);
            }
        }
    }
}

void AudioMgr::SetMute(AudioType type, bool mute) {
    muteDic[type] = mute;
    if (auto it = audioTypeDic.find(type); it != audioTypeDic.end()) {
        for (MAudioSource* player : it->second) {
            // Unlike the volume, the mute flag is set on idle players too; only a player without a
            // source is passed over.
            if (player->mAS) {
                player->mAS->SetMute(mute);
            }
        }
    }
}

void AudioMgr::ClearNoUse() {
    for (auto it = asList.begin(); it != asList.end();) {
        MAudioSource& player = **it;
        if (player.IsPlay()) {
            ++it;
            continue;
        }
        // A forgotten player is never reused: remove its source instead of leaving it behind.
        if (engine::AudioSource* source = player.mAS.Get()) {
            CancelFade(source);
            source->SetClip(nullptr);
            engine::Destroy(source);
        }
        // Both indexes hold bare pointers to this player, so it has to leave them before the erase
        // below frees it.
        Detach(player);
        // True once the last player of the clip is gone; players still listed under the same name
        // keep the clip cached.
        if (auto c = asDic.find(player.clipName); c != asDic.end() && c->second.empty()) {
            DropClip(player.clipName);
        }
        it = asList.erase(it);
    }
}

// Tears everything down in order: sources release their clips, then the cache does, then the
// handles are unloaded. The manager's own object goes last, so the manager must not be used
// afterwards.
void AudioMgr::DestroyAll() {
    for (const auto& player : asList) {
        if (engine::AudioSource* source = player->mAS.Get()) {
            source->Stop(); // one-shots hold their clips too
            source->SetClip(nullptr);
        }
    }
    audioDic.clear(); // first, so the loader sees the clips free when the handles go
    for (const auto& [name, handle] : AssetDic) {
        if (assets) {
            assets->Unload(handle);
        }
    }
    AssetDic.clear();
    // The index maps are emptied before asList, which owns the players they point to.
    asDic.clear();
    audioTypeDic.clear();
    voiceDic.clear();
    for (Fade& f : fades) {
        f.tween.Kill();
    }
    fades.clear();
    asList.clear();
    engine::Destroy(&gameObject());
}

// The list is a copy, but the players still belong to asList, so the pointers last only until
// ClearNoUse or DestroyAll removes them.
std::vector<MAudioSource*> AudioMgr::PlayersOf(const std::string& name) const {
    auto it = asDic.find(name);
    return it == asDic.end() ? std::vector<MAudioSource*>{} : it->second;
}
