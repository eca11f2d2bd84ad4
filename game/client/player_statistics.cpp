/*
 * Counts what the local player does, reports new values to the server and awards achievements as
 * counts cross their thresholds. Game events enter through the add, visit and reach methods, which
 * change a public field, send it through hooks.send and call award when a goal is met. In the
 * other direction statisticsByServer passes a record to byServer, which overwrites the counts and
 * then refreshes the windows that depend on the level. Hooks are tested before use, so a part that
 * is not joined is skipped while the counting goes on.
 */
#include "game/client/player_statistics.h"
#include "core/global_order.h"

#include "game/client/net_client.h"
#include "game/client/net_messages.h"

using namespace ZR;

playerStatisticsClass playerStatistics ZR_GLOBAL(PlayerStatistics);
ZR_GLOBAL_MARK(PlayerStatistics);

// Reading the sub-id here also moves the message on to the first field, where readRecord expects
// to start.
void statisticsByServer(File& message) {
  if (message.getByte() == 0) playerStatistics.byServer(message);
}

// Counters and achievements go to the server on the game's link.
static void SendOnTheLink(File& message) { netClient.send(message); }

// The game's link is in place from construction; the other hooks stay null until someone fills
// them.
playerStatisticsClass::playerStatisticsClass() {
  hooks.send = SendOnTheLink;
  for (DateTime& d : achievementDates) d.zero();
}

/******************************************************************************/
// Counters

void playerStatisticsClass::sendStatistic(Byte statistic, UInt value) {
  if (!hooks.send) return;
  // The message lives on this stack frame, so the hook must be done with it when it returns.
  File f;
  f.writeMem();
  netCodec::writeStatistic(f, statistic, value);
  hooks.send(f);
}

// Pairs of a threshold and the achievement the counter reaches there.
void playerStatisticsClass::count(Int& counter, Int cap, Byte statistic, std::initializer_list<Int> thresholds_and_awards) {
  // At the cap nothing is counted, sent or awarded, which keeps the last award from repeating with
  // every further event.
  if (counter >= cap) return;
  counter++;
  sendStatistic(statistic, UInt(counter));
  // The test is for equality, which suffices because the counter moves by one: the safe spot count
  // going from 99 to 100 sends 100 as statistic 4 and then awards achievement 3.
  for (const Int* p = thresholds_and_awards.begin(); p + 1 < thresholds_and_awards.end(); p += 2)
    if (counter == p[0]) award(p[1]);
}

// In each of these calls the cap equals the last threshold, so counting ends exactly where the
// last achievement is given. A new, higher threshold needs a higher cap too, and a matching case
// in isAchieved.
void playerStatisticsClass::addSafeSpot() { count(safeSpotReturns, 500, 4, {100, 3, 500, 4}); }
void playerStatisticsClass::addChatLine() { count(chatLines, 10000, 16, {1000, 15, 10000, 16}); }
void playerStatisticsClass::addWave() { count(waves, 150, 19, {50, 17, 100, 18, 150, 19}); }
void playerStatisticsClass::addBow() { count(bows, 100, 20, {100, 20}); }
void playerStatisticsClass::addDance() { count(dances, 100, 21, {100, 21}); }
void playerStatisticsClass::addApplause() { count(applause, 100, 22, {100, 22}); }
void playerStatisticsClass::addShape() { count(shapesPlaced, 5000, 25, {100, 23, 1000, 24, 5000, 25}); }
void playerStatisticsClass::addPainting() { count(paintings, 5000, 30, {1000, 29, 5000, 30}); }
void playerStatisticsClass::addSound() { count(soundsPlaced, 5000, 33, {500, 31, 2000, 32, 5000, 33}); }
void playerStatisticsClass::addDsp() { count(dspPlaced, 1000, 36, {100, 34, 500, 35, 1000, 36}); }

// Stops at zero without a message. No achievement is taken back, and a count lowered from the cap
// of 150 to 149 can grow again.
void playerStatisticsClass::removeWave() {
  if (waves <= 0) return;
  waves--;
  sendStatistic(19, UInt(waves));
}

/******************************************************************************/
// Distance and time

// The value grows while below limit; each new hundred is sent, and at most
// one achievement is awarded: the first threshold the step crossed.
void playerStatisticsClass::addDistance(Flt& value, Flt d, Flt limit, Byte statistic, std::initializer_list<Flt> thresholds,
                                        std::initializer_list<Int> awards) {
  // The limit is tested before the step, so the last step may carry the value a little past it.
  if (value >= limit) return;
  Flt old = value;
  value += d;
  // Comparing whole hundreds keeps small steps from each sending a message: 9990 to 10015 goes
  // from 99 to 100 and sends 10015, while 10015 to 10020 sends nothing.
  if (Int(old / 100) != Int(value / 100)) {
    File f;
    f.writeMem();
    netCodec::writeStatisticFlt(f, statistic, value);
    if (hooks.send) hooks.send(f);
  }
  const Int* a = awards.begin();
  // Thresholds and awards are parallel lists, so they need the same length and order. A step from
  // 9990 to 10015 has old below 10000 and value above it, and awards the first entry.
  for (Flt t : thresholds) {
    if (old < t && value >= t) return award(*a);
    a++;
  }
}

void playerStatisticsClass::addDistance(Flt d) { addDistance(distance, d, 1000000, 2, {10000, 100000, 1000000}, {0, 1, 2}); }

void playerStatisticsClass::addUnderwaterDistance(Flt d) {
  addDistance(underwaterDistance, d, 250000, 11, {50000, 250000}, {10, 11});
}

// The flags, not the time, prevent a second award, since the time starts again with each stretch.
// The return allows one award a call; the hour is tested again on the next.
void playerStatisticsClass::addUnderwaterTime(Flt seconds) {
  underwaterTime += seconds;
  if (!fiveMinutesUnderWater && underwaterTime >= 300) {
    fiveMinutesUnderWater = true;
    return award(8);
  }
  if (!oneHourUnderWater && underwaterTime >= 3600) {
    oneHourUnderWater = true;
    award(9);
  }
}

void playerStatisticsClass::addZoneTime(Flt seconds) {
  // Once awarded, the time in the zone is no longer counted.
  if (twoHoursInOneZone) return;
  zoneTime += seconds;
  if (zoneTime > 7200) {
    twoHoursInOneZone = true;
    award(14);
  }
}

void playerStatisticsClass::visitZone(Int zone) {
  if (allZonesVisited) return;
  // The clamp keeps the index within 0..29 whatever number the caller passes.
  visitedZones[Mid(zone, 1, Zones) - 1] = true;
  for (Bool v : visitedZones)
    if (!v) return;
  allZonesVisited = true;
  award(12);
}

// The zone is not checked here; the caller must have tested that it is 13.
void playerStatisticsClass::reachZone13() {
  if (zone13Reached) return;
  zone13Reached = true;
  award(13);
}

/******************************************************************************/
// Achievements and the level

void playerStatisticsClass::award(Int index) {
  // Nothing here asks whether the achievement was already given; the callers' flags, caps and
  // threshold tests decide that. The date is this machine's UTC time, and the local date and
  // notification are handled even when there is no link to send on.
  DateTime now;
  now.getUTC();
  if (InRange(index, Achievements)) achievementDates[index] = now;
  if (hooks.achievementDate) hooks.achievementDate(index, now);
  notificationRecord n;
  n.title = u"New Achievement";
  if (hooks.achievementTitle) n.text = hooks.achievementTitle(index);
  n.icon = 2;
  n.kind = notificationRecord::Achievement;
  if (hooks.notify) hooks.notify(n);
  if (!hooks.send) return;
  File f;
  f.writeMem();
  netCodec::writeAchievement(f, Byte(index));
  hooks.send(f);
}

// The level follows the server, downwards too.
void playerStatisticsClass::setLevel(Int n) {
  // The level is stored before the hooks run, so a window that asks hasLevel while refreshing sees
  // the new one. The tests below are for the exact level just set, unlike the minimum in byServer.
  level = n;
  Bool build_mode = hooks.hudInBuildMode && hooks.hudInBuildMode();
  if (n == 2 && hooks.showChat) hooks.showChat();
  if (n == 3 && hooks.refreshMainMenu) hooks.refreshMainMenu();
  if (n == 5 && !build_mode && hooks.showMinimap) hooks.showMinimap();
  if (n == 8 && hooks.rebuildChatChannels) hooks.rebuildChatChannels();
  if (build_mode && hooks.refreshBuildMenuTabs) hooks.refreshBuildMenuTabs();
}

// Answers from the counts and flags, not from achievementDates, so these limits must agree with
// the thresholds that award. The timed goals use flags because the seconds are not part of the
// record.
Bool playerStatisticsClass::isAchieved(Int index) const {
  switch (index) {
    case 0: return distance >= 10000;
    case 1: return distance >= 100000;
    case 2: return distance >= 1000000;
    case 3: return safeSpotReturns >= 100;
    case 4: return safeSpotReturns >= 500;
    case 5: return teleports >= 200;
    case 6: return teleports >= 500;
    case 7: return teleports >= 1000;
    case 8: return fiveMinutesUnderWater;
    case 9: return oneHourUnderWater;
    case 10: return underwaterDistance >= 50000;
    case 11: return underwaterDistance >= 250000;
    case 12: return allZonesVisited;
    case 13: return zone13Reached;
    case 14: return twoHoursInOneZone;
    case 15: return chatLines >= 1000;
    case 16: return chatLines >= 10000;
    case 17: return waves >= 50;
    case 18: return waves >= 100;
    case 19: return waves >= 150;
    case 20: return bows >= 100;
    case 21: return dances >= 100;
    case 22: return applause >= 100;
    case 23: return shapesPlaced >= 100;
    case 24: return shapesPlaced >= 1000;
    case 25: return shapesPlaced >= 5000;
    case 26: return deletions >= 100;
    case 27: return deletions >= 1000;
    case 28: return deletions >= 5000;
    case 29: return paintings >= 1000;
    case 30: return paintings >= 5000;
    case 31: return soundsPlaced >= 500;
    case 32: return soundsPlaced >= 2000;
    case 33: return soundsPlaced >= 5000;
    case 34: return dspPlaced >= 100;
    case 35: return dspPlaced >= 500;
    case 36: return dspPlaced >= 1000;
  }
  // Every caller asks 0..36; an index beyond answers "not reached", not
  // the index itself (which read as reached for all but 0).
  return false;
}

/******************************************************************************/
// The server's record

void playerStatisticsClass::readRecord(File& f) {
  // The order of reads is the record's layout, including the order of the pointer lists below. The
  // fields before the dates take 8 + 30 + 1 + 5 + 8 + 48 = 100 bytes, which leaves 333 of
  // RecordSize for 37 dates, 9 each.
  f.get(serverValue, 8);
  f.get(zoneFlags, Zones);
  level = f.getByte();
  for (Bool* flag : {&allZonesVisited, &zone13Reached, &twoHoursInOneZone, &fiveMinutesUnderWater, &oneHourUnderWater})
    *flag = f.getByte() != 0;
  f.get(underwaterDistance);
  f.get(distance);
  for (Int* counter : {&soundsPlaced, &shapesPlaced, &dspPlaced, &safeSpotReturns, &teleports, &chatLines, &waves, &bows,
                       &dances, &applause, &deletions, &paintings}) {
    UInt v;
    f.get(v);
    *counter = Int(v);
  }
  for (DateTime& d : achievementDates) d.load(f);
}

void playerStatisticsClass::byServer(File& f) {
  // The fields come first because the windows refreshed below depend on the level.
  readRecord(f);
  Bool build_mode = hooks.hudInBuildMode && hooks.hudInBuildMode();
  if (hooks.refreshMainMenu) hooks.refreshMainMenu();
  // A player may log in far above level 5, so a minimum is tested here instead of the exact level.
  if (level >= 5 && !build_mode && hooks.showMinimap) hooks.showMinimap();
  if (hooks.rebuildChatChannels) hooks.rebuildChatChannels();
  if (build_mode && hooks.refreshBuildMenuTabs) hooks.refreshBuildMenuTabs();
  // The client's own list of visits restarts with each record, all set or all clear according to
  // the one flag.
  for (Bool& v : visitedZones) v = allZonesVisited;
  if (hooks.achievementDate)
    for (Int i = 0; i < Achievements; i++) hooks.achievementDate(i, achievementDates[i]);
}
