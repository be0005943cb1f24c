/*
 * Tests drive Plugin against small test modules loaded from testModulePath, checking the tag list
 * that getOperatorInfo hands back and the action entry it sets up. getOperatorInfo must be called
 * before operatorAction, which otherwise answers -1. A good list comes back at the same address on
 * every call; its OPE3 pair's value is expected to point at operatorAction, and every other pair
 * is expected to stay as the module wrote it. Damaged images give null on each call. The module's
 * pages are expected to be executable text and writable data while loaded, and inaccessible once
 * the Plugin is destroyed.
 */
#include <gtest/gtest.h>

#include "tests/plugintest.h"

namespace {

// The action as an integer address, so it can be compared with the value a tag pair holds.
VxAddress actionAddress(const Plugin& p) { return reinterpret_cast<VxAddress>(p.operatorAction); }

TEST(ShellTest, ActionBeforeTheDescriptionReturnsMinusOne) {
  Plugin p(testModulePath("vxtest_tagsmodule"));
  OpRequest request = renderRequest(0, 1);
  // No description has been loaded yet, so the action has nowhere to go and must answer -1 rather
  // than call into the module.
  EXPECT_EQ(p.operatorAction(&request), -1);
}

TEST(ShellTest, DescriptionIsLoadedOnceAndTheActionRedirected) {
  Plugin p(testModulePath("vxtest_tagsmodule"));
  OpTag* first = p.getOperatorInfo();
  ASSERT_NE(first, nullptr);
  OpTag* second = p.getOperatorInfo();
  // The same pointer on the second call, so the list is cached rather than loaded or walked again.
  EXPECT_EQ(first, second);
  VxAddress action = 0;
  // find fills action with the OPE3 pair's value, which must equal operatorAction's own address,
  // so a host that calls through the list reaches that entry.
  ASSERT_TRUE(Plugin::find(second, OPE3, &action));
  EXPECT_EQ(action, actionAddress(p));

  OpRequest request = renderRequest(0, 1);
  // The code selects a behaviour in the test module; 104 is what that module answers for code 4,
  // reached through the redirected action.
  request.code = 4;
  EXPECT_EQ(p.operatorAction(&request), 104);
}

TEST(ShellTest, OtherTagsPassThroughUntouched) {
  Plugin p(testModulePath("vxtest_tagsmodule"));
  OpTag* list = p.getOperatorInfo();
  ASSERT_NE(list, nullptr);
  // Pairs the module lists besides OPE3, with values the test knows, including a tag outside the
  // opTag numbering; each must come back unchanged.
  struct { uint32_t tag; VxAddress value; } untouched[] = {
      {OPE4, 0x44}, {OPE5, 0x55}, {OPE6, 0x66}, {OPE7, 0x77}, {opTag(8), 0x88},
      {opTag(12), 0x1212}, {opTag(15), 0x1515}, {0x12345678, 0x9999}};
  for (auto t : untouched) {
    VxAddress value = 0;
    ASSERT_TRUE(Plugin::find(list, t.tag, &value)) << std::hex << t.tag;
    EXPECT_EQ(value, t.value) << std::hex << t.tag;
  }
  EXPECT_EQ(list[12].tag, OPE16);   // the second OPE16 keeps its value too
  EXPECT_EQ(list[12].value, 0x1616u);
  // Fourteen pairs, so the walk neither adds nor drops any.
  EXPECT_EQ(Plugin::pairCount(list), 14);
}

TEST(ShellTest, ActionIsATailJumpThatKeepsTheCallersStack) {
  Plugin p(testModulePath("vxtest_tagsmodule"));
  ASSERT_NE(p.getOperatorInfo(), nullptr);
  // The action is called with an extra argument; for code 8 the module returns its second
  // argument, so 0x5A5A comes back only if the caller's stack reaches the module as it was.
  auto twoArguments = reinterpret_cast<int (*)(const OpRequest*, int)>(
      reinterpret_cast<void*>(p.operatorAction));
  OpRequest request = renderRequest(0, 1);
  request.code = 8;
  EXPECT_EQ(twoArguments(&request, 0x5A5A), 0x5A5A);
}

TEST(ShellTest, MathServiceReturnsItsDoubleThroughTheBinding) {
  Plugin p(testModulePath("vxtest_tagsmodule"));
  ASSERT_NE(p.getOperatorInfo(), nullptr);
  OpRequest request = renderRequest(0, 1);
  request.code = 9;
  EXPECT_EQ(p.operatorAction(&request), 1570796);   // atan2(1, 0) = pi/2
}

TEST(ShellTest, ListWithoutAnActionLeavesTheActionUnavailable) {
  // Neither module's list gets an OPE3 pair redirected, so the action stays unavailable and
  // answers -1.
  for (const char* module : {"vxtest_noaction", "vxtest_emptylist"}) {
    Plugin p(testModulePath(module));
    OpTag* list = p.getOperatorInfo();
    ASSERT_NE(list, nullptr) << module;
    OpRequest request = renderRequest(0, 1);
    EXPECT_EQ(p.operatorAction(&request), -1) << module;
  }
  Plugin empty(testModulePath("vxtest_emptylist"));
  OpTag* list = empty.getOperatorInfo();
  EXPECT_EQ(list[0].tag, 0u);
  // The terminator is a single zero word, so the next pair's tag is word 1 and its value word 2;
  // the walk stops at the zero and leaves that value alone.
  VxAddress* words = reinterpret_cast<VxAddress*>(list);
  EXPECT_EQ(words[1], (VxAddress)OPE3);   // the pair after the terminator is not redirected
  EXPECT_NE(words[2], actionAddress(empty));
}

// The module answers null to its first description request; the shell is expected to ask once more
// and return that second answer without walking it.
TEST(ShellTest, NullListIsAskedForOnceMore) {
  Plugin p(testModulePath("vxtest_nullfirst"));
  OpTag* list = p.getOperatorInfo();
  ASSERT_NE(list, nullptr);
  // The list came from the second call, unwalked: the action is the module's own.
  OpRequest request = renderRequest(0, 1);
  EXPECT_EQ(p.operatorAction(&request), -1);
  // list[1] still holds the module's own value, not the redirected action.
  EXPECT_NE(list[1].value, actionAddress(p));
}

TEST(ShellTest, HandMadeImageLoadsAndRuns) {
  Plugin p(testModulePath("vxtest_handmade"));
  OpTag* list = p.getOperatorInfo();
  ASSERT_NE(list, nullptr);
  // Two pairs, the second already redirected to the action, which returns 42 in this module.
  EXPECT_EQ(Plugin::pairCount(list), 2);
  EXPECT_EQ(list[1].value, actionAddress(p));
  OpRequest request = renderRequest(0, 1);
  EXPECT_EQ(p.operatorAction(&request), 42);
}

TEST(ShellTest, DamagedImageIsRefusedOnEveryCall) {
  // A wrong magic and a file cut short are both refused before any list exists.
  for (const char* module : {"vxtest_badmagic", "vxtest_truncated"}) {
    Plugin p(testModulePath(module));
    EXPECT_EQ(p.getOperatorInfo(), nullptr) << module;
    EXPECT_EQ(p.getOperatorInfo(), nullptr) << module;   // nothing cached: refused again
    OpRequest request = renderRequest(0, 1);
    EXPECT_EQ(p.operatorAction(&request), -1) << module;
  }
}

TEST(ShellTest, ModuleTextIsExecutableAndNotWritableOnceLoaded) {
  // This module's list comes back unwalked, so it still holds the module's
  // own action, an address in its text.
  Plugin p(testModulePath("vxtest_nullfirst"));
  OpTag* list = p.getOperatorInfo();
  ASSERT_NE(list, nullptr);
  // protectionOf gives a permission string; its first three letters read, write and execute: the
  // module's action lies in readable, executable, unwritten pages, the list in writable data.
  EXPECT_EQ(protectionOf(reinterpret_cast<void*>(list[1].value)).substr(0, 3), "r-x");
  EXPECT_EQ(protectionOf(list).substr(0, 3), "rw-");
}

TEST(ShellTest, UnloadingThePluginGivesTheModulesMemoryBack) {
  // Declared outside the block so the address can be probed after the Plugin's destructor has run.
  const void* list;
  {
    Plugin p(testModulePath("vxtest_tagsmodule"));
    list = p.getOperatorInfo();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(protectionOf(list).substr(0, 3), "rw-");
  }
  // The pages are gone; the address range stays reserved.
  EXPECT_EQ(protectionOf(list).substr(0, 3), "---");
}

#if !defined(_WIN32)   // the Windows build checks its DLLs' tables with objdump
TEST(ShellTest, PluginExportsOnlyTheTwoEntryPoints) {
  // The names of the dynamic symbols the plug-in defines, one a line, sorted so the comparison
  // does not depend on nm's order.
  std::string command = "nm -D --defined-only " + pluginPath("fx_ripple1") + " | awk '{print $3}' | sort";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string names;
  char line[256];
  while (fgets(line, sizeof line, pipe)) names += line;
  pclose(pipe);
  // Exactly these two names; any other defined export makes the text differ.
  EXPECT_EQ(names, "GetOperatorInfo\nOperatorAction\n");
}
#endif

}  // namespace
