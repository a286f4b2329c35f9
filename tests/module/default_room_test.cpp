// The default room (stateId -1, four walls, two microphones, no sources) comes back once
// the last instance is gone, whichever goes last, and not while one remains.
#include "module_helpers.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

constexpr int64_t kMarkedStateId = 4242;

// Stamps the scene with kMarkedStateId through `instance`, so a later -1 proves a reset.
// The instance knows this stamp from then on, which no wall-clock stamp will match.
void markScene(PluginInstance& instance)
{
    json scene = sceneOf(instance);
    scene["stateId"] = kMarkedStateId;
    instance.restoreState(stateBlobWith("ControllerState", scene));
}

// Through a new instance: the default room before its first block, then its one source.
void expectDefaultRoomForANewInstance()
{
    auto instance = newInstance();
    const json before = sceneOf(*instance);
    EXPECT_EQ(before.at("stateId"), -1);
    EXPECT_EQ(before.at("room").at("walls").size(), 4u);
    EXPECT_EQ(before.at("room").at("mics").size(), 2u);
    EXPECT_EQ(before.at("room").at("sources").size(), 0u);

    processBlock(*instance);
    const json after = sceneOf(*instance);
    EXPECT_NE(after.at("stateId"), -1);  // the new source stamps the scene
    EXPECT_EQ(after.at("room").at("walls").size(), 4u);
    EXPECT_EQ(after.at("room").at("mics").size(), 2u);
    const json& sources = after.at("room").at("sources");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].at("name"), "Source");
    EXPECT_EQ(sourceOwner(sources[0]), ownerIdOf(*instance));
}

}  // namespace

TEST(DefaultRoom, ReturnsOnceTheLastInstanceIsDestroyed)
{
    auto instance = newInstance();
    processBlock(*instance);
    const json sources = sceneOf(*instance).at("room").at("sources");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sourceOwner(sources[0]), ownerIdOf(*instance));
    markScene(*instance);
    ASSERT_EQ(sceneOf(*instance).at("stateId"), kMarkedStateId);
    instance->destroy();

    expectDefaultRoomForANewInstance();
}

TEST(DefaultRoom, StaysWhileAnInstanceRemains)
{
    auto first = newInstance();
    auto second = newInstance();
    processBlock(*first);
    processBlock(*second);
    const uint32_t secondId = ownerIdOf(*second);
    markScene(*second);

    first->destroy();
    const json scene = sceneOf(*second);
    EXPECT_NE(scene.at("stateId"), -1);
    EXPECT_NE(scene.at("stateId"), kMarkedStateId);  // the departure stamps the scene anew
    EXPECT_EQ(scene.at("room").at("walls").size(), 4u);
    EXPECT_EQ(scene.at("room").at("mics").size(), 2u);
    const json& sources = scene.at("room").at("sources");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sourceOwner(sources[0]), secondId);
    EXPECT_EQ(sources[0].at("name"), "Source (1)");  // names are not given out again
}

// The survivor has never saved before, so it holds no cached text; a departure stamped in
// the millisecond the survivor was built in must not make it hand back an empty scene.
TEST(DefaultRoom, SurvivorSavesTheSceneRightAfterASiblingLeaves)
{
    auto first = newInstance();
    auto second = newInstance();
    processBlock(*first);
    processBlock(*second);
    first->destroy();

    const std::string text = decodeDpfState(second->saveState()).state("ControllerState");
    ASSERT_FALSE(text.empty());
    const json sources = json::parse(text).at("room").at("sources");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sourceOwner(sources[0]), ownerIdOf(*second));
}

class LastToGo : public ::testing::TestWithParam<bool> { };

TEST_P(LastToGo, DefaultRoomReturnsWhicheverInstanceGoesLast)
{
    const bool firstGoesLast = GetParam();
    auto first = newInstance();
    auto second = newInstance();
    processBlock(*first);
    processBlock(*second);
    markScene(*first);

    if (firstGoesLast) {
        second->destroy();
        first->destroy();
    } else {
        first->destroy();
        second->destroy();
    }
    expectDefaultRoomForANewInstance();
}

INSTANTIATE_TEST_SUITE_P(Order, LastToGo, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("FirstCreatedLast") : std::string("SecondCreatedLast");
});
