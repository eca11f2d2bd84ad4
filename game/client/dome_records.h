#pragma once
// Domes as the world server tells of them. `domeRecords` holds a record for
// every dome the server named: the player's own and liked ones from the dome
// list it sends after entry (each then asked for in full), and every dome
// whose record, likes, health or spawn arrived since. A record is found by
// its game id alone. The world's dome objects are separate: a spawn creates
// one from the dome template, a despawn removes it and keeps the record, and
// only a removal drops both.
//
// The player asks for a new dome at most once until the server answers:
// with a rejection, or with a dome record at the asked position (closer
// than 1 unit).
//
// The server's messages fit their layouts when they arrive here (the link
// checks them); the two lists are weighed against the bytes left all the
// same, so that a count no message can hold appends nothing.
//
// Main thread only.

#include "core/file.h"
#include "core/mem_c.h"
#include "game/client/net_records.h"

extern ZR::Memc<domeRecord> domeRecords;
extern ZR::Bool domeCreatePending;        // a creation was asked for and not answered yet
extern ZR::Vec pendingDomePosition;       // where
// The records and a pending creation gone with the stay in the world: the
// next entry's messages tell them again, and a dome removed meanwhile is
// not kept.
void clearDomeRecords();
// The first record with that game id; null when none.
domeRecord* findDomeRecord(const netID& id);

// Senders.
void sendDomeCreate(const ZR::Vec& position, const ZR::Str& name);  // nothing while one is pending
void sendDomeLike(const netID& id);
void sendDomeRemove(ZR::UInt game_id);  // only a dome the player owns
void sendDomeRecordRequest(const netID& id);

// The handler of 17 (the message after its id byte: the sub-id first).
void domeByServer(ZR::File& m);
