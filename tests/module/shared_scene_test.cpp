// Instances of one process share one scene: each instance's first block adds its source,
// and whichever instance saves, the scene holds them all.
#include "module_helpers.h"

#include <gtest/gtest.h>

using nlohmann::json;

TEST(SharedScene, TwoInstancesAddTheirSourcesToOneScene)
{
    auto first = newInstance();
    auto second = newInstance();
    processBlock(*first);
    processBlock(*second);

    const uint32_t firstId = ownerIdOf(*first);
    const uint32_t secondId = ownerIdOf(*second);
    EXPECT_NE(firstId, 0u);
    EXPECT_NE(secondId, 0u);
    EXPECT_NE(firstId, secondId);

    for (PluginInstance* saver : {first.get(), second.get()}) {
        SCOPED_TRACE(saver == first.get() ? "saved by the first instance" : "saved by the second instance");
        const json scene = sceneOf(*saver);
        const json& room = scene.at("room");
        EXPECT_EQ(room.at("walls").size(), 4u);
        EXPECT_EQ(room.at("mics").size(), 2u);
        const json& sources = room.at("sources");
        ASSERT_EQ(sources.size(), 2u);
        // Named by the number of sources already there, in the order of the first blocks.
        EXPECT_EQ(sources[0].at("name"), "Source");
        EXPECT_EQ(sourceOwner(sources[0]), firstId);
        EXPECT_EQ(sources[1].at("name"), "Source (1)");
        EXPECT_EQ(sourceOwner(sources[1]), secondId);
    }
}

TEST(SharedScene, LaterBlocksAddNoFurtherSources)
{
    auto first = newInstance();
    auto second = newInstance();
    for (int block = 0; block < 4; ++block) {
        processBlock(*first);
        processBlock(*second);
    }
    const json sources = sceneOf(*first).at("room").at("sources");
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sourceOwner(sources[0]), ownerIdOf(*first));
    EXPECT_EQ(sourceOwner(sources[1]), ownerIdOf(*second));
}
