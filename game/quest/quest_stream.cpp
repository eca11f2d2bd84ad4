/*
 * Turns a quest into bytes and back, the reader taking values in the order the writer puts them.
 * questData::write and read handle the quest's own fields, its objects and its links, and leave
 * each object's content to writeRecord or readRecord, which choose the record by the object's
 * type. The record readers, apart from the random one, go through ReadTags, which hands each tag
 * to a lambda that fills the fields. Objects come before links because read checks every link
 * against the objects it already holds.
 */
#include "game/quest/quest_stream.h"

#include "core/file.h"

using namespace ZR;

// Sections: tag writers and readers | the records | the quest stream

/******************************************************************************/
// Tag writers and readers. Each tagged value is one tag byte and the value;
// readers loop until tag 0 (a file that ends reads 0 and so ends the loop).

namespace {

void PutU8(File& f, Byte tag, Byte v) { f.putByte(tag), f.putByte(v); }
void PutI32(File& f, Byte tag, Int v) { f.putByte(tag), f.put(v); }
// Takes no tag, unlike its neighbours, because the three floats of a position share a single one.
void PutF32(File& f, Flt v) { f.put(v); }
void PutText(File& f, Byte tag, const Str& v) { f.putByte(tag), f.putStr(v); }
Int GetI32(File& f) { return f.getT<Int>(); }
Bool GetBool(File& f) { return f.getByte() != 0; }

// Reads tags until 0, handing each to field(tag, f), which answers whether
// the tag is one of its record (its value read); others are skipped alone.
template <typename Field> void ReadTags(File& f, Field field) {
  for (;;) {
    Byte tag = f.getByte();
    if (!tag) return;
    // The callback must consume the tag's whole value itself. Value sizes are not known here, so
    // whatever byte follows is taken as the next tag.
    field(tag);
  }
}

} // namespace

/******************************************************************************/
// The records.

void questStartRecord::write(File& f) const {
  PutU8(f, 1, reserved1), PutU8(f, 2, reserved2), PutU8(f, 3, reserved3), PutU8(f, 4, reserved4);
  PutI32(f, 6, reserved6), PutI32(f, 7, reserved7);
  PutText(f, 8, completedText);
  PutI32(f, 10, reserved10), PutI32(f, 11, questGiver);
  PutText(f, 12, reserved12);
  f.putByte(0);
}

void questStartRecord::read(File& f) {
  ReadTags(f, [&](Byte tag) {
    switch (tag) {
      case 1: reserved1 = f.getByte(); break;
      case 2: reserved2 = f.getByte(); break;
      case 3: reserved3 = f.getByte(); break;
      case 4: reserved4 = f.getByte(); break;
      case 6: reserved6 = GetI32(f); break;
      case 7: reserved7 = GetI32(f); break;
      case 8: f.getStr(completedText); break;
      case 10: reserved10 = GetI32(f); break;
      case 11: questGiver = GetI32(f); break;
      case 12: f.getStr(reserved12); break;
    }
  });
}

void questTalkRecord::write(File& f) const {
  PutI32(f, 30, npc);
  PutText(f, 13, text);
  f.putByte(0);
}

void questTalkRecord::read(File& f) {
  ReadTags(f, [&](Byte tag) {
    if (tag == 30) npc = GetI32(f);
    else if (tag == 13) f.getStr(text);
  });
}

void questQuestionRecord::write(File& f) const {
  PutI32(f, 30, npc);
  PutText(f, 14, question);
  // The tag carries the array index: shortReply[2] goes out as 17 and longReply[1] as 19, and the
  // reader subtracts 15 or 18 to get the index back.
  for (Int i = 0; i < 3; i++) PutText(f, Byte(15 + i), shortReply[i]);
  for (Int i = 0; i < 3; i++) PutText(f, Byte(18 + i), longReply[i]);
  f.putByte(0);
}

void questQuestionRecord::read(File& f) {
  ReadTags(f, [&](Byte tag) {
    if (tag == 30) npc = GetI32(f);
    else if (tag == 14) f.getStr(question);
    else if (tag >= 15 && tag <= 17) f.getStr(shortReply[tag - 15]);
    else if (tag >= 18 && tag <= 20) f.getStr(longReply[tag - 18]);
  });
}

// The position goes z first: that is the order the reader has always taken.
void questGoalRecord::write(File& f) const {
  PutU8(f, 21, positional), PutU8(f, 22, go), PutU8(f, 23, create), PutU8(f, 24, clear), PutU8(f, 26, gather);
  f.putByte(27), PutF32(f, position.z), PutF32(f, position.y), PutF32(f, position.x);
  PutI32(f, 28, createItem), PutI32(f, 29, createAmount), PutI32(f, 31, gatherItem), PutI32(f, 32, gatherAmount);
  PutText(f, 36, description);
  f.putByte(0);
}

void questGoalRecord::read(File& f) {
  ReadTags(f, [&](Byte tag) {
    switch (tag) {
      case 21: positional = GetBool(f); break;
      case 22: go = GetBool(f); break;
      case 23: create = GetBool(f); break;
      case 24: clear = GetBool(f); break;
      case 26: gather = GetBool(f); break;
      case 27:
        position.z = f.getT<Flt>();
        position.y = f.getT<Flt>();
        position.x = f.getT<Flt>();
        break;
      case 28: createItem = GetI32(f); break;
      case 29: createAmount = GetI32(f); break;
      case 31: gatherItem = GetI32(f); break;
      case 32: gatherAmount = GetI32(f); break;
      // The writer emits only 36, but 37 is accepted into the same field.
      case 36:
      case 37: f.getStr(description); break;  // the later occurrence wins
    }
  });
}

void questEndRecord::write(File& f) const {
  PutI32(f, 33, reserved33), PutI32(f, 34, reserved34), PutI32(f, 35, reserved35);
  f.putByte(0);
}

void questEndRecord::read(File& f) {
  ReadTags(f, [&](Byte tag) {
    if (tag == 33) reserved33 = GetI32(f);
    else if (tag == 34) reserved34 = GetI32(f);
    else if (tag == 35) reserved35 = GetI32(f);
  });
}

void questRandomRecord::write(File& f) const { f.putByte(0); }
void questRandomRecord::read(File& f) {
  while (f.getByte()) {
  }
}

/******************************************************************************/
// The quest stream.

void questObjectData::writeRecord(File& f) const {
  // A goal writes nothing at all, not even the closing 0, so this switch and the one in readRecord
  // must cover the same types. Adding a case to one alone would shift every byte after that
  // object.
  switch (type) {
    case questStart: start.write(f); break;
    case questEnd: end.write(f); break;
    case questTalk: talk.write(f); break;
    case questQuestion: question.write(f); break;
    // The record has no fields, so a temporary serves; it writes just the closing 0.
    case questRandom: questRandomRecord().write(f); break;
    default: break;  // goals and unknown types carry no record
  }
}

void questObjectData::readRecord(File& f) {
  switch (type) {
    case questStart: start.read(f); break;
    case questEnd: end.read(f); break;
    case questTalk: talk.read(f); break;
    case questQuestion: question.read(f); break;
    case questRandom: questRandomRecord().read(f); break;
    default: break;
  }
}

// The reader must be given the same deployed_byte, as nothing in the stream tells the two forms
// apart. Bounds are not checked here: an object with more than 3 inlets or outlets is written as
// it is, and read then refuses the whole quest.
void questData::write(File& f, Bool deployed_byte) const {
  f.put(id);
  f.putStr(name);
  if (deployed_byte) f.putByte(deployed);
  f.put(UInt(objects.elms()));
  for (const questObjectData& o : objects) {
    f.putByte(Byte(o.type));
    f.put(UInt(o.inlets)), f.put(UInt(o.outlets)), f.put(UInt(o.id));
    f.put(o.x), f.put(o.y);
    o.writeRecord(f);
  }
  f.put(UInt(links.elms()));
  for (const questLinkData& l : links) f.put(UInt(l.from)), f.put(UInt(l.outlet)), f.put(UInt(l.to)), f.put(UInt(l.inlet));
}

void questData::clear() {
  id = -1;
  name = Str();
  deployed = false;
  objects.clear();
  links.clear();
}

namespace {

// The last object with that id, as the editor resolves a link's end.
const questObjectData* FindObject(const questData& q, Int id) {
  // The result is null when no object has the id. It points into q.objects, so it must not be kept
  // across a change to that list; read calls this only once all objects are in.
  const questObjectData* found = nullptr;
  for (const questObjectData& o : q.objects)
    if (o.id == id) found = &o;
  return found;
}

} // namespace

Bool questData::read(File& f, Bool deployed_byte) {
  clear();
  id = f.getT<Int>();
  f.getStr(name);
  if (deployed_byte) deployed = f.getByte() != 0;
  UInt n = f.getT<UInt>();
  // Checked before anything is added, so a false count can't make the list grow. The product is
  // taken in Long because n * 21 can pass 32 bits. With n = 4, 84 bytes must be left; 83 fail.
  if (Long(n) * QuestObjectMinBytes > f.left()) return clear(), false;
  for (UInt i = 0; i < n; i++) {
    questObjectData& o = objects.New();
    o.type = f.getByte();
    UInt inlets = f.getT<UInt>(), outlets = f.getT<UInt>();
    // Compared while still unsigned: 0xFFFFFFFF turned into Int first would be -1 and slip under
    // the limit of 3.
    if (inlets > UInt(QuestMaxConnectors) || outlets > UInt(QuestMaxConnectors)) return clear(), false;
    o.inlets = Int(inlets), o.outlets = Int(outlets);
    o.id = f.getT<Int>();
    o.x = f.getT<Flt>(), o.y = f.getT<Flt>();
    // Needs o.type, set above, to choose the record.
    o.readRecord(f);
    // Records vary in length, so passing the count check does not prove that the bytes suffice.
    // Testing after each object ends the loop at the first one cut short.
    if (!f.ok()) return clear(), false;
  }
  UInt l = f.getT<UInt>();
  if (!f.ok() || Long(l) * QuestLinkBytes > f.left()) return clear(), false;
  for (UInt i = 0; i < l; i++) {
    questLinkData k;
    k.from = f.getT<Int>(), k.outlet = f.getT<Int>(), k.to = f.getT<Int>(), k.inlet = f.getT<Int>();
    const questObjectData *from = FindObject(*this, k.from), *to = FindObject(*this, k.to);
    // The casts make a negative index huge, so one comparison covers both ends of the range: with
    // 2 outlets, 0 and 1 pass while 2 and -1 do not. Skipping is harmless to the links that
    // follow, as all four values have already been read.
    if (!from || !to || UInt(k.outlet) >= UInt(from->outlets) || UInt(k.inlet) >= UInt(to->inlets)) continue;
    links.New() = k;
  }
  if (!f.ok()) return clear(), false;
  return true;
}
