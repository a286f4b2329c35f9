// "PluginState" carries an instance's owner id through save and restore: kept when free at
// the first block, replaced when another instance holds it, fixed once the first block ran.
#include "module_helpers.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// The scene as an instance that never processes sees it: it registers nothing, and its save
// is taken fresh from the shared scene.
json sceneSeenByAnObserver()
{
    PluginInstance observer(velmorModule());
    return sceneOf(observer);
}

}  // namespace

TEST(OwnerIdState, NoOwnerIdBeforeTheFirstBlock)
{
    auto instance = newInstance();
    EXPECT_TRUE(stateValue(*instance, "PluginState").is_null());
    processBlock(*instance);
    EXPECT_NE(ownerIdOf(*instance), 0u);
}

TEST(OwnerIdState, RestoredIntoANewInstanceKeepsTheId)
{
    auto first = newInstance();
    processBlock(*first);
    const uint32_t id = ownerIdOf(*first);
    const std::vector<uint8_t> saved = first->saveState();
    first.reset();

    auto second = newInstance();
    second->restoreState(saved);
    processBlock(*second);
    EXPECT_EQ(ownerIdOf(*second), id);

    const json sources = sceneSeenByAnObserver().at("room").at("sources");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sourceOwner(sources[0]), id);
}

TEST(OwnerIdState, RestoredWhileAnotherInstanceHoldsTheIdGetsAFreshOne)
{
    auto first = newInstance();
    processBlock(*first);
    const uint32_t id = ownerIdOf(*first);

    auto second = newInstance();
    second->restoreState(first->saveState());
    processBlock(*second);
    const uint32_t secondId = ownerIdOf(*second);
    EXPECT_NE(secondId, id);
    EXPECT_NE(secondId, 0u);
    EXPECT_EQ(ownerIdOf(*first), id);

    const json sources = sceneOf(*first).at("room").at("sources");
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sourceOwner(sources[0]), id);
    EXPECT_EQ(sourceOwner(sources[1]), secondId);
}

TEST(OwnerIdState, IdsPastTheSignedRangeSurviveTheSignedForm)
{
    const uint32_t id = 0x80000005u;
    auto instance = newInstance();
    instance->restoreState(stateBlobWith("PluginState", json{{"ownerId", signedId(id)}}));
    processBlock(*instance);

    EXPECT_EQ(stateValue(*instance, "PluginState").at("ownerId").get<int64_t>(), signedId(id));
    EXPECT_EQ(ownerIdOf(*instance), id);
    const json sources = sceneOf(*instance).at("room").at("sources");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sourceOwner(sources[0]), id);
}

TEST(OwnerIdState, StateRestoredAfterTheFirstBlockLeavesTheId)
{
    auto instance = newInstance();
    processBlock(*instance);
    const uint32_t id = ownerIdOf(*instance);

    instance->restoreState(stateBlobWith("PluginState", json{{"ownerId", signedId(id ^ 0x5a5a)}}));
    processBlock(*instance);
    EXPECT_EQ(ownerIdOf(*instance), id);
}
