#pragma once
// The chat window: the chat line list above a one-line message field, and
// a channel button whose menu picks the channel (local area, whole world,
// or one of the player's chat groups; groups from level 8). A typed line
// is a command after "/" or "\", a whisper after "@" ("@name text"), or a
// message to the current channel, which the list shows at once: the
// server never sends a player's own lines back.
//
// `chatCommands` runs the command lines: group management (invite, leave,
// kick), the channel switches (local, global, a group's name), the
// emotes, fly and dance. Command errors and notices are chat lines.
//
// A line or command that does not reach the server is said so in the chat
// and never shown as sent: the link down (the line stays in the field), or
// a group channel whose group the player is no longer in. The groups are
// the server's word for one stay in the world: when the stay ends
// (`endStay`: the world left, the login screen opened) they go, and the
// next stay starts on the local channel with the groups its server tells.
//
// One global instance, created hidden at start-up; main thread only.

#include "core/mem_c.h"
#include "game/client/chat_groups.h"
#include "game/windows/chat_messages.h"
#include "game/windows/game_window.h"
#include "gui/button.h"
#include "gui/menu.h"
#include "gui/region.h"
#include "gui/text_line.h"

namespace gui {

class chatWindowClass : public gameWindow {
 public:
  ZR::Region* region = nullptr;
  ZR::TextLine* message = nullptr;
  ZR::Menu channelMenu;
  ZR::Button* channelButton = nullptr;
  ZR::Int _channel = 0;  // 0 local, 1 global, else a group's id
  chatMessages lines;

  void create();
  void del();
  void send();                                // what the message field holds
  void sendToChannel(const ZR::Str& text);    // with the local echo
  void addMessage(const chatMessage& m) { lines.add(m); }
  ZR::Int channel() const { return _channel; }
  ZR::Bool groupChannelSelected() const { return _channel != 0 && _channel != 1; }
  void setChannel(ZR::Int channel, const ZR::Str& hint);
  void endStay();  // the groups forgotten, the local channel
  void rebuildChannelMenu();
  void toggleChannelMenu();  // the channel button

 private:
  void scrollToEnd();
};
extern chatWindowClass chatWindow;

} // namespace gui

class chatCommandsClass {
 public:
  ZR::Memc<ZR::Str> words;  // of the last command line

  ZR::Bool execute(const ZR::Str& line);  // without its leading slash
  ZR::Bool invite();
  ZR::Bool kick();
  ZR::Bool leave();
  ZR::Bool local();
  ZR::Bool global();
  ZR::Str rest() const;  // the words after the first, joined by single spaces

 private:
  chatGroup* currentGroup() const;  // the channel's; none is said in the chat
  ZR::Bool hasName() const { return words.elms() > 1; }
  ZR::Bool switchAndSend(ZR::Int channel, const ZR::Str& hint);
};
extern chatCommandsClass chatCommands;
