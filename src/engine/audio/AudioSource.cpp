/*
 * Plays an object's own clip and its one-shots as voices of the scene's AudioDevice. The source
 * keeps only voice ids and its settings; the device does the timing. An id of 0 or of a finished
 * voice is ignored there, so most methods pass their ids on unchecked. Every volume sent to the
 * device comes from Heard, which joins mute, the source's volume and a one-shot's own scale.
 */
#include "engine/audio/AudioSource.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
float Clamp01(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
} // namespace

// The voice id, the one-shots and the warning flag keep their defaults, so two sources never
// control the same voice.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other), m_clip(other.m_clip), m_volume(other.m_volume), m_loop(other.m_loop),
      m_playOnAwake(other.m_playOnAwake), m_mute(other.m_mute) {}

AudioSource::~AudioSource() = default;

// Looked up on each call, so a replaced device is picked up. Only Play and PlayOneShot ask for the
// warning; m_warned is mutable because this method is const.
AudioDevice* AudioSource::Device(bool warn) const {
    Scene* scene = gameObject().scene();
    AudioDevice* device = scene ? scene->GetService<AudioDevice>() : nullptr;
    if (!device && warn && !m_warned) {
        m_warned = true;
        Log::Warning("AudioSource on \"" + gameObject().name() +
                     "\": the scene has no audio device, nothing plays");
    }
    return device;
}

// Volume 0.5 with scale 0.4 gives 0.2. Mute leaves m_volume alone, so unmuting brings the old
// level back.
float AudioSource::Heard(float scale) const {
    return m_mute ? 0.0f : Clamp01(m_volume) * scale;
}

void AudioSource::ApplyVolumes() {
    AudioDevice* device = Device(false);
    if (!device) {
        return;
    }
    device->SetVolume(m_voice, Heard(1));
    for (const OneShot& s : m_oneShots) {
        device->SetVolume(s.voice, Heard(s.scale));
    }
}

// Paused one-shots still exist and stay in the list.
void AudioSource::Prune(AudioDevice& device) {
    std::erase_if(m_oneShots, [&](const OneShot& s) { return !device.Exists(s.voice); });
}

AudioClip* AudioSource::clip() {
    return m_clip.Get();
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again keeps both its sound and its authored path.
    if (clip == m_clip.asset) {
        return;
    }
    if (AudioDevice* device = Device(false)) {
        device->Stop(m_voice);
    }
    m_voice = 0;
    m_clip.asset = std::move(clip);
    m_clip.path.clear(); // set in code: no longer the authored path
}

void AudioSource::SetVolume(float volume) {
    m_volume = Clamp01(volume);
    ApplyVolumes();
}

void AudioSource::SetLoop(bool loop) {
    m_loop = loop;
    if (AudioDevice* device = Device(false)) {
        device->SetLoop(m_voice, loop);
    }
}

void AudioSource::SetMute(bool mute) {
    m_mute = mute;
    ApplyVolumes();
}

void AudioSource::Play() {
    // clip() comes first because it loads a clip known only by its path; m_clip.asset is then
    // ready for Start.
    if (!clip()) {
        return;
    }
    AudioDevice* device = Device(true);
    if (!device) {
        return;
    }
    // Without this the old sound would go on under the new one, with its id lost.
    device->Stop(m_voice);
    m_voice = device->Start(m_clip.asset, Heard(1), m_loop);
}

void AudioSource::Stop() {
    AudioDevice* device = Device(false);
    if (device) {
        device->Stop(m_voice);
        for (const OneShot& s : m_oneShots) {
            device->Stop(s.voice);
        }
    }
    m_voice = 0;
    m_oneShots.clear();
}

// Holds only the voices there are now; a sound started afterwards is not paused.
void AudioSource::Pause() {
    if (AudioDevice* device = Device(false)) {
        device->SetPaused(m_voice, true);
        for (const OneShot& s : m_oneShots) {
            device->SetPaused(s.voice, true);
        }
    }
}

void AudioSource::UnPause() {
    if (AudioDevice* device = Device(false)) {
        device->SetPaused(m_voice, false);
        for (const OneShot& s : m_oneShots) {
            device->SetPaused(s.voice, false);
        }
    }
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip) {
        return;
    }
    AudioDevice* device = Device(true);
    if (!device) {
        return;
    }
    // Finished one-shots go first, so they do not count towards the limit.
    Prune(*device);
    if (m_oneShots.size() >= kMaxOneShots) {
        // New entries go to the back, so the front is the oldest: with 16 present, one stops and
        // the new one makes 16 again.
        device->Stop(m_oneShots.front().voice);
        m_oneShots.erase(m_oneShots.begin());
    }
    const float scale = Clamp01(volumeScale);
    // The scale is stored apart from the heard volume, so that ApplyVolumes can work the volume
    // out anew later.
    m_oneShots.push_back({device->Start(std::move(clip), Heard(scale), false), scale});
}

bool AudioSource::isPlaying() const {
    AudioDevice* device = Device(false);
    if (!device) {
        return false;
    }
    return device->IsPlaying(m_voice) ||
           std::any_of(m_oneShots.begin(), m_oneShots.end(),
                       [&](const OneShot& s) { return device->IsPlaying(s.voice); });
}

float AudioSource::time() const {
    AudioDevice* device = Device(false);
    return device ? static_cast<float>(device->Time(m_voice)) : 0.0f;
}

void AudioSource::VisitFields(FieldVisitor& v) {
    Field(v, "clip", m_clip);
    Field(v, "volume", m_volume);
    Field(v, "loop", m_loop);
    Field(v, "playOnAwake", m_playOnAwake);
    Field(v, "mute", m_mute);
    // The visitor may have written any number straight into the field, past SetVolume's clamp.
    m_volume = Clamp01(m_volume);
}

// Runs at each enabling, not just the first, and starts the clip from its beginning.
void AudioSource::OnEnable() {
    if (m_playOnAwake) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

// Harmless after OnDisable: by then the id is 0 and the list empty.
void AudioSource::OnDestroy() {
    Stop();
}

} // namespace engine
