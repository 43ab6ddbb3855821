/*
 * Checks the two schedulers of the ad code. MSynchronizationContext keeps work posted by another
 * thread until Update runs it on the main thread, while DalayDo runs callbacks from OnUpdata after
 * a number of updates or a stretch of game time. The loop must therefore move the clock before a
 * seconds item can fall due.
 */
#include "game/ads/DalayDo.h"
#include "game/ads/MSynchronizationContext.h"

#include "engine/core/Loop.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace OrvelBasic::AD;

TEST(MSynchronizationContextTest, WorkerPostArrivesOnNextUpdateInOrder) {
    auto& ctx = MSynchronizationContext::Instance();
    // The instance is shared by the whole process, so anything left in its queue is drained first.
    ctx.Update();
    std::vector<int> got;
    std::thread::id ranOn;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            ctx.Post(
                [&got, &ranOn, i](void*) {
                    got.push_back(i);
                    ranOn = std::this_thread::get_id();
                },
                nullptr);
    });
    // After the join all three posts are queued, so one drain must deliver them.
    worker.join();
    EXPECT_TRUE(got.empty()); // not before the next frame's drain
    ctx.Update();
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    // On the main thread a post runs at once, with its state.
    int state = 7;
    int seen = 0;
    ctx.Post([&seen](void* s) { seen = *static_cast<int*>(s); }, &state);
    EXPECT_EQ(seen, 7);
}

TEST(DalayDoTest, FramesAndGameSeconds) {
    engine::Scene scene;
    scene.MakeCurrent();
    engine::Loop loop{scene};
    DalayDo d;
    std::vector<std::string> ran;
    d.DoFrame(0, [&] { ran.push_back("f0"); });
    // A count of 2 runs in the second update, not the third.
    d.DoFrame(2, [&] { ran.push_back("f2"); });
    d.DoSecond(0.5f, [&] {
        ran.push_back("s");
        d.DoFrame(1, [&] { ran.push_back("again"); }); // queued while walking: next update
    });
    d.OnUpdata();
    EXPECT_EQ(ran, (std::vector<std::string>{"f0"}));
    d.OnUpdata();
    EXPECT_EQ(ran, (std::vector<std::string>{"f0", "f2"}));

    // Time scale 0 holds the seconds item.
    engine::Time::SetTimeScale(0);
    loop.RunFrames(10, 0.1);
    d.OnUpdata();
    EXPECT_EQ(ran.size(), 2u);
    engine::Time::SetTimeScale(1);
    loop.RunFrames(4, 0.1);
    d.OnUpdata();
    EXPECT_EQ(ran.size(), 2u); // 0.4 s is not past 0.5 s
    loop.RunFrames(2, 0.1);
    d.OnUpdata();
    EXPECT_EQ(ran, (std::vector<std::string>{"f0", "f2", "s"}));
    d.OnUpdata();
    EXPECT_EQ(ran.back(), "again");
    // Items that have run are removed, including the one added during the walk.
    EXPECT_TRUE(d.items.empty());
}
