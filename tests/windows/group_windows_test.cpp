// The group-name window's local rule, its server check (only the answer for
// the current text counts) and the invitation window's answers.

#include <gtest/gtest.h>

#include <vector>

#include "game/client/net_ids.h"
#include "game/client/net_senders.h"
#include "game/windows/group_windows.h"
#include "game_harness.h"

namespace ZR {
namespace {

using gui::groupNameWindow;
using gui::invitationWindow;

std::vector<std::vector<Byte>> Sent;

class GroupWindows : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    Sent.clear();
    netSendHook = [](File& m) {
      std::vector<Byte> bytes(size_t(m.size()));
      for (Byte& b : bytes) b = m.getByte();
      Sent.push_back(bytes);
    };
    groupNameWindow.create();
    invitationWindow.create();
    ASSERT_NE(groupNameWindow.input, nullptr);
    ASSERT_NE(invitationWindow.accept, nullptr);
  }
  void release() override {
    groupNameWindow.del();
    invitationWindow.del();
    netSendHook = nullptr;
  }
};

TEST_F(GroupWindows, NamesCheckedHereThenWithTheServer) {
  struct Case {
    const char16_t* name;
    Bool checked;
  } cases[] = {
      {u"abc", false},          {u"abcd", true},          {u"abcdefghijklmnop", true}, {u"abcdefghijklmnopq", false},
      {u"ab cd", false},        {u"ab.cd", false},        {u"ab;cd", false},           {u"ab@cd", false},
      {u"ab/cd", false},        {u"ab\\cd", false},       {u"ABcd", true},
  };
  groupNameWindow.show();
  EXPECT_TRUE(groupNameWindow.button->_disabled);
  for (const Case& c : cases) {
    size_t before = Sent.size();
    groupNameWindow.input->set(c.name);
    EXPECT_EQ(Sent.size(), before + (c.checked ? 1 : 0)) << Str8(Str(c.name))();
    if (c.checked && !Sent.empty()) {
      EXPECT_EQ(Sent.back()[0], Byte(msgGroupNameCheck));
    }
    EXPECT_EQ(groupNameWindow.verdict, c.checked ? groupNameWindow.Pending : groupNameWindow.Rejected);
    EXPECT_TRUE(groupNameWindow.button->_disabled);
  }
}

TEST_F(GroupWindows, OnlyTheAnswerForTheCurrentTextCounts) {
  groupNameWindow.show();
  groupNameWindow.input->set(u"First");
  groupNameWindow.input->set(u"Second");
  groupNameWindow.onNameChecked(u"First", true);  // late: ignored
  EXPECT_TRUE(groupNameWindow.button->_disabled);
  EXPECT_EQ(groupNameWindow.verdict, groupNameWindow.Pending);
  groupNameWindow.onNameChecked(u"second", true);
  EXPECT_FALSE(groupNameWindow.button->_disabled);
  EXPECT_EQ(groupNameWindow.verdict, groupNameWindow.Accepted);
  groupNameWindow.onCreate();
  EXPECT_EQ(Sent.back()[0], Byte(msgGroupCreate));
  groupNameWindow.show();
  EXPECT_TRUE(groupNameWindow.button->_disabled);
  groupNameWindow.input->set(u"Taken");
  groupNameWindow.onNameChecked(u"Taken", false);
  EXPECT_EQ(groupNameWindow.verdict, groupNameWindow.Rejected);
  EXPECT_TRUE(groupNameWindow.button->_disabled);
}

TEST_F(GroupWindows, InvitationAnswersTheGroupLastShown) {
  for (Bool accepted : {true, false}) {
    invitationWindow.show(5, u"Join Old Band?");
    invitationWindow.show(9, u"Join Band?");
    EXPECT_EQ(std::string(Str8(invitationWindow.text->text)()), "Join Band?");
    invitationWindow.answer(accepted);
    ASSERT_FALSE(Sent.empty());
    const std::vector<Byte>& m = Sent.back();
    EXPECT_EQ(m[0], Byte(msgGroupInviteAnswer));
    EXPECT_EQ(m[1], 9);
    EXPECT_EQ(m.back(), accepted ? 1 : 0);
  }
}

} // namespace
} // namespace ZR
