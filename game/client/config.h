#pragma once
// The game's settings: one record read at start-up from "save/configfile"
// over its defaults, changed by the option and login windows, and written
// back when the login screen closes, when the world is left and when the
// audio or video options close.
//
// The file is a text tree of top-level `name=value` lines, UTF-8 with a
// byte-order mark. Keys are matched without case, so a hand-edited "volume"
// sets Volume and "FullScreen" names the "Fullscreen" line. A line that does
// not parse, or a number, Bool or count that does not read as one, is left
// out with a log line naming it, and the field keeps what it had.
//
// The account password never enters the file (it is written with its key
// and an empty value, and the file is readable by its owner only). A
// remembered password lives in the desktop's secret store (`passwordStore`),
// reached through `ConfigPasswordSeam`; a password still found in an older file moves there
// when the file is read.

#include "core/str.h"
#include "core/text_tree.h"
#include "game/client/password_store.h"

// Where remembered passwords are kept, by account name: the desktop's
// Secret Service (tests put a double here). Unset, nothing is kept and
// nothing is found: only the account name is remembered.
struct ConfigPasswordHook {
  ZR::Bool (*save)(const ZR::Str& account, const ZR::Str& password) = passwordStore::save;  // empty clears
  ZR::Str (*load)(const ZR::Str& account) = passwordStore::load;                            // empty when none
};
extern ConfigPasswordHook ConfigPasswordSeam;

// The default world server: the local one that `scripts/run` starts.
inline constexpr ZR::CChar DefaultServerAddress[] = u"127.0.0.1:9872";

// How this run's settings came to be: read from the file, the defaults, or
// the light profile chosen for a display that rasterises on the CPU when
// no file existed yet, or the file named none of the rendering settings
// (only the server, as the run script writes it). Kept in memory only; the
// video options show it.
enum class configProfile : ZR::Byte { Defaults, Saved, Software };

struct configRecord {
  ZR::TextTree tree;  // the lines last read from the file (the password's value left out)

  ZR::Flt Volume = 1.0f;  // master volume 0..1
  ZR::Bool Audit = true;  // the audio options' "audit" check box
  ZR::Str Driver;         // sound host name, or "default"
  ZR::Str Output;         // output device name, or "default"
  ZR::Int Type = 2;       // speaker layout of the chosen device (2 stereo)
  ZR::Bool FullScreen = true;
  ZR::Int ResolutionX = 0, ResolutionY = 0;  // 0: the display's choice
  ZR::Flt Brightness = 0.75f;
  ZR::Flt Contrast = 0.2f;
  ZR::Bool Shadows = true;
  ZR::Flt Bloom = 0.3f;
  ZR::Flt Detail = 1.0f;  // 0..1: grass, light limit and view range at start-up; clouds and water per frame
  ZR::Bool MouseInvert = false;
  ZR::Bool DeferredRendering = true;
  ZR::Bool headBob = true;
  ZR::Bool DemoMode = false;
  ZR::Str AccountName;
  ZR::Str AccountPassword;  // in memory only; see above
  ZR::Bool SaveCredentials = true;
  ZR::Str customServer;  // host:port, used while defaultServer is off
  ZR::Bool defaultServer = true;
  ZR::Str lastAddress = DefaultServerAddress;  // written by the connection, read by nothing
  configProfile profile = configProfile::Defaults;  // not in the file; Saved once load read it
  // Not in the file: the secret store refused the password in this run (a
  // desktop without a keyring). It is not asked again, so its failure is
  // logged once, and the login window tells the player.
  ZR::Bool passwordRefused = false;

  // Reads the file over the current values. false (every field unchanged)
  // when it does not open.
  ZR::Bool load(ZR::CChar* name = u"save/configfile");
  // The settings of an open text over the current values (name only for
  // the log lines); true when it held a password, which is then in
  // AccountPassword. load adds the secret store's part.
  ZR::Bool read(ZR::TextFile& f, ZR::CChar* name);
  // Remembers (or forgets) the password in the secret store (unless it
  // refused one before), then writes every field, creating the folder
  // "save" when missing. false when the file could not be written; a
  // refusal sets passwordRefused.
  ZR::Bool save(ZR::CChar* name = u"save/configfile");

  // Every field as the file holds it, the password's value left empty.
  ZR::Bool write(ZR::TextFile& f);

  // Calls f(key, field) for each field in the order the file lists them.
  template <typename F> void forEachKey(F&& f);

 private:
  ZR::Bool writeFile(ZR::CChar* name);
};

extern configRecord config;

template <typename F> void configRecord::forEachKey(F&& f) {
  f(u"AccountName", AccountName);
  f(u"AccountPassword", AccountPassword);
  f(u"Volume", Volume);
  f(u"Driver", Driver);
  f(u"Output", Output);
  f(u"Type", Type);
  f(u"Audit", Audit);
  f(u"Fullscreen", FullScreen);
  f(u"ResolutionX", ResolutionX);
  f(u"ResolutionY", ResolutionY);
  f(u"Brightness", Brightness);
  f(u"Contrast", Contrast);
  f(u"Shadows", Shadows);
  f(u"Bloom", Bloom);
  f(u"Detail", Detail);
  f(u"MouseInvert", MouseInvert);
  f(u"DeferredRendering", DeferredRendering);
  f(u"headBob", headBob);
  f(u"DemoMode", DemoMode);
  f(u"SaveCredentials", SaveCredentials);
  f(u"customServer", customServer);
  f(u"defaultServer", defaultServer);
  f(u"lastAddress", lastAddress);
}
