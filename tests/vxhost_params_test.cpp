// Parameter values from the command line, checked against the descriptors.
#include <gtest/gtest.h>

#include "host/vxhost/params.h"
#include "tests/vxhost_testsupport.h"

using namespace vxhost;

namespace {

// The option values 2, 4, 6 and 8 are not what the command line takes: the cases below accept a
// position 0..3 or a direction name, and refuse "4" even though 4 is one of the options.
ParameterInfo directionParameter() {
  ParameterInfo p;
  p.name = "direction";
  p.descriptorKind = DescriptorOptions;
  p.style = OptionsAreDirections;
  p.options = {2, 4, 6, 8};
  return p;
}

// Both ends are inclusive: "2" and "10" are accepted, while "1" and "11" are refused.
ParameterInfo rangeParameter() {
  ParameterInfo p;
  p.name = "speed";
  p.descriptorKind = DescriptorRange;
  p.minimum = 2;
  p.maximum = 10;
  return p;
}

// Same option shape as direction but in the texts style, so only positions are accepted: "2" gives
// 2, and direction names such as "upright" are refused.
ParameterInfo qualityParameter() {
  ParameterInfo p;
  p.name = "quality";
  p.descriptorKind = DescriptorOptions;
  p.style = OptionsAreTexts;
  p.options = {0x17, 0x18, 0x19};
  return p;
}

TEST(VxhostParameterValue, AcceptsWhatTheDescriptorAllows) {
  struct Case {
    ParameterInfo parameter;
    const char* text;
    int32_t value;
  } cases[] = {
      {directionParameter(), "0", 0},          {directionParameter(), "3", 3},
      {directionParameter(), "upright", 0},    {directionParameter(), "downright", 1},
      {directionParameter(), "down-left", 2},  {directionParameter(), "up-left", 3},
      {directionParameter(), "downleft", 2},   {directionParameter(), "upleft", 3},
      {rangeParameter(), "2", 2},              {rangeParameter(), "10", 10},
      {qualityParameter(), "2", 2},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a parse that reports success without writing the value
    // fails the check.
    int32_t value = -99;
    EXPECT_TRUE(parseParameterValue(c.parameter, c.text, value).ok()) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(VxhostParameterValue, RefusesEverythingElse) {
  struct Case {
    ParameterInfo parameter;
    const char* text;
    const char* message;
  } cases[] = {
      {directionParameter(), "4", "direction=4 is not allowed; direction takes 0..3 or up-right down-right down-left up-left"},
      {directionParameter(), "-1", "direction=-1 is not allowed"},
      {directionParameter(), "2.0", "direction=2.0 is not allowed"},
      {directionParameter(), "UpRight", "direction=UpRight is not allowed"},
      {directionParameter(), "", "direction= is not allowed"},
      {rangeParameter(), "1", "speed=1 is not allowed; speed takes 2..10"},
      {rangeParameter(), "11", "speed=11 is not allowed"},
      {rangeParameter(), "4294967298", "speed=4294967298 is not allowed"},
      {rangeParameter(), "5x", "speed=5x is not allowed"},
      {qualityParameter(), "3", "quality=3 is not allowed; quality takes 0..2"},
      {qualityParameter(), "upright", "quality=upright is not allowed"},
  };
  for (const Case& c : cases) {
    // Every refusal must leave the output untouched, so the value starts at a marker the test can
    // check afterwards.
    int32_t value = 1234;
    Status s = parseParameterValue(c.parameter, c.text, value);
    EXPECT_EQ(s.code(), ExitUsage) << c.text;
    // The check is only that the message starts with the expected text, so shorter expected texts
    // leave the rest, such as the "takes ..." hint, unchecked. "4294967298" is 2^32 + 2; if it
    // wrapped to 32 bits it would become the in-range 2, so refusing it shows that overflow is
    // caught.
    EXPECT_EQ(s.message().find(c.message), 0u) << s.message();
    EXPECT_EQ(value, 1234);
  }
}

TEST(VxhostSettings, BecomeValuesByParameterPosition) {
  // The fake effect's parameters are param1, direction and spin, in that order; the refusal
  // message below lists them the same way.
  Plugin plugin = vxtest::loadFake(vxtest::fakeEffectPath());
  const ParameterInfo* spin = plugin.findParameter("spin");
  ASSERT_TRUE(spin && plugin.findParameter("direction"));
  EXPECT_EQ(spin->defaultValue, 2);

  std::vector<ParameterValue> values;
  // Each setting becomes the parameter's index plus a value, in the order given. "downleft"
  // becomes position 2, as in the direction parameter above.
  ASSERT_TRUE(parseSettings(plugin, {"spin=7", "direction=downleft"}, values).ok());
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(plugin.parameters()[values[0].index].name, "spin");
  EXPECT_EQ(values[0].value, 7);
  EXPECT_EQ(plugin.parameters()[values[1].index].name, "direction");
  EXPECT_EQ(values[1].value, 2);

  struct Case {
    std::vector<std::string> settings;
    const char* message;
  } cases[] = {
      {{"spin=3", "spn=1"}, "fake_effect has no parameter 'spn'; its parameters are param1, direction, spin"},
      {{"spin"}, "--set takes name=value, not 'spin'"},
      {{"=3"}, "--set takes name=value, not '=3'"},
      {{"spin=3", "spin=11"}, "spin=11 is not allowed; spin takes 0..10"},
  };
  for (const Case& c : cases) {
    // The values vector is reused from above; the cases only check the status. In the last case,
    // spin=3 passes and the second setting for spin fails the 0..10 range.
    Status s = parseSettings(plugin, c.settings, values);
    EXPECT_EQ(s.code(), ExitUsage);
    EXPECT_EQ(s.message(), c.message);
  }
}

TEST(VxhostSettings, NamesComeFromTheLabels) {
  struct Case {
    unsigned label;
    const char* name;
  } cases[] = {
      {0x6D, "direction"}, {0x6E, "spin"},      {0x6F, "quality"},    {0x7D, "spin"},
      {0x7E, "quality"},   {0x56, "speed"},     {0x63, "waveSize"},   {0x64, "waveHeight"},
      {0x2B, "waveSize"},  {0x35, "waveHeight"}, {0x70, ""},          {0x200, ""},
  };
  // Several labels can map to one name, as spin does for two labels here, and an unknown label
  // gives an empty name.
  for (const Case& c : cases) EXPECT_EQ(parameterNameForLabel(c.label), c.name) << c.label;
}

}  // namespace
