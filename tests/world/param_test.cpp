// Template parameters: every conversion of every type, the order templates
// keep them in, their texts, raw id lists, and the records of every version.

#include <cmath>
#include <limits>

#include "tools/world/world_writer.h"
#include "world_files.h"

using namespace ZR;
using namespace ZR::WorldTest;

namespace {

// Leaves the value and text as the constructor set them, so each helper below changes just the
// part its type uses. SameParam compares all of the value, so stray bytes would show.
Param Make(ParamType type, CChar* name = u"p") {
  Param p;
  p.type = type;
  p.name = name;
  return p;
}
Param MakeInt(Int v) { Param p = Make(ParamType::Int); p.value.i = v; return p; }
Param MakeReal(Flt v) { Param p = Make(ParamType::Real); p.value.f = v; return p; }
Param MakeText(CChar* t) { Param p = Make(ParamType::Text); p.text = t; return p; }
Param MakeBool(Byte b) { Param p = Make(ParamType::Bool); p.value.raw[0] = b; return p; }
Param MakeVec2(Flt x, Flt y) { Param p = Make(ParamType::Vec2); p.value.v2 = Vec2(x, y); return p; }
Param MakeVec(const Vec& v) { Param p = Make(ParamType::Vec); p.value.v = v; return p; }
Param MakeVec4(const Vec4& v) { Param p = Make(ParamType::Vec4); p.value.v4 = v; return p; }
Param MakeColor(const Color& c) { Param p = Make(ParamType::Color); p.value.c = c; return p; }
Param MakeId(const UID& id) { Param p = Make(ParamType::Id); p.value.id = id; return p; }
// The ids go through setIds, which keeps them as raw units in the parameter's text and not in the
// value.
Param MakeIds(std::initializer_list<UID> ids) {
  std::vector<UID> list(ids);
  Param p = Make(ParamType::Ids);
  p.setIds(list.data(), Int(list.size()));
  return p;
}

// Two ids whose raw units hold zeros: a text copy of them would stop early.
const UID IdA(0, 5, 0, 0), IdB(1, 0, 0, 7);

// Compares the state itself and not what the conversions make of it: all 16 bytes of the value
// whatever the type, and the text by length and memory, since raw ids may hold zeros that would
// end a string comparison early. Two parameters that print alike can still differ here.
Bool SameParam(const Param& a, const Param& b) {
  return a.type == b.type && a.enumType == b.enumType && a.name.length() == b.name.length() &&
         !Compare(a.name, b.name, true) && !std::memcmp(a.value.raw, b.value.raw, 16) &&
         a.text.length() == b.text.length() &&
         !std::memcmp(a.text(), b.text(), size_t(a.text.length()) * sizeof(Char));
}

} // namespace

// One row per type (and the edges of some): what each conversion gives.
TEST(Param, ConversionsByType) {
  Enum colors;
  Enum::Elm elms[2] = {{"Red", UID(9, 0, 0, 1)}, {"Blue", UID(9, 0, 0, 2)}};
  colors.create(u"Colors", elms, 2);
  // Refers to the second element, so its number is 1. The other enumeration parameter has no
  // enumType to search and gives -1.
  Param chosen = Make(ParamType::Enum);
  chosen.enumType = &colors;
  chosen.value.id = UID(9, 0, 0, 2);
  chosen.text = "Blue";
  Param loose = Make(ParamType::Enum);
  loose.text = "X";
  // One past the last type that records accept. Conversions must give zeros for it and not fail.
  Param outside = Make(ParamType(11));

  // Int 300 wraps to a colour byte of 300 - 256 = 44, while real 2 and above is clamped to 255 and
  // 0.2 becomes 0.2 * 255 = 51. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Real
  // 0.2 is true although its integer is 0, and a vector is true if a component differs from zero,
  // even when x, which gives the number, is 0. A colour gives its red as 255 for the integer but
  // as 1 for the real.
  struct Case {
    const char* what;
    Param p;
    Bool b;
    Int i;
    Flt f;
    Vec v;
    Color c;
  } cases[] = {
      {"bool true", MakeBool(1), true, 1, 1, Vec(1), Color(255, 255, 255, 255)},
      {"bool false", MakeBool(0), false, 0, 0, Vec(0), Color(0, 0, 0, 0)},
      {"int", MakeInt(300), true, 300, 300, Vec(300), Color(44, 44, 44, 255)},
      {"real 2.5", MakeReal(2.5f), true, 3, 2.5f, Vec(2.5f), Color(255, 255, 255, 255)},
      {"real -2.5", MakeReal(-2.5f), true, -3, -2.5f, Vec(-2.5f), Color(0, 0, 0, 255)},
      {"real 0.2", MakeReal(0.2f), true, 0, 0.2f, Vec(0.2f), Color(51, 51, 51, 255)},
      {"text", MakeText(u"7"), true, 7, 7, Vec(7, 0, 0), Color(7, 0, 0, 0)},
      {"enum", chosen, true, 1, 1, Vec(0), Color(0, 0, 0, 0)},
      {"enum without enumeration", loose, true, -1, -1, Vec(0), Color(0, 0, 0, 0)},
      {"vec2", MakeVec2(0.5f, 1), true, 1, 0.5f, Vec(0.5f, 1, 0), Color(128, 255, 0, 255)},
      {"vec2 of -0", MakeVec2(-0.0f, 0), false, 0, 0, Vec(0), Color(0, 0, 0, 255)},
      {"vec", MakeVec(Vec(0, 0, 2)), true, 0, 0, Vec(0, 0, 2), Color(0, 0, 255, 255)},
      {"vec4", MakeVec4(Vec4(1, 0.2f, 0, 0.5f)), true, 1, 1, Vec(1, 0.2f, 0), Color(255, 51, 0, 128)},
      {"color", MakeColor(Color(255, 0, 0, 255)), true, 255, 1, Vec(1, 0, 0), Color(255, 0, 0, 255)},
      {"id", MakeId(IdA), true, 0, 0, Vec(0), Color(0, 0, 0, 0)},
      {"ids none", MakeIds({}), false, 0, 0, Vec(0), Color(0, 0, 0, 0)},
      {"ids", MakeIds({IdA}), true, 0, 0, Vec(0), Color(0, 0, 0, 0)},
      {"type 11", outside, false, 0, 0, Vec(0), Color(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.p.asBool(), c.b);
    EXPECT_EQ(c.p.asInt(), c.i);
    EXPECT_FLOAT_EQ(c.p.asFlt(), c.f);
    Vec v = c.p.asVec();
    EXPECT_FLOAT_EQ(v.x, c.v.x);
    EXPECT_FLOAT_EQ(v.y, c.v.y);
    EXPECT_FLOAT_EQ(v.z, c.v.z);
    EXPECT_EQ(c.p.asColor(), c.c) << Text(c.p.asColor().asText());
  }
  // NaN differs from zero and so counts as true. It has no row in the table because the float
  // comparisons there do not hold for NaN, even against itself.
  EXPECT_TRUE(MakeReal(std::numeric_limits<Flt>::quiet_NaN()).asBool());
}

TEST(Param, EnumIndexAndIds) {
  Enum colors;
  Enum::Elm elms[2] = {{"Red", UID(9, 0, 0, 1)}, {"Blue", UID(9, 0, 0, 2)}};
  colors.create(u"Colors", elms, 2);
  Param p = Make(ParamType::Enum);
  p.enumType = &colors;
  p.text = "Red";  // the id finds nothing: the name does
  p.value.id = UID(1, 1, 1, 1);
  EXPECT_EQ(p.asEnum(), 0);
  // Finding the element by name does not repair the parameter: the stored id stays as it was.
  EXPECT_EQ(p.asID(), UID(1, 1, 1, 1));
  // Now neither the id nor the name is in the enumeration, which gives -1 and not the first
  // element.
  p.text = "Green";
  EXPECT_EQ(p.asEnum(), -1);
  // An integer serves as an index directly; a real does not, even when it is whole.
  EXPECT_EQ(MakeInt(4).asEnum(), 4);
  EXPECT_EQ(MakeReal(4).asEnum(), -1);

  EXPECT_EQ(MakeText(u"UID(1, 2, 3, 4)").asID(), UID(1, 2, 3, 4));
  Param ids = MakeIds({IdA, IdB});
  EXPECT_EQ(ids.idsCount(), 2);
  EXPECT_EQ(ids.asID(), IdA);
  EXPECT_EQ(ids.asID(1), IdB);
  // An index outside the list, on either side, gives the zero id. A single id behaves as a list of
  // one: index 0 finds it and index 1 does not.
  EXPECT_EQ(ids.asID(2), UIDZero);
  EXPECT_EQ(ids.asID(-1), UIDZero);
  EXPECT_EQ(MakeId(IdB).asID(0), IdB);
  EXPECT_EQ(MakeId(IdB).asID(1), UIDZero);
  EXPECT_EQ(MakeIds({}).asID(), UIDZero);
  EXPECT_EQ(MakeId(IdB).idsCount(), 1);
  EXPECT_EQ(MakeInt(1).idsCount(), 0);
}

TEST(Param, Texts) {
  // The digits apply to reals and to the parts of vectors: 1 digit gives 1.0, 2.0, 3.0, while
  // integers and colours ignore them. An id is printed as 32 hexadecimal digits with its last unit
  // first, so UID(1, 0, 0, 0) ends in 1. Ids in a list are parted by line breaks, and an unknown
  // type gives an empty text.
  struct Case {
    Param p;
    Int digits;
    const char* text;
  } cases[] = {
      {MakeBool(1), 3, "1"},
      {MakeInt(-5), 3, "-5"},
      {MakeReal(1.25f), 2, "1.25"},
      {MakeText(u"hello"), 3, "hello"},
      {MakeVec(Vec(1, 2, 3)), 1, "1.0, 2.0, 3.0"},
      {MakeVec2(0.5f, 4), 2, "0.50, 4.00"},
      {MakeColor(Color(1, 2, 3, 4)), 3, "1, 2, 3, 4"},
      {MakeId(UID(1, 0, 0, 0)), 3, "00000000000000000000000000000001"},
      {MakeIds({UID(1, 0, 0, 0), UID(0, 0, 0, 0x10000000)}), 3,
       "00000000000000000000000000000001\n10000000000000000000000000000000"},
      {Make(ParamType(12)), 3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.p.asText(c.digits)), c.text);
}

TEST(Param, OrderByNameThenTypeThenValue) {
  const Flt nan = std::numeric_limits<Flt>::quiet_NaN();
  Enum colors;
  colors.create(u"Colors", nullptr, 0);
  Param with_enum = Make(ParamType::Enum);
  with_enum.enumType = &colors;
  // The values run against the names, 1 for apple and 0 for Banana, so the expected order can only
  // come from the names.
  Param named_a = MakeInt(1), named_b = MakeInt(0);
  named_a.name = "apple";
  named_b.name = "Banana";
  // Rows without names of their own share the name p, so the type decides and then the value. An
  // integer 5 comes before a real 1 because of its type. Vectors and colours go by the first part
  // that differs: red 1 against 0 outweighs green 0 against 255. A list comes after its own
  // beginning, and a parameter without an enumeration comes before one that has it.
  struct Case {
    Param a, b;
    Int order;
  } cases[] = {
      {named_a, named_b, -1},  // names first, in any case
      {MakeInt(5), MakeReal(1), -1},
      {MakeReal(1), MakeReal(2), -1},
      {MakeReal(2), MakeReal(1), 1},
      {MakeReal(nan), MakeReal(1), 0},
      {MakeInt(-3), MakeInt(2), -1},
      {MakeText(u"abc"), MakeText(u"ABD"), -1},
      {MakeText(u"Same"), MakeText(u"sAME"), 0},
      {MakeColor(Color(1, 0, 0, 0)), MakeColor(Color(0, 255, 0, 0)), 1},
      {MakeVec(Vec(1, 2, 3)), MakeVec(Vec(1, 2, 4)), -1},
      {MakeIds({IdA, IdB}), MakeIds({IdA}), 1},
      {MakeIds({IdA}), MakeIds({IdB}), Compare(IdA, IdB)},
      {with_enum, Make(ParamType::Enum), 1},
      {Make(ParamType::Enum), with_enum, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Param::compareByName(c.a, c.b), c.order) << Text(c.a.asText(3)) << " against " << Text(c.b.asText(3));
    // Swapping the two sides must turn the sign around, as sorting relies on it. The NaN row gives
    // 0 both ways.
    EXPECT_EQ(Param::compareByName(c.b, c.a), -c.order);
  }
}

// Zero units inside the ids survive a copy, a save and a load.
TEST(Param, IdsWithZeroUnitsSurviveCopySaveAndLoad) {
  Param ids = MakeIds({IdA, IdB});
  Param copy;
  // Assignment and the copy constructor are separate paths, so each one gets its own check.
  copy = ids;
  EXPECT_TRUE(SameParam(copy, ids));
  Param constructed(ids);
  EXPECT_TRUE(SameParam(constructed, ids));

  File f;
  f.writeMem();
  ASSERT_TRUE(ids.save(f, nullptr));
  // Saving leaves the position behind the record; loading has to start from its first byte.
  f.pos(0);
  Param back;
  ASSERT_TRUE(back.load(f, nullptr));
  EXPECT_TRUE(SameParam(back, ids));
  // The second id lies behind the zero units of the first, so a copy that stopped at a zero would
  // lose it.
  EXPECT_EQ(back.asID(1), IdB);
}

// Adds nothing to Files; it gives these tests their own suite name along with the set-up that lets
// them write and find enumeration files.
class ParamRecord : public Files {};

// What each record version accepts and how it comes back, named enumeration
// and element resolved on the way.
TEST_F(ParamRecord, EveryVersionReadsItsTypes) {
  writeEnum(u"Colors.enum", "Colors", {{"Red", UID(9, 0, 0, 1)}, {"Blue", UID(9, 0, 0, 2)}});
  Param color = Make(ParamType::Enum, u"Tint");
  color.text = "Blue";
  Param vec4 = MakeVec4(Vec4(1, 2, 3, 4));
  Param id = MakeId(IdA);
  Param text = MakeText(u"some text");
  Param real = MakeReal(-7.5f);

  // Versions 0 and 1 refuse a Vec4, which is accepted from version 2 on; a single id is refused by
  // version 2 and accepted by version 3. A type that the version does not know fails the load even
  // though the rest of the record is well formed.
  struct Case {
    const Param* p;
    UInt version;
    Bool loads;
  } cases[] = {
      {&real, 0, true}, {&text, 0, true}, {&color, 0, true}, {&vec4, 0, false},  //
      {&real, 1, true}, {&text, 1, true}, {&color, 1, true}, {&vec4, 1, false},  //
      {&vec4, 2, true}, {&color, 2, true}, {&id, 2, false},                      //
      {&id, 3, true},   {&color, 3, true}, {&text, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << ", type " << Int(c.p->type));
    std::vector<Byte> bytes = Written([&](File& f) { SaveParamVersion(f, *c.p, c.version, u"Colors.enum"); });
    File f(bytes.data(), Int(bytes.size()));
    // Starts out as an integer of 99, so that a failed load has something to clear and a
    // successful one has to replace the type, name and value.
    Param back = MakeInt(99);
    ASSERT_EQ(back.load(f, nullptr), c.loads);
    if (!c.loads) {
      EXPECT_TRUE(SameParam(back, Param()));  // emptied
      continue;
    }
    EXPECT_EQ(back.type, c.p->type);
    EXPECT_EQ(Text(back.name), Text(c.p->name));
    // Comparing the printed texts covers the value of each type with a single check.
    EXPECT_EQ(Text(back.asText(3)), Text(c.p->asText(3)));
    if (c.p->type == ParamType::Enum) {
      ASSERT_TRUE(back.enumType);
      EXPECT_STREQ(back.enumType->name(), "Colors");
      EXPECT_EQ(back.value.id, UID(9, 0, 0, 2));  // found by name
      EXPECT_EQ(back.asEnum(), 1);                // the second element of the file
    }
  }
}

TEST_F(ParamRecord, EnumsResolveByIdFirstInTheNewerRecords) {
  // Stored under an id, because the newer records name their enumeration by id and not by path.
  writeEnum(IdName(UID(7, 7, 7, 7)), "Colors", {{"Red", UID(9, 0, 0, 1)}, {"Blue", UID(9, 0, 0, 2)}});
  Enum* colors = Enums.require(UID(7, 7, 7, 7), nullptr, false);
  ASSERT_TRUE(colors);
  Param p = Make(ParamType::Enum);
  p.enumType = colors;
  p.value.id = UID(9, 0, 0, 1);
  p.text = "Renamed";  // the id wins: the name follows the element
  std::vector<Byte> bytes = Written([&](File& f) { ASSERT_TRUE(p.save(f, nullptr)); });
  File f(bytes.data(), Int(bytes.size()));
  Param back;
  ASSERT_TRUE(back.load(f, nullptr));
  // The same pointer and not just an equal enumeration: loading has to find the one that is
  // already in the cache.
  EXPECT_EQ(back.enumType, colors);
  EXPECT_EQ(Text(back.text), "Red");

  // An id the enumeration lacks: the name finds the element and the id follows.
  p.value.id = UID(1, 2, 3, 4);
  p.text = "Blue";
  bytes = Written([&](File& w) { ASSERT_TRUE(p.save(w, nullptr)); });
  File g(bytes.data(), Int(bytes.size()));
  ASSERT_TRUE(back.load(g, nullptr));
  EXPECT_EQ(back.value.id, UID(9, 0, 0, 2));
}

TEST_F(ParamRecord, VersionThreeReadsAZeroIdAsNoIds) {
  // A version 3 record with a real id keeps the type Id, as the table of versions shows. The zero
  // id is the exception and turns into an Ids parameter with an empty list.
  std::vector<Byte> bytes = Written([&](File& f) { SaveParamVersion(f, MakeId(UIDZero), 3); });
  File f(bytes.data(), Int(bytes.size()));
  Param back;
  ASSERT_TRUE(back.load(f, nullptr));
  EXPECT_EQ(back.type, ParamType::Ids);
  EXPECT_EQ(back.idsCount(), 0);
}

TEST_F(ParamRecord, DamagedRecordsFailEmpty) {
  std::vector<Byte> good = Written([&](File& f) { ASSERT_TRUE(MakeIds({IdA, IdB}).save(f, nullptr)); });
  // Each record breaks in a different place: the version, the type, the ids, their count or the
  // name. The good record loses just its last byte, so the load has to check the length up to the
  // very end.
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
  } cases[] = {
      {"version 5", {5, 0, 2, 'a', 'b', 1}},
      {"type 11", {4, 11, 0}},
      {"cut in the ids", std::vector<Byte>(good.begin(), good.end() - 1)},
      {"an id count past the data", {4, 10, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {"cut in the name", {4, 3, 20, 'a'}},
  };
  for (const Case& c : cases) {
    File f(c.bytes.data(), Int(c.bytes.size()));
    // The parameter holds a text before the load, and afterwards it must equal a new one, with no
    // part of the old content or of the half-read record left in it.
    Param p = MakeText(u"left over");
    EXPECT_FALSE(p.load(f, nullptr)) << c.what;
    EXPECT_TRUE(SameParam(p, Param())) << c.what;
  }
}

TEST_F(ParamRecord, OldRecordsKeepTheirTypeAndEmptyWhenCut) {
  Param real = MakeReal(3);
  real.name = "a name of forty bytes at most";
  std::vector<Byte> bytes = Written([&](File& f) { SaveParamOld(f, real); });
  File f(bytes.data(), Int(bytes.size()));
  Param back;
  ASSERT_TRUE(back.loadOld(f));
  EXPECT_EQ(back.type, ParamType::Real);
  EXPECT_EQ(Text(back.name), "a name of forty bytes at most");
  EXPECT_EQ(back.value.f, 3);

  // One byte short, and read into the parameter that the good record has just filled, so the
  // failure has to wipe a name, a type and a value.
  File cut(bytes.data(), Int(bytes.size()) - 1);
  EXPECT_FALSE(back.loadOld(cut));
  EXPECT_TRUE(SameParam(back, Param()));
}
