/*
 * Turns what the player types into chat messages or commands and keeps the input line, channel
 * menu and line list in step. send() looks at the first character: a slash or backslash goes to
 * chatCommands, an @ makes a whisper, and other text goes to sendToChannel(). The channel is 0 for
 * local, 1 for global and otherwise a group's id. Commands come back into the window through
 * setChannel() and sendToChannel(), and both sides look groups up by id in the shared chatGroups.
 * create() comes before use, and del() sets the widget pointers back to null.
 */
#include "game/windows/chat_window.h"

#include "app/mouse.h"
#include "core/global_order.h"
#include "core/node.h"
#include "game/client/asset_ids.h"
#include "game/client/game_hooks.h"
#include "game/client/net_senders.h"
#include "game/client/player_statistics.h"
#include "game/windows/stack_window.h"
#include "graphics/display.h"
#include "gui/gui.h"

using namespace ZR;

namespace gui {

chatWindowClass chatWindow ZR_GLOBAL(ChatWindow);

} // namespace gui

namespace {
// What the player typed and the link did not take: said in the chat, never
// shown as sent.
void NotSent() {
  gui::chatWindow.addMessage(chatMessage().setError(u"Not sent: there is no connection to the world server."));
}
} // namespace

namespace gui {

namespace {
// The local player's name and colour; empty and black while there is none.
void Identity(Str& name, Color& colour) {
  name.clear();
  colour = Color(0, 0, 0, 255);
  if (GameAvatars.chatIdentity) GameAvatars.chatIdentity(name, colour);
}

Bool IsWhite(Char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Drops leading white space only. A text of nothing but white space comes back empty, which the
// senders use as their test for nothing to say.
Str SkipWhite(const Str& s) {
  Int i = 0;
  while (i < s.length() && IsWhite(s[i])) i++;
  Str out;
  out.append(s() + i, s.length() - i);
  return out;
}

void MenuLocal() { chatWindow.setChannel(0, u"local:"); }
void MenuGlobal() { chatWindow.setChannel(1, u"global:"); }
void MenuGroup(Ptr user) {
  // The menu's user pointer carries the group's id as a number, not an address. An id no longer in
  // chatGroups matches nothing, and the channel stays as it was.
  UInt id = UInt(reinterpret_cast<uintptr_t>(user));
  for (Int i = 0; i < chatGroups.elms(); i++)
    if (chatGroups[i].id == id) chatWindow.setChannel(Int(id), chatGroups[i].name + u":");
}
void MenuCreateGroup() {
  if (GameWindows.groupNameShow) GameWindows.groupNameShow();
}

const chatGroup* GroupOf(Int channel) {
  for (Int i = 0; i < chatGroups.elms(); i++)
    if (chatGroups[i].id == UInt(channel)) return &chatGroups[i];
  return nullptr;
}
} // namespace

void chatWindowClass::create() {
  if (load(assetIds::chatWindow)) {
    region = &objs.get<Region>(u"chatRegion", GO_REGION);
    message = &objs.get<TextLine>(u"message", GO_TEXTLINE);
    // The button is looked up as optional, while the region and the input line are used below
    // without a test.
    channelButton = objs.find<Button>(u"channelButton", GO_BUTTON);
    if (channelButton) channelButton->func([](Ptr) { chatWindow.toggleChannelMenu(); });
    lines.create();
    region->add(lines);
    // When the vertical bar moves, the list decides anew whether later lines may scroll the view.
    region->slideBars[1].func([](Ptr) { chatWindow.lines.barMoved(); });
    addToDesktop();
    // Lower left corner of the screen: pos is the top left corner and y grows upwards. With a
    // height of 0.6 and Display.h() of 1 the top lies at -0.4 and the bottom at -1.
    window->pos(Vec2(-Display.w(), window->_rect.h() - Display.h()));
    window->flag = 0;
    window->hide();
    static_cast<parts::stackWindow*>(window)->keepOnEscape = true;
    message->hint = u"local:";
  }
  channelMenu.create();
  if (GUI.desktop) GUI.desktop->add(channelMenu);
  rebuildChannelMenu();
  // A rebuild leaves a visible menu visible, so the hidden start needs its own call.
  channelMenu.hide();
}

void chatWindowClass::del() {
  channelMenu.del();
  lines.del();
  lines.lines.del();
  // measureNew() continues from lines[laidLines - 1], so the count must go to 0 together with the
  // emptied list.
  lines.laidLines = 0;
  lines.laidWidth = -1;
  lines.hold = false;
  objs.del();
  // These pointed at objects held by objs and may not outlive it.
  window = nullptr;
  region = nullptr;
  message = nullptr;
  channelButton = nullptr;
  _channel = 0;
}

void chatWindowClass::toggleChannelMenu() {
  if (channelMenu.visible()) {
    channelMenu.hide();
    return;
  }
  Vec2 at = Mouse.position;
  // Adding the menu's height to the mouse's y puts its lower edge at the pointer, so the menu
  // opens upwards.
  channelMenu.pos(Vec2(at.x, at.y + channelMenu._rect.h()));
  channelMenu.show();
  channelMenu.toFront();
}

void chatWindowClass::rebuildChannelMenu() {
  Node<MenuElm> n;
  n.New().data.create(u"local chat", MenuLocal);
  n.New().data.create(u"global chat", MenuGlobal);
  // The hook's answer counts where it is set, the statistics' own otherwise. Without the level the
  // menu offers just the local and global channels.
  Bool groups = GameStats.hasLevel ? GameStats.hasLevel(8) : playerStatistics.hasLevel(8);
  if (groups) {
    n.New().data.create(u"- groups -");
    for (Int i = 0; i < chatGroups.elms(); i++)
      n.New().data.create(chatGroups[i].name, MenuGroup, reinterpret_cast<Ptr>(uintptr_t(chatGroups[i].id)));
    if (chatGroups.elms()) n.New().data.create(u"---");
    n.New().data.create(u"create group...", MenuCreateGroup);
    n.New().data.create(u"leave group");
  }
  // Rebuilding must not pop up a closed menu, so its state is read before create() and a hidden
  // one is hidden again.
  Bool shown = channelMenu.visible();
  channelMenu.create(n);
  if (!shown) channelMenu.hide();
}

// Takes any id unchecked; whether the group still exists is tested in sendToChannel().
void chatWindowClass::setChannel(Int channel, const Str& hint) {
  _channel = channel;
  if (message) message->hint = hint;
  channelMenu.hide();
}

// Unlike layout(), this pays no heed to the hold: a player who scrolled away still sees the line
// just sent.
void chatWindowClass::scrollToEnd() {
  if (region) region->slideBars[1].scrollTo(10000);
}

void chatWindowClass::send() {
  if (!message) return;
  Str t = message->text;
  if (!t.is()) return;
  // Cut before the text is sorted, so commands, whispers and channel lines all keep to the limit.
  if (t.length() > chatMessage::MaxText) t.clip(chatMessage::MaxText);
  Char first = t.first();
  if (first == '/' || first == '\\') {
    Str line;
    line.append(t() + 1, t.length() - 1);
    message->clear();
    chatCommands.execute(line);
    return;
  }
  if (first == '@') {
    // For "@Ann  hello" the space is at 4, the name takes the 3 characters from 1, and SkipWhite()
    // drops both spaces before "hello".
    Int space = -1;
    for (Int i = 1; i < t.length(); i++)
      if (t[i] == ' ') {
        space = i;
        break;
      }
    message->clear();
    if (space < 0) return;
    Str name, rest;
    name.append(t() + 1, space - 1);
    Str after;
    after.append(t() + space, t.length() - space);
    rest = SkipWhite(after);
    if (!rest.is()) return;
    Str own;
    Color colour;
    Identity(own, colour);
    chatMessage m;
    m.setWhisper(rest, own, colour, name);
    if (!sendChat(m)) {
      message->set(t);  // to send again
      NotSent();
      scrollToEnd();
      return;
    }
    scrollToEnd();
    // The echo names the addressee; its fields show as typed.
    chatMessage echo;
    echo.setSystem(Str(u"to ") + name + u": " + rest);
    // Built in place instead of through add(), so the colour can be changed before layout()
    // measures the line.
    CodedText& line = lines.lines.New().text;
    chatLineText(echo, line);
    // Only spans that set a colour are changed; the closing span keeps its default mode.
    for (TextCodeSpan& s : line.codes)
      if (s.colorMode == TextCodeMode::Set) s.color = Color(0x00, 0x92, 0xF2, 255);
    lines.layout();
    return;
  }
  sendToChannel(t);
}

void chatWindowClass::sendToChannel(const Str& text) {
  // White space serves only for this test: a text with something in it is sent with its leading
  // spaces.
  if (!SkipWhite(text).is()) return;
  Str own;
  Color colour;
  Identity(own, colour);
  chatMessage m;
  Bool group = _channel != 0 && _channel != 1;
  if (!group) {
    if (_channel == 0) m.setArea(text, own, colour);
    else m.setWorld(text, own, colour);
  } else {
    // A channel of a group the player is no longer in: the server would
    // drop the line unseen.
    const chatGroup* g = GroupOf(_channel);
    if (!g) {
      lines.add(chatMessage().setError(u"Not sent: you are not in this channel's group."));
      scrollToEnd();
      return;
    }
    // The group's name travels inside the sender field, as chatLineText() adds no prefix for
    // groups: "Ann" in "Builders" shows as "(Builders) Ann: hello".
    m.setGroup(text, Str(u"(") + g->name + u") " + own, colour, UInt(_channel));
  }
  // Shown as sent only once sent; the field keeps an unsent line.
  if (!sendChat(m)) {
    NotSent();
    scrollToEnd();
    return;
  }
  // Counts local and global lines that were sent; group lines and whispers are not counted.
  if (!group) playerStatistics.addChatLine();
  lines.add(m);
  if (message) message->clear();
  scrollToEnd();
}

// Groups and channel last for one stay. The groups are emptied before the rebuild so that the menu
// lists none of them; the chat's lines are kept.
void chatWindowClass::endStay() {
  chatGroups.del();
  _channel = 0;
  if (message) message->hint = u"local:";
  if (!window) return;  // the window is gone (the program's end): no menu to rebuild
  channelMenu.hide();
  rebuildChannelMenu();
}

} // namespace gui

/******************************************************************************/
// Commands

chatCommandsClass chatCommands ZR_GLOBAL(ChatWindow);
ZR_GLOBAL_MARK(ChatWindow);

namespace {
void Error(const Str& text) { gui::chatWindow.addMessage(chatMessage().setError(text)); }
void Notice(const Str& text) { gui::chatWindow.addMessage(chatMessage().setSystem(text)); }

// A command word, the number handed to GameAvatars.emote, and the statistic to change, null where
// none is kept.
struct Emote {
  CChar* word;
  Int number;
  void (*count)();
};
const Emote Emotes[] = {
    {u"wave", 0, [] { playerStatistics.addWave(); }},
    {u"anger", 1, [] { playerStatistics.removeWave(); }},
    {u"no", 2, nullptr},
    {u"bow", 3, [] { playerStatistics.addBow(); }},
    {u"yes", 4, nullptr},
    {u"nod", 5, nullptr},
    {u"applaud", 6, [] { playerStatistics.addApplause(); }},
    {u"cheer", 7, [] { playerStatistics.addApplause(); }},
};
} // namespace

// Reports a missing group itself, so callers just return false on null.
chatGroup* chatCommandsClass::currentGroup() const {
  for (Int i = 0; i < chatGroups.elms(); i++)
    if (chatGroups[i].id == UInt(gui::chatWindow.channel())) return &chatGroups[i];
  Error(u"You are not in this channel's group.");
  return nullptr;
}

namespace {
// A group command typed on the local or the global channel: the commands
// act on the channel's group, so a captain is told which channels to
// switch to (the commands that switch there); one who captains none, that
// only a captain may.
void NotOnAGroupChannel(CChar* doing, CChar* captains_only) {
  Str own;
  Int n = 0;
  // Captaining "Red" and "Blue" gives "/Red, /Blue": n is 0 at the first name, so only later ones
  // get a comma. Each entry can be typed as a command.
  for (Int i = 0; i < chatGroups.elms(); i++)
    if (chatGroups[i].captain) own += Str(n++ ? u", /" : u"/") + chatGroups[i].name;
  if (!n) return Error(captains_only);
  Error(Str(u"To ") + doing + u" someone, first switch the chat to " + (n > 1 ? u"one of your groups" : u"your group") +
        u" (" + own + u").");
}
} // namespace

// Runs of spaces survive, since execute() stores an empty word between two spaces: "a", "" and "b"
// join to "a  b" again.
Str chatCommandsClass::rest() const {
  Str s;
  for (Int i = 1; i < words.elms(); i++) {
    if (i > 1) s += u" ";
    s += words[i];
  }
  return s;
}

// The channel changes first because sendToChannel() reads it. False means that no text followed
// the command; true does not tell whether the link took the line.
Bool chatCommandsClass::switchAndSend(Int channel, const Str& hint) {
  gui::chatWindow.setChannel(channel, hint);
  Str r = rest();
  if (!r.is()) return false;
  gui::chatWindow.sendToChannel(r);
  return true;
}

Bool chatCommandsClass::execute(const Str& line) {
  words.clear();
  Str word;
  // Runs one step past the end to store the last word. An empty line thus still gives one empty
  // word, and words[0] exists.
  for (Int i = 0; i <= line.length(); i++) {
    if (i == line.length() || line[i] == ' ') {
      words.New() = word;
      word.clear();
    } else {
      word += line[i];
    }
  }
  const Str& w = words[0];
  if (!Compare(w, u"invite")) return invite();
  if (!Compare(w, u"leave")) return leave();
  if (!Compare(w, u"kick")) return kick();
  if (!Compare(w, u"local")) return local();
  if (!Compare(w, u"global")) return global();
  for (const Emote& e : Emotes)
    if (!Compare(w, e.word)) {
      // An emote that is refused, or has no hook, is not counted.
      if (!GameAvatars.emote || !GameAvatars.emote(e.number)) return false;
      if (e.count) e.count();
      return true;
    }
  if (!Compare(w, u"fly")) return GameAvatars.toggleFlying && GameAvatars.toggleFlying();
  // When dancing can not start, the search goes on to the group names instead of ending here.
  if (!Compare(w, u"dance") && GameAvatars.startDancing && GameAvatars.startDancing()) {
    Notice(u"You can stop dancing with a /bow.");
    playerStatistics.addDance();
    return true;
  }
  // Built-in words are tried before group names. Of two groups with the same name the later in the
  // list wins.
  for (Int i = chatGroups.elms() - 1; i >= 0; i--)
    if (!Compare(w, chatGroups[i].name)) {
      // The result is ignored: switching to the group is a success even with no text after its
      // name.
      switchAndSend(Int(chatGroups[i].id), chatGroups[i].name + u":");
      return true;
    }
  return false;
}

Bool chatCommandsClass::local() { return switchAndSend(0, u"local:"); }
Bool chatCommandsClass::global() { return switchAndSend(1, u"global:"); }

Bool chatCommandsClass::invite() {
  if (!gui::chatWindow.groupChannelSelected()) {
    NotOnAGroupChannel(u"invite", u"You can only invite people to groups owned by yourself.");
    return false;
  }
  chatGroup* g = currentGroup();
  if (!g) return false;
  if (!g->captain) {
    Error(u"You do not own this group.");
    return false;
  }
  // "/invite" alone makes a single word, so the name is tested before words[1] is read.
  if (!hasName()) {
    Error(u"This command needs a valid player name.");
    return false;
  }
  if (!sendGroupInvite(g->id, words[1])) {
    NotSent();
    return false;
  }
  return true;
}

Bool chatCommandsClass::kick() {
  if (!gui::chatWindow.groupChannelSelected()) {
    NotOnAGroupChannel(u"kick", u"You can only kick people from groups owned by yourself.");
    return false;
  }
  chatGroup* g = currentGroup();
  if (!g) return false;
  if (!g->captain) {
    Error(u"You do not own this group.");
    return false;
  }
  if (!hasName()) {
    Error(u"This command needs a valid player name.");
    return false;
  }
  // A captain can not kick himself, and leave() refuses captains too, so neither command takes one
  // out of his own group.
  Str own;
  Color colour(0, 0, 0, 255);
  if (GameAvatars.chatIdentity) GameAvatars.chatIdentity(own, colour);
  if (!Compare(words[1], own)) {
    Error(u"You are hurting yourself.");
    return false;
  }
  if (!sendGroupKick(g->id, words[1])) {
    NotSent();
    return false;
  }
  return true;
}

Bool chatCommandsClass::leave() {
  if (!gui::chatWindow.groupChannelSelected()) {
    Error(u"Please select a group when using this command.");
    return false;
  }
  chatGroup* g = currentGroup();
  if (!g) return false;
  if (g->captain) {
    Notice(u"You are the captain. You cannot leave.");
    return false;
  }
  // The notice below appears only once the link took the request; chatGroups and the channel are
  // not changed here.
  if (!sendGroupLeave(g->id)) {
    NotSent();
    return false;
  }
  Notice(Str(u"You have left ") + g->name + u".");
  return true;
}
