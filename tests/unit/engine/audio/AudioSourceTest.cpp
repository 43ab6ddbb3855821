/*
 * Drives AudioSource and the AudioDevice beneath it without audible output. The fixture installs a
 * silent device on a loop, so running frames advances the voices by a known amount and the tests
 * can compare playback times exactly. A source asks the device for voices and keeps their ids; the
 * tests look at both sides, through isPlaying() and time() on the source and through VoiceCount()
 * and Volume() on the device. The AudioDeviceTest cases skip the source and call the device
 * directly, the last one with a real SDL mixer on the dummy driver.
 */
#include "engine/audio/AudioSource.h"

#include "SoundFiles.h"
#include "unit/game/LogCapture.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

using engine::AudioClip;
using engine::AudioDevice;
using engine::AudioSource;
using engine::GameObject;

namespace {

// No test may need a sound device: SDL's own choice is the dummy output.
const bool kDummyDriver = [] { return setenv("SDL_AUDIODRIVER", "dummy", 1) == 0; }();

// A quarter second is exact in binary, so frame times add up without rounding: four frames end the
// 1 s clip and two end the 0.5 s clip.
constexpr double kFrame = 0.25;

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kDummyDriver);
        // The scene has to be current before GameObject::Create, which takes no scene argument.
        scene.MakeCurrent();
        device = AudioDevice::Install(loop, {.silent = true});
        object = GameObject::Create("speaker");
        source = object->AddComponent<AudioSource>();
        // Play-on-awake is on by default; with it off, sounds start only where a test asks for
        // them.
        source->SetPlayOnAwake(false);
    }

    // The loop is built from the scene, so the scene must be declared first; it is then also
    // destroyed after the loop.
    engine::Scene scene;
    engine::Loop loop{scene};
    AudioDevice* device = nullptr;
    GameObject* object = nullptr;
    AudioSource* source = nullptr;
    std::shared_ptr<AudioClip> second = AudioClip::CreateSilent("second", 1.0);
    std::shared_ptr<AudioClip> half = AudioClip::CreateSilent("half", 0.5);
};

TEST_F(AudioSourceTest, PlaysForTheClipLengthByRealTime) {
    source->SetClip(second);
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0);

    engine::Time::SetTimeScale(0); // a paused game does not pause sound
    loop.RunFrames(3, kFrame);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.75f);
    // The fourth frame reaches 1.0 s, the clip's end. The voice is released and time() falls back
    // to 0 instead of staying at the end.
    loop.Frame(kFrame);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0);
    EXPECT_EQ(device->VoiceCount(), 0u);

    // Play while playing starts over.
    source->Play();
    loop.RunFrames(2, kFrame);
    source->Play();
    EXPECT_FLOAT_EQ(source->time(), 0);
    // Three more frames give 0.75 s from the restart. Without the restart the sound would have
    // ended, and a count of 1 shows that the old voice was replaced, not joined by another.
    loop.RunFrames(3, kFrame);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(device->VoiceCount(), 1u);

    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0);
    EXPECT_EQ(device->VoiceCount(), 0u);
}

TEST_F(AudioSourceTest, LoopsPausesAndResumes) {
    source->SetClip(second);
    source->SetLoop(true);
    source->Play();
    // Five frames are 1.25 s, which wraps around the 1 s clip to 0.25 s.
    loop.RunFrames(5, kFrame);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.25f);

    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    loop.RunFrames(8, kFrame);
    EXPECT_FLOAT_EQ(source->time(), 0.25f);
    source->UnPause();
    loop.Frame(kFrame);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.5f);

    // Switching looping off lets the sound end at the clip's end.
    source->SetLoop(false);
    // From 0.5 s, two frames reach 1.0 s. The voice is already running, so SetLoop has to act on
    // it and not just on the next Play.
    loop.RunFrames(2, kFrame);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapAndStopWithTheSource) {
    source->PlayOneShot(half);
    loop.Frame(kFrame);
    source->PlayOneShot(half, 0.5f);
    EXPECT_TRUE(source->isPlaying()); // one-shots count without an own clip
    EXPECT_EQ(device->VoiceCount(), 2u);
    // The first one-shot has now run 0.5 s and ends; the second started a frame later and has 0.25
    // s left.
    loop.Frame(kFrame);
    EXPECT_EQ(device->VoiceCount(), 1u);
    EXPECT_TRUE(source->isPlaying());
    loop.Frame(kFrame);
    EXPECT_FALSE(source->isPlaying());

    source->SetClip(second);
    source->Play();
    source->PlayOneShot(half);
    // isPlaying() counts one-shots too, so false here means that Pause holds the own sound and the
    // one-shot alike. Stop below likewise removes both voices.
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    EXPECT_EQ(device->VoiceCount(), 0u);

    // A flood of one-shots keeps only the newest few.
    for (int i = 0; i < 40; ++i) {
        // No frame runs in this loop, so no voice ends by itself; the count stays at the limit
        // only because starting a new one-shot drops another.
        source->PlayOneShot(second);
    }
    EXPECT_EQ(device->VoiceCount(), AudioSource::kMaxOneShots);
    source->PlayOneShot(nullptr);
    EXPECT_EQ(device->VoiceCount(), AudioSource::kMaxOneShots);
}

TEST_F(AudioSourceTest, VolumeAndMuteReachThePlayingSound) {
    source->SetClip(second);
    source->SetVolume(0.5f);
    source->Play();
    EXPECT_FLOAT_EQ(device->Volume(source->voice()), 0.5f);
    // Mute sets the voice's volume to 0 but leaves the source's own value alone, so unmuting
    // brings back 0.5.
    source->SetMute(true);
    EXPECT_FLOAT_EQ(device->Volume(source->voice()), 0);
    EXPECT_TRUE(source->isPlaying()); // muted, not stopped
    source->SetMute(false);
    EXPECT_FLOAT_EQ(device->Volume(source->voice()), 0.5f);
    source->SetVolume(3);
    EXPECT_FLOAT_EQ(source->volume(), 1);
    // NaN fails ordinary comparisons and could slip through a simple clamp to 0..1, so it needs
    // its own rule: it counts as silence.
    source->SetVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(source->volume(), 0);
    EXPECT_FLOAT_EQ(device->Volume(source->voice()), 0);
}

TEST_F(AudioSourceTest, ChangingTheClipStopsTheOwnSound) {
    source->SetClip(second);
    source->Play();
    source->PlayOneShot(half);
    source->SetClip(second); // the same clip: nothing changes
    EXPECT_NE(source->voice(), 0u);
    // A different clip ends the own voice and does not start the new one; voice id 0 means that
    // there is no own sound.
    source->SetClip(half);
    EXPECT_EQ(source->voice(), 0u);
    EXPECT_EQ(device->VoiceCount(), 1u); // the one-shot goes on
    EXPECT_EQ(source->clip(), half.get());
}

TEST_F(AudioSourceTest, PlayOnAwakeFollowsEnablingAndCopiesKeepAuthoredFields) {
    GameObject* jingle = GameObject::Create("jingle");
    // Clip, volume and looping are set while the object is inactive, so play-on-awake finds them
    // ready when SetActive(true) enables the component.
    jingle->SetActive(false);
    auto* s = jingle->AddComponent<AudioSource>();
    s->SetClip(second);
    s->SetVolume(0.25f);
    s->SetLoop(true);
    EXPECT_FALSE(s->isPlaying());
    jingle->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(device->Volume(s->voice()), 0.25f);
    loop.Frame(kFrame);

    // The original is 0.25 s into its clip by now. The copy takes the authored fields but not the
    // playback state, so it starts at 0 with a voice of its own.
    GameObject* copy = scene.Instantiate(*jingle);
    auto* c = copy->GetComponent<AudioSource>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->clip(), second.get());
    EXPECT_FLOAT_EQ(c->volume(), 0.25f);
    EXPECT_TRUE(c->loop());
    EXPECT_NE(c->voice(), s->voice()); // its own sound, started by playOnAwake
    EXPECT_FLOAT_EQ(c->time(), 0);

    jingle->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    engine::Destroy(copy);
    // Destroy is deferred, so a frame has to run before the copy's voice is gone. The original's
    // voice already ended when its object was deactivated.
    loop.Frame(kFrame);
    EXPECT_EQ(device->VoiceCount(), 0u);
}

TEST_F(AudioSourceTest, WithoutADeviceNothingPlays) {
    halvex_test::LogCapture log;
    // The device was installed for the fixture's scene, so objects created in this second scene
    // find none.
    engine::Scene bare;
    bare.MakeCurrent();
    GameObject* o = GameObject::Create("mute");
    auto* s = o->AddComponent<AudioSource>();
    s->SetClip(second);
    s->Play();
    s->Play();
    s->PlayOneShot(half);
    EXPECT_FALSE(s->isPlaying());
    const auto lines = log.TakeTexts();
    ASSERT_EQ(lines.size(), 1u); // warned once
    EXPECT_EQ(lines[0], "AudioSource on \"mute\": the scene has no audio device, nothing plays");
    // The local scene ends with this function, while the fixture's objects live on; their scene is
    // made current again first.
    scene.MakeCurrent();
}

TEST(AudioDeviceTest, DummyDriverInTheEnvironmentMeansSilent) {
    ASSERT_TRUE(kDummyDriver);
    // With default options the environment variable selects silent mode and no mixer is opened.
    // Naming the driver in the options, as the mixer test below does, opens one.
    auto device = AudioDevice::Open();
    EXPECT_TRUE(device->silent());
    EXPECT_EQ(AudioDevice::MixerOpening(), 0u);
}

TEST(AudioDeviceTest, VoiceIdsOfFinishedVoicesControlNothing) {
    auto device = AudioDevice::Open({.silent = true});
    auto clip = AudioClip::CreateSilent("tick", 0.1);
    // The id is kept after its voice ends. Ids must not repeat when a slot is reused, or the calls
    // on `old` below would stop and mute the new voice.
    const auto old = device->Start(clip, 1, false);
    device->Advance(0.1);
    EXPECT_FALSE(device->Exists(old));
    const auto fresh = device->Start(clip, 0.5f, true); // reuses the slot
    EXPECT_NE(fresh, old);
    device->Stop(old);
    device->SetVolume(old, 0);
    EXPECT_TRUE(device->IsPlaying(fresh));
    EXPECT_FLOAT_EQ(device->Volume(fresh), 0.5f);
    EXPECT_EQ(device->Start(nullptr, 1, false), 0u);
    // The looping voice would have no valid position after an infinite step, and a negative one
    // would run it backwards; both leave its time at 0.
    device->Advance(std::numeric_limits<double>::infinity()); // ignored
    device->Advance(-1);
    EXPECT_TRUE(device->IsPlaying(fresh));
    EXPECT_DOUBLE_EQ(device->Time(fresh), 0);

    // A clip of no length is never heard and is gone after the next step.
    const auto empty = device->Start(AudioClip::CreateSilent("none", 0), 1, true);
    // Looping is on for this voice, yet it still ends: with a length of 0 there is nothing to wrap
    // around.
    EXPECT_FALSE(device->IsPlaying(empty));
    device->Advance(0.01);
    EXPECT_FALSE(device->Exists(empty));
}

// The SDL mixer path, on SDL's dummy output (nothing is heard); skipped where SDL has no dummy driver.
TEST(AudioDeviceTest, MixerPathRunsOnTheDummyOutput) {
    auto device = AudioDevice::Open({.driver = "dummy", .mixChannels = 2});
    if (device->silent()) {
        GTEST_SKIP() << "SDL's dummy audio driver is not available";
    }
    EXPECT_NE(AudioDevice::MixerOpening(), 0u);
    std::string error;
    auto clip = AudioClip::FromMemory(halvex_test::MakeWav({.frames = 4000}), "beep", error);
    ASSERT_TRUE(clip) << error;

    // More voices than mixer channels: the channels grow.
    std::vector<AudioDevice::VoiceId> voices;
    for (int i = 0; i < 5; ++i) {
        voices.push_back(device->Start(clip, 0.5f, i == 0));
    }
    for (auto v : voices) {
        EXPECT_TRUE(device->IsPlaying(v));
    }
    device->SetPaused(voices[0], true);
    // The clip lasts 4000 / 8000 = 0.5 s, so this step ends the four unpaused voices, while the
    // paused one stays at 0.
    device->Advance(0.5);
    EXPECT_TRUE(device->Exists(voices[0]));
    EXPECT_FALSE(device->Exists(voices[1]));
    device->SetPaused(voices[0], false);
    device->Advance(0.75);
    EXPECT_TRUE(device->IsPlaying(voices[0])); // looping
    // 0.75 s after resuming, less one pass of 0.5 s, leaves 0.25 s.
    EXPECT_DOUBLE_EQ(device->Time(voices[0]), 0.25);

    // An Ogg container whose packets are not real Vorbis fails to decode: a clear error of the load.
    EXPECT_FALSE(AudioClip::FromMemory(halvex_test::MakeOgg(8000, 1, 800), "fake", error));
    EXPECT_EQ(error.rfind("fake: cannot be decoded: ", 0), 0u) << error;

    // Closing the device also closes the mixer. The clip is still held here and must keep its
    // length without it.
    device.reset();
    EXPECT_EQ(AudioDevice::MixerOpening(), 0u);
    EXPECT_DOUBLE_EQ(clip->length(), 0.5);
}

} // namespace
