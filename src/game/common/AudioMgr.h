#pragma once

#include "engine/assets/AssetLoader.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MAudioSource;

/// Plays music and sound effects by asset path on a growing set of players (audio sources on
/// its own object): an idle player is reused before a new one is made, loaded clips are cached
/// while a player is assigned to them, and the current music is remembered so that asking for it
/// again does not restart it. Main thread only.
class AudioMgr : public engine::Component {
    ENGINE_COMPONENT(AudioMgr)

public:
    enum class PlayType : std::int32_t {
        OnlyOne = 0, ///< one player per clip: a repeated request restarts the same player
        NoLimit = 1, ///< a new or idle player for every request: a clip can overlap itself
        OnShot = 2,  ///< fire-and-forget one-shot on a player
    };
    enum class AudioType : std::int32_t {
        back = 0,   ///< music channel
        effect = 1, ///< sound channel
    };

    AudioMgr() = default;
    /// A copy is an empty manager over the same loader (the manager is not authored).
    AudioMgr(const AudioMgr& other);
    ~AudioMgr() override;

    /// Path of the current music; empty at creation.
    std::string CurrBackMusic;

    /// Creates an object named "AudioMgr" in the current scene holding a manager over `assets`
    /// (the game's asset loader, not owned; it must outlive the manager).
    static AudioMgr* Create(engine::AssetLoader* assets);
    /// Replaces the loader.
    void Init(engine::AssetLoader* assets);

    /// Plays the clip at path `name` (see the class comment). Music (`back`) starts at volume 0.2
    /// and becomes CurrBackMusic; asking for CurrBackMusic again with isReset false does nothing.
    /// A clip that cannot be loaded is logged ("no audio:" and the path) and nothing plays.
    void Play(const std::string& name, bool loop, PlayType type, AudioType aType, bool isReset);
    /// Fades every playing player of `name` to volume 0 over `Fadeout` seconds of real time (a
    /// tween of the scene's TweenManager), then stops it; 0 (or less), or a scene without tweens,
    /// stops at once. The players stay assigned to the clip.
    void Stop(const std::string& name, float Fadeout);

    /// Plays the playing players of `name` at their channel's volume × `level` (0..1, clamped):
    /// layered loops mixed each frame. Mute still silences them.
    void SetLevel(const std::string& name, float level);
    /// A channel's volume; a channel never set is 1 (and is recorded as 1).
    float GetVoice(AudioType type);
    /// Sets a channel's volume and applies it to the channel's playing players.
    void SetVoice(AudioType type, float v);
    /// Silences a channel (the player's music or sound switch) without touching its volumes:
    /// every player of the channel, playing or started later, stays mute until it is switched
    /// back on. Channels start unmuted.
    void SetMute(AudioType type, bool mute);
    bool IsMute(AudioType type) const { return muteDic.count(type) != 0 && muteDic.at(type); }

    /// Forgets every idle player (its audio source is removed) and releases clips no player uses.
    void ClearNoUse();
    /// Releases every clip, clears every map and list, and destroys the manager's object.
    void DestroyAll();

    // Inspection (tests, diagnostics).
    /// Every player, in creation order.
    const std::vector<std::unique_ptr<MAudioSource>>& Players() const { return asList; }
    /// The players assigned to clip `name`.
    std::vector<MAudioSource*> PlayersOf(const std::string& name) const;
    /// True while the clip of `name` is loaded.
    bool IsLoaded(const std::string& name) const { return audioDic.count(name) != 0; }

private:
    struct Fade {
        engine::Ref<engine::AudioSource> source;
        engine::tween::Tween tween;
    };

    std::shared_ptr<engine::AudioClip> GetClip(const std::string& name);
    MAudioSource* GetAudioSource(const std::string& name, PlayType type, AudioType aType);
    void EnsureSource(MAudioSource& player);
    void Detach(MAudioSource& player);
    void DropClip(const std::string& name);
    void CancelFade(const engine::AudioSource* source);

    std::map<AudioType, float> voiceDic;
    std::map<AudioType, bool> muteDic; ///< channels the player switched off
    std::map<std::string, std::vector<MAudioSource*>> asDic;
    std::map<AudioType, std::vector<MAudioSource*>> audioTypeDic;
    std::vector<std::unique_ptr<MAudioSource>> asList;
    std::map<std::string, std::shared_ptr<engine::AudioClip>> audioDic;
    std::map<std::string, std::shared_ptr<engine::AssetHandle>> AssetDic; ///< handles to release
    engine::AssetLoader* assets = nullptr;
    std::vector<Fade> fades;
};

/// One audio player of the manager: an audio source on the manager's object and what it was
/// last given.
class MAudioSource {
public:
    std::string clipName;                                  ///< path of the clip it was last given
    AudioMgr::AudioType aType = AudioMgr::AudioType::back; ///< the channel it is assigned to
    engine::Ref<engine::AudioSource> mAS;                  ///< the audio source

    /// True while the source plays (its own clip or a one-shot).
    bool IsPlay() const { return mAS && mAS->isPlaying(); }
};
