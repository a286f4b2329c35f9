// The toolkit's own key and button codes are DPF's: the editor class passes the framework's
// codes through unchanged, so any difference would silently untrack a key.
#include "toolkit/event.h"

#include "Base.hpp"

#include <gtest/gtest.h>

static_assert(Dynamic::kKeyBackspace == DGL::kKeyBackspace);
static_assert(Dynamic::kKeyDelete == DGL::kKeyDelete);
static_assert(Dynamic::kKeyLeft == DGL::kKeyLeft);
static_assert(Dynamic::kKeyUp == DGL::kKeyUp);
static_assert(Dynamic::kKeyRight == DGL::kKeyRight);
static_assert(Dynamic::kKeyDown == DGL::kKeyDown);
static_assert(Dynamic::kKeyShift == DGL::kKeyShift);
static_assert(Dynamic::kKeyControl == DGL::kKeyControl);
static_assert(Dynamic::kKeyAlt == DGL::kKeyAlt);
static_assert(Dynamic::kKeySuper == DGL::kKeySuper);
static_assert(Dynamic::kMouseButtonLeft == DGL::kMouseButtonLeft);
static_assert(Dynamic::kMouseButtonRight == DGL::kMouseButtonRight);
static_assert(Dynamic::kMouseButtonMiddle == DGL::kMouseButtonMiddle);

TEST(KeyCodes, SpecialKeysOfTheFrameworkHaveNoCharacter)
{
    for (uint32_t key : {uint32_t(DGL::kKeyF1), uint32_t(DGL::kKeyHome), uint32_t(DGL::kKeyShiftR),
                         uint32_t(DGL::kKeyControlR), uint32_t(DGL::kKeyAltR), uint32_t(DGL::kKeyNumLock),
                         uint32_t(DGL::kKeyPrintScreen), uint32_t(DGL::kKeyPause)})
        EXPECT_EQ(Dynamic::keyCharacter(key), 0) << std::hex << key;
}
