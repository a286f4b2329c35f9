// "PluginState" carries an instance's owner id through save and restore: kept when free at
// the first block, replaced when another instance holds it, taken back by a running instance.
#include "module_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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
    instance->restoreState(stateBlobWith("PluginState", json {{"ownerId", signedId(id)}}));
    processBlock(*instance);

    EXPECT_EQ(stateValue(*instance, "PluginState").at("ownerId").get<int64_t>(), signedId(id));
    EXPECT_EQ(ownerIdOf(*instance), id);
    const json sources = sceneOf(*instance).at("room").at("sources");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sourceOwner(sources[0]), id);
}

// A project restored into running instances: each takes its saved id back, unless another
// instance holds it (ids stay unique).
TEST(OwnerIdState, StateRestoredAfterTheFirstBlockTakesAFreeIdBack)
{
    auto instance = newInstance();
    auto other = newInstance();
    processBlock(*instance);
    processBlock(*other);
    const uint32_t id = ownerIdOf(*instance);
    const uint32_t otherId = ownerIdOf(*other);

    instance->restoreState(stateBlobWith("PluginState", json {{"ownerId", signedId(otherId)}}));
    processBlock(*instance);
    EXPECT_EQ(ownerIdOf(*instance), id) << "held by the other instance";

    const uint32_t restored = id ^ otherId ^ 0x5a5a;
    instance->restoreState(stateBlobWith("PluginState", json {{"ownerId", signedId(restored)}}));
    processBlock(*instance);
    processBlock(*other);
    EXPECT_EQ(ownerIdOf(*instance), restored);
    EXPECT_EQ(ownerIdOf(*other), otherId);
    const json sources = sceneOf(*instance)["room"]["sources"];
    ASSERT_EQ(sources.size(), 2u) << "the old id's source released, a default one for the restored id";
    std::vector<uint32_t> owners;
    for (const json& source : sources)
        owners.push_back(sourceOwner(source));
    EXPECT_EQ(std::count(owners.begin(), owners.end(), restored), 1);
    EXPECT_EQ(std::count(owners.begin(), owners.end(), otherId), 1);
}
