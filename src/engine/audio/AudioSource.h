#pragma once

#include "engine/assets/Assets.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Component.h"

#include <memory>
#include <vector>

namespace engine {

/// Plays clips on its object through the scene's AudioDevice: its own clip (Play, Stop, Pause,
/// looping) and any number of one-shots on top. Volumes are 0..1; a muted source runs on
/// unheard. Progress is real time (a paused game does not pause sound). Without an AudioDevice
/// in the scene nothing plays (a warning, once per source). Main thread only.
class AudioSource : public Component {
    ENGINE_COMPONENT(AudioSource)

public:
    /// At most this many one-shots sound at once on one source; a further one stops the oldest.
    static constexpr std::size_t kMaxOneShots = 16;

    AudioSource() = default;
    /// Copies the authored fields (clip, volume, loop, playOnAwake, mute), not what is playing.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    /// The source's own clip (loaded from its asset path on first need), or null.
    AudioClip* clip();
    /// Sets the own clip; a different clip stops the own sound (one-shots go on).
    void SetClip(std::shared_ptr<AudioClip> clip);
    float volume() const { return m_volume; }
    /// 0..1 (clamped); heard at once, one-shots included (scaled by their own factor).
    void SetVolume(float volume);
    bool loop() const { return m_loop; }
    /// Takes effect on the sound playing now, too.
    void SetLoop(bool loop);
    bool playOnAwake() const { return m_playOnAwake; }
    /// When true, the source plays its clip whenever it is enabled.
    void SetPlayOnAwake(bool play) { m_playOnAwake = play; }
    bool mute() const { return m_mute; }
    /// A muted source keeps playing at volume 0.
    void SetMute(bool mute);

    /// Plays the own clip from its beginning (restarting it if it plays); nothing without a clip.
    void Play();
    /// Stops the own sound and every one-shot; time goes back to 0.
    void Stop();
    /// Holds the own sound and the one-shots where they are.
    void Pause();
    /// Resumes what Pause held.
    void UnPause();
    /// Plays `clip` once on top of whatever plays, at volume × volumeScale (volumeScale 0..1).
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1);
    /// True while the own clip or a one-shot is sounding (not while paused).
    bool isPlaying() const;
    /// Seconds into the own clip (0 when it does not play).
    float time() const;
    /// The device's voice of the own clip (0 when none), for inspection.
    AudioDevice::VoiceId voice() const { return m_voice; }

    void VisitFields(FieldVisitor& v) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct OneShot {
        AudioDevice::VoiceId voice = 0;
        float scale = 1;
    };

    AudioDevice* Device(bool warn) const;
    float Heard(float scale) const;
    void ApplyVolumes();
    void Prune(AudioDevice& device);

    AssetRef<AudioClip> m_clip;
    float m_volume = 1;
    bool m_loop = false;
    bool m_playOnAwake = true;
    bool m_mute = false;

    AudioDevice::VoiceId m_voice = 0;
    std::vector<OneShot> m_oneShots;
    mutable bool m_warned = false;
};

} // namespace engine
