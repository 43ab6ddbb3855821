#pragma once

#include "engine/core/Scene.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
class Loop;

/// How to open the sound output.
struct AudioDeviceDef {
    /// Never open the mixer: play by time only (tests, headless runs).
    bool silent = false;
    /// SDL audio driver to ask for; empty = SDL's choice. With an empty driver and
    /// SDL_AUDIODRIVER=dummy in the environment the device is silent; naming "dummy" here opens
    /// SDL's dummy output, so the mixer runs and nothing is heard (tests of the mixer path).
    std::string driver{};
    int frequency = 44100;    ///< samples per second asked for
    int outputChannels = 2;   ///< 1 mono, 2 stereo
    int bufferSamples = 1024; ///< samples per mixing buffer (latency)
    int mixChannels = 32;     ///< voices mixed at once at first; grows as needed up to 256
};

/// The sound output of a scene (a SceneService): starts, stops and times voices (one clip playing
/// on one source). A voice's progress is kept here by real time, the same way whether the SDL
/// mixer is open or the device is silent (no hardware, SDL_AUDIODRIVER=dummy, tests): a voice
/// plays for its clip's length, loops or ends, and reports its time. With the mixer open each
/// voice also sounds on a mixer channel of its own. Main thread only.
class AudioDevice : public SceneService {
public:
    /// 0 names no voice.
    using VoiceId = std::uint64_t;

    /// Opens the output; falls back to a silent device (with an info line in the log) when the
    /// mixer cannot be opened.
    static std::unique_ptr<AudioDevice> Open(const AudioDeviceDef& def = {});
    /// Opens a device, adds it to the loop's scene as its service and advances it at the start of
    /// every frame by the frame's real time. Returns the device (owned by the scene).
    static AudioDevice* Install(Loop& loop, const AudioDeviceDef& def = {});
    /// The device of the current scene, or null.
    static AudioDevice* Current();

    /// Stops every voice; the last device holding the mixer closes it.
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    /// True when nothing reaches a mixer (the voices still run by time).
    bool silent() const { return !m_mixer; }
    /// A number that changes with every opening of the SDL mixer; 0 while none is open.
    static std::uint64_t MixerOpening();

    /// Starts `clip` from its beginning at `volume` (0..1); 0 when there is no clip.
    VoiceId Start(std::shared_ptr<AudioClip> clip, float volume, bool loop);
    /// Stops and forgets the voice (nothing for an unknown or finished one).
    void Stop(VoiceId voice);
    /// Holds or resumes the voice; a held voice keeps its time.
    void SetPaused(VoiceId voice, bool paused);
    /// Volume 0..1 (clamped; NaN is 0), heard at once.
    void SetVolume(VoiceId voice, float volume);
    /// A looping voice starts over at its end instead of finishing.
    void SetLoop(VoiceId voice, bool loop);
    /// True while the voice exists (playing or paused).
    bool Exists(VoiceId voice) const;
    /// True while the voice sounds: it exists, is not paused and has not reached its clip's end.
    bool IsPlaying(VoiceId voice) const;
    /// Seconds into the voice's clip (0 for none).
    double Time(VoiceId voice) const;
    /// The voice's volume 0..1 (0 for none).
    float Volume(VoiceId voice) const;

    /// Moves every unpaused voice on by `realSeconds`; voices past their end finish, looping
    /// ones wrap. Install calls it each frame.
    void Advance(double realSeconds);
    /// Stops every voice.
    void StopAll();
    /// Number of voices that exist.
    std::size_t VoiceCount() const;

private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        std::uint32_t generation = 0;
        bool used = false;
        bool loop = false;
        bool paused = false;
        float volume = 1;
        double time = 0;
        int channel = -1;
    };

    explicit AudioDevice(bool mixer) : m_mixer(mixer) {}
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;
    void Finish(Voice& v);

    bool m_mixer = false;
    std::vector<Voice> m_voices;
    std::vector<std::uint32_t> m_free;
    std::size_t m_live = 0;
};

} // namespace engine
