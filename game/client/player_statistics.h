#pragma once
// playerStatistics: what the player has done (distances, time under water,
// zones visited, chat lines, emotes, things placed and painted), the 37
// achievements those counts reach, and the progress level that opens the
// game's windows and tools. The server keeps the lasting values: it sends
// the whole record after each log-in (34/0, `statisticsByServer`) and raises
// the level through notifications; the client tells it each new counter
// value (34) and each achievement it awards (46).
//
// Each counter stops at its cap, so an achievement is awarded once per
// crossing; the server's next record replaces whatever the client counted
// while the link was down.
//
// Sending, notifications and the windows that follow the level go through
// `playerStatisticsHooks` (null: nothing done); messages go on the game's
// link (`netClient`) unless a test puts a double in its place.

#include <initializer_list>

#include "core/date_time.h"
#include "core/file.h"
#include "game/client/net_records.h"

struct playerStatisticsHooks {
  void (*send)(ZR::File& message) = nullptr;  // to the world server, at once; the game's link unless replaced
  void (*notify)(const notificationRecord& n) = nullptr;
  // The achievement table: an achievement's title, and its date set.
  ZR::Str (*achievementTitle)(ZR::Int index) = nullptr;
  void (*achievementDate)(ZR::Int index, const ZR::DateTime& date) = nullptr;
  // The windows that follow the level.
  ZR::Bool (*hudInBuildMode)() = nullptr;
  void (*showChat)() = nullptr;
  void (*refreshMainMenu)() = nullptr;
  void (*showMinimap)() = nullptr;
  void (*rebuildChatChannels)() = nullptr;
  void (*refreshBuildMenuTabs)() = nullptr;
};

class playerStatisticsClass {
 public:
  static constexpr ZR::Int Achievements = 37;
  static constexpr ZR::Int Zones = 30;
  static constexpr ZR::Int RecordSize = 433;  // after the sub-id byte

  playerStatisticsHooks hooks;

  ZR::Int level = 0;  // progress level, 0..12
  ZR::Byte serverValue[8] = {};  // kept as received
  ZR::Byte zoneFlags[Zones] = {};  // kept as received
  ZR::Bool allZonesVisited = false, zone13Reached = false, twoHoursInOneZone = false;
  ZR::Bool fiveMinutesUnderWater = false, oneHourUnderWater = false;
  ZR::Flt underwaterDistance = 0, distance = 0;
  ZR::Int soundsPlaced = 0, shapesPlaced = 0, dspPlaced = 0, safeSpotReturns = 0, teleports = 0, chatLines = 0;
  ZR::Int waves = 0, bows = 0, dances = 0, applause = 0, deletions = 0, paintings = 0;
  ZR::DateTime achievementDates[Achievements];
  // The client's own, never sent.
  ZR::Flt underwaterTime = 0;  // seconds in this stretch under water
  ZR::Bool visitedZones[Zones] = {};  // zones 1..30
  ZR::Flt zoneTime = 0;  // seconds in the current zone

  playerStatisticsClass();

  // Counters, once per event.
  void addSafeSpot();
  void addChatLine();  // local and global lines only
  void addWave();
  void removeWave();   // an "anger" emote takes one wave back
  void addBow();
  void addDance();
  void addApplause();
  void addShape();
  void addPainting();
  void addSound();
  void addDsp();

  // Distance and time, from the player's and the world's updates.
  void addDistance(ZR::Flt d);
  void addUnderwaterDistance(ZR::Flt d);
  void addUnderwaterTime(ZR::Flt seconds);
  void resetUnderwaterTime() { underwaterTime = 0; }
  void addZoneTime(ZR::Flt seconds);
  // On entering a zone, in this order: visitZone, reachZone13 (zone 13
  // only), resetZoneTime.
  void visitZone(ZR::Int zone);
  void reachZone13();
  void resetZoneTime() { zoneTime = 0; }

  void award(ZR::Int index);
  void setLevel(ZR::Int n);
  ZR::Bool hasLevel(ZR::Int n) const { return level >= n; }
  // Whether achievement index is reached; false outside 0..36.
  ZR::Bool isAchieved(ZR::Int index) const;

  // The record of 34/0, after its sub-id: every field in record order.
  void readRecord(ZR::File& f);
  // The server's record arrived: the fields, then the windows that follow.
  void byServer(ZR::File& f);

 private:
  void count(ZR::Int& counter, ZR::Int cap, ZR::Byte statistic, std::initializer_list<ZR::Int> thresholds_and_awards);
  void addDistance(ZR::Flt& value, ZR::Flt d, ZR::Flt limit, ZR::Byte statistic, std::initializer_list<ZR::Flt> thresholds,
                   std::initializer_list<ZR::Int> awards);
  void sendStatistic(ZR::Byte statistic, ZR::UInt value);
};

extern playerStatisticsClass playerStatistics;

// The handler of 34 (for the link's handler table): u8 sub-id; 0 is the
// statistics record, other sub-ids are ignored.
void statisticsByServer(ZR::File& message);
