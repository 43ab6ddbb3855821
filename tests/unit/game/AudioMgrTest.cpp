/*
 * Runs the audio manager against a real loop, scene and asset loader with a silent audio device,
 * so playing times, fades and clip unloading can be checked without sound hardware. The fixture
 * writes small WAV files into a temporary folder, points the asset root there and installs the
 * device and the tween manager on the loop before it creates the manager. Tests start clips
 * through two helpers, let time pass by running frames and read the outcome from the AudioSource
 * behind a player. A clip's name is also its asset path, so one string serves playing, player
 * lookup and cache lookup.
 */
#include "game/common/AudioMgr.h"

#include "LogCapture.h"
#include "unit/engine/audio/SoundFiles.h"

#include "engine/assets/Assets.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/tween/TweenManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using engine::AudioClip;
using PlayType = AudioMgr::PlayType;
using AudioType = AudioMgr::AudioType;

namespace {

// Set during static initialisation, ahead of the test bodies, so the variable is in place before a
// device is installed. The last argument, 1, replaces a value already present in the environment.
const bool kDummyDriver = [] { return setenv("SDL_AUDIODRIVER", "dummy", 1) == 0; }();

// Seconds per frame. The short clips are measured against it: four frames (0.4 s) outlast the
// button but not the star, six frames (0.6 s) outlast both.
constexpr double kFrame = 0.1;
const std::string kHall = "Assets/Zandor/Resources/Music/DaTing";
const std::string kEndless = "Assets/Zandor/Resources/Music/WuJin";
const std::string kButton = "Assets/Zandor/Resources/Sound/a10Button";
const std::string kStar = "Assets/Zandor/Resources/Sound/TZGQCX";

// The manager over the game's asset loader, with WAV files of known lengths in an assets folder.
class AudioMgrTest : public ::testing::Test {
protected:
    // The order matters: the files exist before the asset root points at them, and the scene is
    // current before Create, which is given no scene and yet puts its object into this one.
    void SetUp() override {
        ASSERT_TRUE(kDummyDriver);
        // The test's name is part of the folder name, so tests running side by side do not delete
        // each other's files.
        root = std::filesystem::temp_directory_path() /
               ("halvex_audiomgr_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const auto& [path, seconds] : lengths) {
            const auto file = root / (path + ".wav");
            std::filesystem::create_directories(file.parent_path());
            // 8-bit mono at 1000 Hz: whole milliseconds, small files.
            const auto wav = halvex_test::MakeWav(
                {.frames = static_cast<std::uint32_t>(seconds * 1000), .rate = 1000, .bits = 8});
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before a loader can open it. The 0.3 s button holds 300 one-byte samples.
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        }
        engine::Assets::SetRoot(root);
        scene.MakeCurrent();
        device = engine::AudioDevice::Install(loop, {.silent = true});
        engine::tween::TweenManager::Install(loop);
        mgr = AudioMgr::Create(&loader);
    }
    // The asset module lets go of its root before the folder is deleted. Loop, scene and loader
    // are members and go later, with the fixture.
    void TearDown() override {
        engine::Assets::Reset();
        std::filesystem::remove_all(root);
    }

    // Asks the asset module, not the manager. Together with IsLoaded it separates a clip the
    // manager has merely forgotten from one that was really released.
    static bool Cached(const std::string& path) {
        return engine::Assets::IsCached(path, engine::AssetType::Of<AudioClip>());
    }
    // Gives the i-th player assigned to the clip, or null if there are fewer. A stopped player is
    // still found; one that was handed to another clip is not.
    engine::AudioSource* SourceOf(const std::string& name, std::size_t i = 0) {
        auto players = mgr->PlayersOf(name);
        return i < players.size() ? players[i]->mAS.Get() : nullptr;
    }
    void Music(const std::string& name, bool isReset) {
        mgr->Play(name, true, PlayType::OnlyOne, AudioType::back, isReset);
    }
    void Sound(const std::string& name, PlayType type = PlayType::OnlyOne) {
        mgr->Play(name, false, type, AudioType::effect, true);
    }

    // Clip lengths in seconds; SetUp makes one file per entry. A name that is not listed here has
    // no file, which is how the missing-clip test gets its failure.
    const std::map<std::string, double> lengths = {{kHall, 30}, {kEndless, 20}, {kButton, 0.3}, {kStar, 0.5}};
    std::filesystem::path root;
    engine::AssetLoader loader;
    // Declared before the loop that is built from it. Members are destroyed in reverse order, so
    // the loop goes first.
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::AudioDevice* device = nullptr;
    AudioMgr* mgr = nullptr;
};

TEST_F(AudioMgrTest, CreateMakesTheManagerObject) {
    EXPECT_EQ(mgr->gameObject().name(), "AudioMgr");
    EXPECT_EQ(scene.Find("AudioMgr"), &mgr->gameObject());
    EXPECT_EQ(mgr->CurrBackMusic, "");
    EXPECT_TRUE(mgr->Players().empty());
}

TEST_F(AudioMgrTest, CurrentMusicKeepsRunningUnlessReset) {
    Music(kHall, false);
    EXPECT_EQ(mgr->CurrBackMusic, kHall);
    engine::AudioSource* hall = SourceOf(kHall);
    ASSERT_TRUE(hall);
    EXPECT_TRUE(hall->isPlaying());
    EXPECT_TRUE(hall->loop());
    loop.RunFrames(5, kFrame);

    Music(kHall, false); // the hall asks again: untouched
    // Five frames of 0.1 s give 0.5; a restart would read 0.
    EXPECT_NEAR(hall->time(), 0.5, 1e-5);
    EXPECT_EQ(mgr->Players().size(), 1u);

    Music(kHall, true); // a screen asks with reset: from the beginning
    EXPECT_FLOAT_EQ(hall->time(), 0);
    EXPECT_TRUE(hall->isPlaying());
    EXPECT_EQ(mgr->Players().size(), 1u);
    EXPECT_DOUBLE_EQ(hall->clip()->length(), 30);
}

TEST_F(AudioMgrTest, QuickRepeatsOfASoundRestartOnePlayer) {
    Sound(kButton);
    loop.Frame(kFrame);
    Sound(kButton);
    ASSERT_EQ(mgr->Players().size(), 1u);
    // The first request had already run for 0.1 s, so a time of 0 proves the restart.
    EXPECT_FLOAT_EQ(SourceOf(kButton)->time(), 0);
    EXPECT_FALSE(SourceOf(kButton)->loop());

    // NoLimit gives the same clip a second player, so it overlaps itself.
    Sound(kButton, PlayType::NoLimit);
    EXPECT_EQ(mgr->Players().size(), 2u);
    EXPECT_EQ(mgr->PlayersOf(kButton).size(), 2u);
    EXPECT_EQ(SourceOf(kButton, 0)->clip(), SourceOf(kButton, 1)->clip()); // one clip shared by both
}

TEST_F(AudioMgrTest, BusyPlayersMakeANewOneAndIdlePlayersAreReused) {
    Music(kHall, false);
    Sound(kButton);
    Sound(kStar);
    EXPECT_EQ(mgr->Players().size(), 3u); // every player was busy

    loop.RunFrames(6, kFrame); // both sounds are over; the music goes on
    EXPECT_FALSE(mgr->Players()[1]->IsPlay());
    EXPECT_FALSE(mgr->Players()[2]->IsPlay());
    Sound(kStar, PlayType::NoLimit);
    EXPECT_EQ(mgr->Players().size(), 3u);
    // The first idle player in creation order took it; the button's clip lost its last player.
    EXPECT_EQ(mgr->Players()[1]->clipName, kStar);
    // The third player still carries the star clip from its first play, so the reused one makes
    // two.
    EXPECT_EQ(mgr->PlayersOf(kStar).size(), 2u);
    EXPECT_FALSE(mgr->IsLoaded(kButton));
    EXPECT_FALSE(Cached(kButton)); // released through the loader
    EXPECT_TRUE(mgr->IsLoaded(kStar));

    // A player reused for its own clip keeps the clip loaded.
    loop.RunFrames(6, kFrame);
    mgr->Play(kStar, false, PlayType::NoLimit, AudioType::effect, true);
    EXPECT_TRUE(mgr->IsLoaded(kStar));
    EXPECT_TRUE(Cached(kStar));
}

TEST_F(AudioMgrTest, MusicStartsAtTwoTenthsWhateverTheChannelVolume) {
    EXPECT_FLOAT_EQ(mgr->GetVoice(AudioType::effect), 1);
    mgr->SetVoice(AudioType::back, 0.7f);
    Music(kHall, false);
    engine::AudioSource* hall = SourceOf(kHall);
    EXPECT_FLOAT_EQ(hall->volume(), 0.2f);
    Music(kHall, true);
    EXPECT_FLOAT_EQ(hall->volume(), 0.2f);

    // Setting a channel's volume reaches its playing players only.
    Sound(kButton);
    mgr->SetVoice(AudioType::effect, 0.5f);
    EXPECT_FLOAT_EQ(SourceOf(kButton)->volume(), 0.5f);
    // The effect channel's new volume must not reach the music, which belongs to the other
    // channel.
    EXPECT_FLOAT_EQ(hall->volume(), 0.2f);
    mgr->SetVoice(AudioType::back, 0.9f);
    EXPECT_FLOAT_EQ(hall->volume(), 0.9f);
    // 0.4 s outlasts the 0.3 s button, so its player is idle and keeps 0.5 when the channel
    // changes to 0.1.
    loop.RunFrames(4, kFrame);
    mgr->SetVoice(AudioType::effect, 0.1f); // the button is over
    EXPECT_FLOAT_EQ(SourceOf(kButton)->volume(), 0.5f);
    Sound(kButton); // a sound starts at its channel's volume
    EXPECT_FLOAT_EQ(SourceOf(kButton)->volume(), 0.1f);
}

TEST_F(AudioMgrTest, AMutedChannelSilencesItsPlayersAndTheMusicStartedLater) {
    Music(kHall, false);
    Sound(kButton);
    mgr->SetMute(AudioType::back, true);
    EXPECT_TRUE(SourceOf(kHall)->mute());
    EXPECT_FALSE(SourceOf(kButton)->mute());
    // Mute is kept per channel and applied to players that start afterwards, not just to those
    // playing when it was set.
    Music(kEndless, true); // the next screen's music stays silent
    EXPECT_TRUE(SourceOf(kEndless)->mute());
    EXPECT_FLOAT_EQ(SourceOf(kEndless)->volume(), 0.2f) << "the volume rule is untouched";
    mgr->SetMute(AudioType::back, false);
    EXPECT_FALSE(SourceOf(kEndless)->mute());
    EXPECT_FALSE(mgr->IsMute(AudioType::effect));
}

TEST_F(AudioMgrTest, MissingClipIsLoggedAndChangesNothing) {
    Music(kHall, false);
    // Capturing starts after the hall music, so the lines counted below come from the two failed
    // requests.
    halvex_test::LogCapture log;
    Music("Assets/Zandor/Resources/Music/None", true);
    Sound("");
    // The loader says why; the manager names the path.
    const auto lines = log.TakeTexts();
    // Each failed request logs two lines, the loader's reason first and then the manager's.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("cannot load AudioClip \"Assets/Zandor/Resources/Music/None\"", 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[1], "no audio:Assets/Zandor/Resources/Music/None");
    EXPECT_EQ(lines[3], "no audio:");
    EXPECT_EQ(mgr->CurrBackMusic, kHall);
    EXPECT_EQ(mgr->Players().size(), 1u);
    EXPECT_TRUE(SourceOf(kHall)->isPlaying());
}

TEST_F(AudioMgrTest, StopFadesOutOverRealTime) {
    Music(kHall, false);
    Sound(kStar);
    mgr->Stop(kHall, 1.0f);
    engine::Time::SetTimeScale(0); // a paused game still finishes the fade
    engine::AudioSource* hall = SourceOf(kHall);
    EXPECT_FALSE(SourceOf(kStar)->volume() < 1); // only the named clip fades
    // Half of the one-second fade has passed, so the volume lies between 0 and its start of 0.2.
    loop.RunFrames(4, 0.125);
    EXPECT_GT(hall->volume(), 0);
    EXPECT_LT(hall->volume(), 0.2f);
    EXPECT_TRUE(hall->isPlaying());
    // Nine frames of 0.125 s make 1.125 s, just past the end of the fade.
    loop.RunFrames(5, 0.125);
    EXPECT_FALSE(hall->isPlaying());
    EXPECT_FLOAT_EQ(hall->volume(), 0);
    EXPECT_EQ(mgr->PlayersOf(kHall).size(), 1u); // still assigned to its clip
    EXPECT_TRUE(mgr->IsLoaded(kHall));
    EXPECT_EQ(mgr->CurrBackMusic, kHall);

    // No fade-out: stopped at once; unknown or empty names do nothing.
    Music(kEndless, true);
    mgr->Stop(kEndless, 0);
    EXPECT_FALSE(SourceOf(kEndless)->isPlaying());
    mgr->Stop("", 1);
    mgr->Stop("Assets/Zandor/Resources/Music/None", 1);
}

TEST_F(AudioMgrTest, RestartedMusicOutlivesAnEarlierFade) {
    Music(kHall, false);
    mgr->Stop(kHall, 0.5f);
    loop.RunFrames(2, kFrame);
    Music(kHall, true); // asked for again while fading out
    // The old fade had 0.3 s left. If it still ran, the player would be silent and stopped after
    // this second.
    loop.RunFrames(10, kFrame);
    EXPECT_TRUE(SourceOf(kHall)->isPlaying());
    EXPECT_FLOAT_EQ(SourceOf(kHall)->volume(), 0.2f);
}

TEST_F(AudioMgrTest, OneShotsKeepTheirPlayerBusyAndLeaveTheMusicAlone) {
    Music(kHall, false);
    // A one-shot on the music channel sounds there without becoming the current music.
    mgr->Play(kStar, false, PlayType::OnShot, AudioType::back, true);
    EXPECT_EQ(mgr->CurrBackMusic, kHall);
    ASSERT_EQ(mgr->Players().size(), 2u);
    EXPECT_TRUE(mgr->Players()[1]->IsPlay());
    mgr->Play(kStar, false, PlayType::OnShot, AudioType::effect, true);
    EXPECT_EQ(mgr->Players().size(), 3u); // the first one-shot still sounds
    loop.RunFrames(6, kFrame);
    EXPECT_FALSE(mgr->Players()[1]->IsPlay());
}

TEST_F(AudioMgrTest, LevelsScaleAPlayingClipUnderItsChannelVolumeAndMuteStillWins) {
    mgr->SetVoice(AudioType::effect, 0.8f);
    // Looped, so the clip is still playing through all the cases below.
    mgr->Play(kStar, true, PlayType::OnlyOne, AudioType::effect, true);
    struct Case {
        float level, volume;
    };
    // The volume is the channel's 0.8 times the level, with the level held between 0 and 1: 0.5
    // gives 0.4, 2 counts as 1 and gives 0.8, while -1 and NaN give 0.
    for (const Case c : {Case{0.5f, 0.4f}, Case{1.0f, 0.8f}, Case{2.0f, 0.8f}, Case{-1.0f, 0.0f},
                         Case{std::nanf(""), 0.0f}}) {
        mgr->SetLevel(kStar, c.level);
        EXPECT_FLOAT_EQ(SourceOf(kStar)->volume(), c.volume) << c.level;
    }
    mgr->SetLevel(kButton, 0.5f); // not loaded: nothing happens
    mgr->SetMute(AudioType::effect, true);
    mgr->SetLevel(kStar, 1.0f);
    EXPECT_TRUE(SourceOf(kStar)->mute());
}

TEST_F(AudioMgrTest, ClearNoUseForgetsIdlePlayersAndTheirClips) {
    Music(kHall, false);
    Sound(kButton);
    Sound(kStar);
    loop.RunFrames(4, kFrame); // the button (0.3 s) is over, the star (0.5 s) is not
    mgr->ClearNoUse();
    ASSERT_EQ(mgr->Players().size(), 2u);
    EXPECT_EQ(mgr->Players()[0]->clipName, kHall);
    EXPECT_EQ(mgr->Players()[1]->clipName, kStar);
    EXPECT_FALSE(mgr->IsLoaded(kButton));
    EXPECT_FALSE(Cached(kButton));
    EXPECT_TRUE(Cached(kStar));
    // The forgotten player's AudioSource is counted after a frame, which lets a deferred
    // destruction finish.
    loop.Frame(kFrame);
    EXPECT_EQ(mgr->gameObject().GetComponents<engine::AudioSource>().size(), 2u);
}

TEST_F(AudioMgrTest, DestroyAllReleasesEverything) {
    Music(kHall, false);
    Sound(kButton);
    // The clips are released at once, but the manager's object lasts until the next frame has run.
    // That is why mgr may still be asked here and must not be used after the frame.
    mgr->DestroyAll();
    EXPECT_FALSE(Cached(kHall));
    EXPECT_FALSE(Cached(kButton));
    EXPECT_TRUE(mgr->Players().empty());
    EXPECT_FALSE(mgr->IsLoaded(kHall));
    loop.Frame(kFrame);
    EXPECT_EQ(scene.Find("AudioMgr"), nullptr);
    EXPECT_EQ(device->VoiceCount(), 0u);
}

TEST_F(AudioMgrTest, WithoutALoaderEveryClipIsMissing) {
    mgr->Init(nullptr);
    halvex_test::LogCapture log;
    Sound(kButton);
    // One line instead of two: there is no loader to give a reason of its own.
    EXPECT_EQ(log.TakeTexts(), (std::vector<std::string>{"no audio:" + kButton}));
    EXPECT_TRUE(mgr->Players().empty());
}

} // namespace
