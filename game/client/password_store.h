#pragma once
// The remembered login password: kept by the desktop's Secret Service (the
// user's keyring, reached over the D-Bus session bus through libsecret), one
// secret per account name, never in a file of ours. The settings file keeps
// only the account name.
//
// Every call is bounded: with no session bus, with no keyring or only a
// locked one it fails at once (a keyring daemon started on demand by the bus
// adds its start), and a service that does not answer is given up after
// `passwordStore::callLimitMs`. It never asks the user to unlock or create a
// keyring (a prompt would wait on the user with the game frozen): a locked
// keyring counts as none. A failure is logged in one line with the
// service's reason (a failed save says that only the account name is
// remembered); neither the password nor the account name reaches the log.

#include "core/str.h"

struct passwordStore {
  // Stores the password under the account name, replacing an earlier one;
  // an empty password clears it. False when the service cannot take it.
  static bool save(const ZR::Str& account, const ZR::Str& password);
  // The password stored under the account name; empty when there is none,
  // when the keyring is locked or when there is no service.
  static ZR::Str load(const ZR::Str& account);
  // Removes the account's password. True when none is left afterwards (also
  // when there was none); false when the service cannot be reached or the
  // keyring is locked (its password stays).
  static bool clear(const ZR::Str& account);

  static constexpr ZR::Int callLimitMs = 5000;  // whole call, all its exchanges with the service
};
