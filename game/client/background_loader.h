#pragma once
// Streams the world around the player before it is shown: on entering the
// world and after a teleport, one full area pass of the world runs on a
// thread of its own while the main thread shows only the loading window
// (and sleeps 41 ms a frame to leave the streaming thread the CPU). When
// the thread has ended, four finishing frames stream around the spawn
// point, place the camera and create the local player:
//
//   idle (phase 0) -> loading (thread; phase 1) -> thread ended ->
//   phase 1 -> 2 -> 3 (player created) -> 4 (window hidden) -> idle
//
// World objects are created, updated and destroyed by whichever thread
// runs the world's update, never both at once: while the thread exists
// the in-world update and draw touch nothing but the loading window.

#include "core/thread.h"
#include "math/vec.h"

struct backgroundLoaderRecord {
  static constexpr ZR::Flt SafeSpotRange = 10000;  // the farthest zone anchor a lost player is brought to

  ZR::Thread thread;  // exists from start until progress or stop deletes it
  ZR::Int phase = 1;
  ZR::Bool playerSeen = false;  // the local player stood in the world since the last load
  ZR::Vec lastPlace{0, 0, 0};   // where it last stood at a place that is a number
  ZR::Vec2 centre{0, 0};        // x, z the thread streams around: the camera's place at the start

  void start();
  void restart(const ZR::Vec& pos);  // a teleport: the player moved to pos, the world streamed again
  ZR::Bool progress();  // once a frame; true while loading
  ZR::Bool finish();    // once a frame after loading; true while a finishing frame ran
  void stop();
  ZR::Bool draw();  // true when it drew (while loading)
  void spawnPlayer();
  // Once an in-world frame after loading: a local player that stood in the
  // world and is gone (the world lets go of an object whose place is no
  // number, or whose area it let go of), or stands at no number, is put
  // back at the zone anchor nearest its last place (else that place), and
  // told so. True when it was.
  ZR::Bool keepPlayer();
};

extern backgroundLoaderRecord backgroundLoader;

// "Loading at 50%": the percentage of a load progress, halves away from zero.
ZR::Int LoadingPercent(ZR::Flt progress);
