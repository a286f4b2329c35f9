// "Dummy Param" through the edit controller: listed by title, set and read back, and
// carried by the saved state under its symbol.
#include "module_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kTitle = "Dummy Param";
const char* const kSymbol = "dummy_param";

// The value text the state holds for the parameter, as a number.
double savedValue(PluginInstance& instance)
{
    const std::string* text = decodeDpfState(instance.saveState()).findParameter(kSymbol);
    if (text == nullptr)
        throw std::runtime_error("no dummy_param in the saved state");
    return std::stod(*text);
}

}  // namespace

TEST(DummyParam, IsListedByTitle)
{
    auto instance = newInstance();
    const auto parameter = instance->parameterByTitle(kTitle);
    ASSERT_TRUE(parameter.has_value());
    EXPECT_NE(parameter->flags & V3_PARAM_CAN_AUTOMATE, 0);
    EXPECT_EQ(parameter->flags & (V3_PARAM_READ_ONLY | V3_PARAM_IS_HIDDEN), 0);
    EXPECT_EQ(parameter->stepCount, 0);  // continuous
    EXPECT_DOUBLE_EQ(parameter->defaultNormalized, 0.5);  // 0 in -1..1
    EXPECT_DOUBLE_EQ(instance->parameterNormalized(parameter->id), 0.5);
    EXPECT_DOUBLE_EQ(savedValue(*instance), 0.0);
}

TEST(DummyParam, SetValueReadsBackAfterTheNextBlock)
{
    auto instance = newInstance();
    const auto parameter = instance->parameterByTitle(kTitle);
    ASSERT_TRUE(parameter.has_value());

    for (const double normalized : {0.75, 0.0, 1.0}) {
        SCOPED_TRACE("normalized " + std::to_string(normalized));
        instance->setParameterNormalized(parameter->id, normalized);
        processBlock(*instance);
        EXPECT_DOUBLE_EQ(instance->parameterNormalized(parameter->id), normalized);
        EXPECT_DOUBLE_EQ(savedValue(*instance), normalized * 2.0 - 1.0);
    }
}

TEST(DummyParam, ComesBackFromARestoredState)
{
    auto instance = newInstance();
    const auto parameter = instance->parameterByTitle(kTitle);
    ASSERT_TRUE(parameter.has_value());

    DpfState state;
    state.parameters.emplace_back(kSymbol, "-0.5");
    instance->restoreState(encodeDpfState(state));
    EXPECT_DOUBLE_EQ(instance->parameterNormalized(parameter->id), 0.25);
    EXPECT_DOUBLE_EQ(savedValue(*instance), -0.5);
    // The host must learn that values changed, to read them again.
    EXPECT_NE(instance->handler().restartFlags & V3_RESTART_PARAM_VALUES_CHANGED, 0);
}
