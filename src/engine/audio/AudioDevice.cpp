/*
 * Keeps a table of playing voices and moves each one on by real time, so a voice ends or loops the
 * same way with or without sound hardware. When the SDL mixer is open, a voice also borrows one of
 * its channels; the count of mixer users and the channel table are shared by the whole process.
 * Callers hold ids, not pointers, and Find turns an id back into its slot or into null. Start
 * fills a slot, Advance ends or wraps voices, and Finish is the one way a slot becomes free again.
 */
#include "engine/audio/AudioDevice.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/StringFormat.h"

#include <SDL_hints.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace engine {
namespace {

// The SDL mixer is one per process: devices share it, and its channels are handed out here so
// that two devices never play on the same channel.
constexpr int kMaxMixChannels = 256;
int s_mixerUsers = 0;
std::uint64_t s_opening = 0;
std::uint64_t s_openings = 0;
std::vector<bool> s_channelUsed;

// Takes the lowest free channel and doubles the table when none is left: 32 becomes 64, while 200
// becomes 256 because of the cap.
int AllocateChannel() {
    auto it = std::find(s_channelUsed.begin(), s_channelUsed.end(), false);
    if (it == s_channelUsed.end()) {
        const int count = static_cast<int>(s_channelUsed.size());
        if (count >= kMaxMixChannels) {
            return -1; // the voice still runs by time, unheard
        }
        const int grown = std::min(kMaxMixChannels, std::max(8, count * 2));
        Mix_AllocateChannels(grown);
        s_channelUsed.resize(static_cast<std::size_t>(grown), false);
        it = s_channelUsed.begin() + count;
    }
    *it = true;
    return static_cast<int>(it - s_channelUsed.begin());
}

// Accepts -1, so callers need not check whether a voice ever had a channel. The halt comes before
// the flag is cleared, so the next owner gets a quiet channel.
void FreeChannel(int channel) {
    if (channel >= 0 && static_cast<std::size_t>(channel) < s_channelUsed.size()) {
        Mix_HaltChannel(channel);
        s_channelUsed[static_cast<std::size_t>(channel)] = false;
    }
}

// Expects a volume already clamped to 0..1; 0.5 gives 64 of 128. A negative number would make
// Mix_Volume only query the channel.
int MixVolume(float volume) {
    return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME));
}

// std::clamp would hand NaN through, hence the separate test.
float ClampVolume(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// Opens the SDL mixer (or joins the open one); false with the reason when there is no output.
bool OpenMixer(const AudioDeviceDef& def, std::string& reason) {
    // A later device joins with the settings of the first one; its own def is not used.
    if (s_mixerUsers > 0) {
        ++s_mixerUsers;
        return true;
    }
    // The hint is copied because setting it again may free the string SDL returned.
    std::string previous;
    const char* hint = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    const bool hadHint = hint != nullptr;
    if (hadHint) {
        previous = hint;
    }
    if (!def.driver.empty()) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, def.driver.c_str());
    }
    Mix_Init(MIX_INIT_OGG); // without Vorbis support an Ogg clip fails to decode, with a message then
    const int ok =
        Mix_OpenAudioDevice(std::clamp(def.frequency, 8000, 192000), MIX_DEFAULT_FORMAT,
                            std::clamp(def.outputChannels, 1, 8), std::clamp(def.bufferSamples, 64, 16384),
                            nullptr, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    // The hint is put back whether or not the opening worked, so def.driver affects this opening
    // alone.
    if (!def.driver.empty()) {
        if (hadHint) {
            SDL_SetHint(SDL_HINT_AUDIODRIVER, previous.c_str());
        } else {
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        }
    }
    if (ok != 0) {
        // Read before Mix_Quit, so that the reason is still the one from the failed opening.
        reason = Mix_GetError();
        Mix_Quit();
        return false;
    }
    s_mixerUsers = 1;
    // s_openings is not reset on close, so a reopened mixer gets a fresh number: MixerOpening
    // reads 1, then 0 while closed, then 2.
    s_opening = ++s_openings;
    const int channels = std::clamp(def.mixChannels, 1, kMaxMixChannels);
    Mix_AllocateChannels(channels);
    // The table must stay as long as the mixer's channel list, since an index here is the channel
    // number.
    s_channelUsed.assign(static_cast<std::size_t>(channels), false);
    return true;
}

void CloseMixer() {
    // With two users the first call only lowers the count to 1; the second reaches 0 and closes.
    if (s_mixerUsers <= 0 || --s_mixerUsers > 0) {
        return;
    }
    Mix_CloseAudio();
    Mix_Quit();
    s_opening = 0;
    s_channelUsed.clear();
}

} // namespace

// Every path returns a device, so callers need no null check; a failed opening only makes it
// silent.
std::unique_ptr<AudioDevice> AudioDevice::Open(const AudioDeviceDef& def) {
    if (def.silent) {
        return std::unique_ptr<AudioDevice>(new AudioDevice(false));
    }
    const char* env = std::getenv("SDL_AUDIODRIVER");
    if (def.driver.empty() && env && strcasecmp(env, "dummy") == 0) {
        Log::Info("audio: SDL_AUDIODRIVER=dummy, sound is silent");
        return std::unique_ptr<AudioDevice>(new AudioDevice(false));
    }
    std::string reason;
    if (!OpenMixer(def, reason)) {
        Log::Info(Format("audio: no sound device ({0}), sound is silent", reason));
        return std::unique_ptr<AudioDevice>(new AudioDevice(false));
    }
    return std::unique_ptr<AudioDevice>(new AudioDevice(true));
}

// The hook keeps a plain pointer to the scene, so it must not run after the scene is gone. It
// passes unscaled time, which is why a time scale of 0 does not stop sound.
AudioDevice* AudioDevice::Install(Loop& loop, const AudioDeviceDef& def) {
    Scene* scene = &loop.scene();
    AudioDevice* device = scene->AddService(Open(def));
    // Looked up every frame: the hook stays safe if the service is replaced.
    loop.AddInputHook([scene] {
        if (AudioDevice* d = scene->GetService<AudioDevice>()) {
            d->Advance(scene->clock().unscaledDeltaTime);
        }
    });
    return device;
}

AudioDevice* AudioDevice::Current() {
    Scene* s = Scene::Current();
    return s ? s->GetService<AudioDevice>() : nullptr;
}

AudioDevice::~AudioDevice() {
    // Must run while the mixer is still open: it halts this device's channels and returns them to
    // the table other devices may still use.
    StopAll();
    if (m_mixer) {
        CloseMixer();
    }
}

std::uint64_t AudioDevice::MixerOpening() {
    return s_opening;
}

// The low 32 bits of an id hold the slot plus one, the high 32 bits its generation. An id from an
// earlier use of the slot fails the generation test and gives null. The pointer holds only until
// the next Start, which may grow the vector.
AudioDevice::Voice* AudioDevice::Find(VoiceId id) {
    const std::uint64_t slot = id & 0xFFFFFFFFu;
    if (slot == 0 || slot > m_voices.size()) {
        return nullptr;
    }
    Voice& v = m_voices[slot - 1];
    return v.used && v.generation == static_cast<std::uint32_t>(id >> 32) ? &v : nullptr;
}

const AudioDevice::Voice* AudioDevice::Find(VoiceId id) const {
    return const_cast<AudioDevice*>(this)->Find(id);
}

AudioDevice::VoiceId AudioDevice::Start(std::shared_ptr<AudioClip> clip, float volume, bool loop) {
    if (!clip) {
        return 0;
    }
    std::size_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = m_voices.size();
        m_voices.emplace_back();
    }
    Voice& v = m_voices[index];
    v.used = true;
    // Makes every id given out for this slot before stop matching.
    ++v.generation;
    v.loop = loop;
    v.paused = false;
    v.volume = ClampVolume(volume);
    v.time = 0;
    v.channel = -1;
    // A clip of zero length gets no channel and finishes at the next unpaused Advance.
    if (m_mixer && clip->length() > 0) {
        if (Mix_Chunk* chunk = clip->MixerChunk()) {
            v.channel = AllocateChannel();
            if (v.channel >= 0) {
                // Set before playing, because the channel still has the volume of its last user.
                Mix_Volume(v.channel, MixVolume(v.volume));
                if (Mix_PlayChannel(v.channel, chunk, loop ? -1 : 0) < 0) {
                    // The voice gives its channel back but lives on, timed without sound.
                    FreeChannel(v.channel);
                    v.channel = -1;
                }
            }
        }
    }
    v.clip = std::move(clip);
    ++m_live;
    // The first voice in slot 0 gets (1 << 32) | 1; adding one to the index keeps the low half
    // from being 0.
    return (static_cast<VoiceId>(v.generation) << 32) | (index + 1);
}

// Needs a used voice that lives in m_voices; a second call would put its slot on the free list
// twice. The channel is halted before the clip is released, since the mixer may still be reading
// its samples. m_voices is not resized, so loops over it may call this.
void AudioDevice::Finish(Voice& v) {
    FreeChannel(v.channel);
    v.channel = -1;
    v.clip.reset();
    v.used = false;
    m_free.push_back(static_cast<std::uint32_t>(&v - m_voices.data()));
    --m_live;
}

void AudioDevice::Stop(VoiceId voice) {
    if (Voice* v = Find(voice)) {
        Finish(*v);
    }
}

void AudioDevice::SetPaused(VoiceId voice, bool paused) {
    Voice* v = Find(voice);
    if (!v || v->paused == paused) {
        return;
    }
    v->paused = paused;
    if (v->channel >= 0) {
        paused ? Mix_Pause(v->channel) : Mix_Resume(v->channel);
    }
}

void AudioDevice::SetVolume(VoiceId voice, float volume) {
    if (Voice* v = Find(voice)) {
        v->volume = ClampVolume(volume);
        if (v->channel >= 0) {
            Mix_Volume(v->channel, MixVolume(v->volume));
        }
    }
}

// Changes only the flag; the mixer is not told. Advance settles it at the clip's end: Finish halts
// a channel that would repeat forever, or a channel that played once is started again.
void AudioDevice::SetLoop(VoiceId voice, bool loop) {
    if (Voice* v = Find(voice)) {
        v->loop = loop;
    }
}

bool AudioDevice::Exists(VoiceId voice) const {
    return Find(voice) != nullptr;
}

bool AudioDevice::IsPlaying(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v && !v->paused && v->time < v->clip->length();
}

double AudioDevice::Time(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v ? v->time : 0.0;
}

float AudioDevice::Volume(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v ? v->volume : 0.0f;
}

void AudioDevice::Advance(double realSeconds) {
    // A NaN or infinite step would spoil v.time for good.
    if (!std::isfinite(realSeconds) || realSeconds <= 0) {
        return;
    }
    for (Voice& v : m_voices) {
        if (!v.used || v.paused) {
            continue;
        }
        v.time += realSeconds;
        const double length = v.clip->length();
        if (v.time < length) {
            continue;
        }
        // A looping voice without length ends too, as fmod by 0 would give NaN.
        if (!v.loop || length <= 0) {
            Finish(v);
            continue;
        }
        // Keeps the overshoot: in a clip of 2 s, 1.9 + 0.3 wraps to 0.2. A step longer than
        // several rounds also lands inside the clip.
        v.time = std::fmod(v.time, length);
        // Looping was switched on after the mixer was told to play once: start it again.
        if (v.channel >= 0 && !Mix_Playing(v.channel)) {
            if (Mix_Chunk* chunk = v.clip->MixerChunk()) {
                Mix_PlayChannel(v.channel, chunk, -1);
            }
        }
    }
}

void AudioDevice::StopAll() {
    for (Voice& v : m_voices) {
        if (v.used) {
            Finish(v);
        }
    }
}

// m_voices also contains free slots, so its size would be too high.
std::size_t AudioDevice::VoiceCount() const {
    return m_live;
}

} // namespace engine
