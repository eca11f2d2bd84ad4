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

// The client's outgoing messages are captured here as raw bytes through netSendHook, so the tests
// call the windows directly and then read the newest entry: byte 0 is the message id, the payload
// follows. SetUp empties the list and sets the hook before it creates the windows; release deletes
// them and then clears the hook.
std::vector<std::vector<Byte>> Sent;

class GroupWindows : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // before the windows are created.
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
  // The length limits are tried on both sides: 3 letters fail, 4 and 16 pass, 17 fail. The other
  // refused names have a legal length, so only the space or punctuation mark can be the reason.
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
    // Counted before each name, so an accepted one must send exactly one check and a refused one
    // none.
    size_t before = Sent.size();
    groupNameWindow.input->set(c.name);
    EXPECT_EQ(Sent.size(), before + (c.checked ? 1 : 0)) << Str8(Str(c.name))();
    if (c.checked && !Sent.empty()) {
      EXPECT_EQ(Sent.back()[0], Byte(msgGroupNameCheck));
    }
    EXPECT_EQ(groupNameWindow.verdict, c.checked ? groupNameWindow.Pending : groupNameWindow.Rejected);
    // A passed local rule is not enough: the button stays disabled while the server's answer is
    // pending.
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
  // The answer's lower-case "second" still matches the typed "Second", so case is ignored in the
  // comparison.
  groupNameWindow.onNameChecked(u"second", true);
  EXPECT_FALSE(groupNameWindow.button->_disabled);
  EXPECT_EQ(groupNameWindow.verdict, groupNameWindow.Accepted);
  groupNameWindow.onCreate();
  EXPECT_EQ(Sent.back()[0], Byte(msgGroupCreate));
  // Showing the window again drops the earlier acceptance, so the button is disabled until a new
  // name is checked.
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
    // The group number starts right after the id, low byte first, so 9 fits in this byte; the
    // answer is the last byte.
    EXPECT_EQ(m[1], 9);
    EXPECT_EQ(m.back(), accepted ? 1 : 0);
  }
}

TEST_F(GroupWindows, InvitationNotificationOpensTheWindowForItsGroup) {
  // As the server sends it: kind 13 carries the group after the kind.
  notificationRecord sent;
  sent.title = u"Group invitation";
  sent.text = u"Ada invites you to join Band.";
  sent.kind = notificationRecord::GroupInvitation;
  // Four different bytes, so a swapped or cut group number would show in the answer below.
  sent.value = 0x01020304;
  File f;
  f.writeMem();
  sent.write(f);
  // Back to the start, since reading would otherwise begin where the writing ended.
  f.pos(0);
  notificationRecord got;
  got.read(f);
  notificationRecord other = got;
  other.kind = notificationRecord::Achievement;
  EXPECT_FALSE(invitationWindow.openNotification(other));
  frame(16);
  EXPECT_FALSE(invitationWindow.window->visible());

  ASSERT_TRUE(invitationWindow.openNotification(got));
  for (Int i = 0; i < 30; i++) frame(16);  // faded in
  EXPECT_TRUE(invitationWindow.window->visible());
  EXPECT_EQ(std::string(Str8(invitationWindow.text->text)()), "Ada invites you to join Band.");
  clickOn(*invitationWindow.accept);
  ASSERT_FALSE(Sent.empty());
  // 0x01020304 goes out low byte first as 4, 3, 2, 1; the final 1 means accepted.
  EXPECT_EQ(Sent.back(), (std::vector<Byte>{Byte(msgGroupInviteAnswer), 4, 3, 2, 1, 1}));
}

} // namespace
} // namespace ZR
