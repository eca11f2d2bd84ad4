// Object templates: bodies of every version, the cases the old versions
// convert, inheritance, parameter lookups along the base chain, the aligned
// matrix, round trips, damaged files and the cache's shut.

#include "app/application.h"
#include "mesh/skeleton.h"
#include "tools/anim/anim_writer.h"
#include "tools/world/world_writer.h"
#include "world_files.h"

using namespace ZR;
using namespace ZR::WorldTest;

namespace {

const UID ItemType(5, 5, 5, 3), StaticType(5, 5, 5, 1), ChrType(5, 5, 5, 2);

// The order of the rows matters: a version 0 template stores its type as a kind byte, and the
// tests expect kind 2 to come back as OBJ_CHR and kind 3 as OBJ_ITEM, so kinds count these
// elements from one. Moving a row changes what those bytes mean.
void ObjTypes() {
  Enum::Elm elms[3] = {{"OBJ_STATIC", StaticType}, {"OBJ_CHR", ChrType}, {"OBJ_ITEM", ItemType}};
  ObjType.create(u"OBJ_TYPE", elms, 3);
}

Matrix Scaled(const Vec& axes, const Vec& pos) {
  Matrix m;
  m.setScalePos(axes, pos);
  return m;
}

Bool Load(Object& o, const std::vector<Byte>& body, CChar* path = nullptr) {
  File f(body.data(), Int(body.size()));
  return o.load(f, path);
}

class Template : public Files {
 protected:
  void SetUp() override {
    // The base fixture goes first. The types must exist before a template is loaded, because old
    // bodies give theirs as a kind or a name that has to be looked up in the enumeration.
    Files::SetUp();
    ObjTypes();
  }
};

} // namespace

// The same template written in every version: names, type, matrix,
// alignment, a parameter and a sub-object come back.
TEST_F(Template, EveryVersionReadsTheSameTemplate) {
  // Each resource is stored twice: the older templates below are given paths, while the version 7
  // template is built with ids. Both copies of the base carry Mass, which the template under test
  // lacks.
  writeMesh(u"box.mesh", Box(Vec(-1), Vec(1)));
  writeBody(u"box.phys", Box(Vec(-1), Vec(1)));
  Object base;
  base.params.New() = RealParam(u"Mass", 4);
  writeObject(u"base.obj", base);
  writeMesh(IdName(UID(1, 0, 0, 1)), Box(Vec(-1), Vec(1)));
  writeBody(IdName(UID(1, 0, 0, 2)), Box(Vec(-1), Vec(1)));
  writeObject(IdName(UID(1, 0, 0, 3)), base);

  const UShort flags = Object::OwnScale | Object::OwnMesh | Object::OwnPhys | Object::OwnAlign | Object::OwnType;
  const Matrix matrix = Scaled(Vec(2, 2, 2), Vec(1, 2, 3));
  for (UInt v = 0; v <= 7; v++) {
    SCOPED_TRACE(testing::Message() << "version " << v);
    std::vector<Byte> body;
    // Version 7 is written by Object::save itself. The older layouts have to come from the test
    // helper, which fills them from an OldTemplate holding the same values.
    if (v == 7) {
      Object o;
      o.flags = flags;
      o.matrix = matrix;
      o.base.require(IdName(UID(1, 0, 0, 3)));
      o.mesh.require(IdName(UID(1, 0, 0, 1)));
      o.phys.require(IdName(UID(1, 0, 0, 2)));
      o.type = ItemType;
      o.align = 5;
      o.params.New() = RealParam(u"Speed", 2);
      o.subObjects.New().params.New() = RealParam(u"Inner", 1);
      // An ASSERT inside the lambda returns from the lambda alone, so after a failed save the loop
      // still goes on to the load below.
      body = Written([&](File& f) { ASSERT_TRUE(o.save(f, nullptr)); });
    } else {
      OldTemplate t;
      t.version = v;
      t.flags = flags;
      t.matrix = matrix;
      t.kind = 3;  // OBJ_ITEM, the type of version 0
      t.base = u"base.obj";
      t.mesh = u"box.mesh";
      t.phys = u"box.phys";
      t.type_name = u"OBJ_ITEM";
      t.type = ItemType;
      t.align = 5;
      t.params.push_back(RealParam(u"Speed", 2));
      // Version 1 is paired with parameter records of version 0 and the other old versions with
      // records of version 3. The sub-object below must use the same pair of versions as the
      // template that holds it.
      t.param_version = (v == 1) ? 0 : 3;
      OldTemplate sub;
      sub.version = v;
      sub.params.push_back(RealParam(u"Inner", 1));
      sub.param_version = t.param_version;
      t.subs.push_back(sub);
      body = Written([&](File& f) { SaveOldTemplate(f, t); });
    }
    // A new object for each version, so that a field the loader forgets cannot pass with the value
    // left by the version before.
    Object o;
    ASSERT_TRUE(Load(o, body));
    EXPECT_EQ(o.type, ItemType);
    EXPECT_TRUE(o.base);
    EXPECT_TRUE(o.mesh);
    EXPECT_TRUE(o.phys);
    EXPECT_EQ(o.align, 5);
    ExpectMatrixNear(o.matrix, matrix);
    ASSERT_EQ(o.params.elms(), 1);
    EXPECT_EQ(o.params[0].value.f, 2);
    // The template itself holds just Speed, as the count above proves, so a hit here must have
    // gone through the base. The base spells it Mass, so the lookup also has to ignore case.
    ASSERT_TRUE(o.findParam(u"mass"));  // from the base
    ASSERT_EQ(o.subObjects.elms(), 1);
    EXPECT_EQ(o.subObjects[0].params.elms(), 1);
    // The flags leave out OwnPlacement and the base sets no placement either, so what is inherited
    // is the default AreaObject. Versions 0 and 1 come back as WorldObject in spite of the base.
    EXPECT_EQ(o.placement, (v <= 1) ? Placement::WorldObject : Placement::AreaObject);  // 2..5: the base's
  }
}

TEST_F(Template, VersionFourTurnsItsSkeletonIntoAParameter) {
  Skeleton body;
  SampleBody(body);
  write(u"Skel/body.skel", [&](File& f) { ASSERT_TRUE(SaveSkel(f, body)); });
  OldTemplate t;
  t.version = 4;
  // In version 4 this bit says that a skeleton name is stored. Once the name has become a
  // parameter the bit has to be cleared, which is checked after the load.
  t.flags = 0x80;
  t.skeleton = u"body.skel";
  // The two parameters are stored in reverse order and on either side of the new name. The loaded
  // list must read aaa, skeleton, zzz, so appending the skeleton without sorting would leave it at
  // index 2 and fail.
  t.params.push_back(RealParam(u"zzz", 1));
  t.params.push_back(RealParam(u"aaa", 1));
  Object o;
  ASSERT_TRUE(Load(o, Written([&](File& f) { SaveOldTemplate(f, t); }), u"Skel"));
  EXPECT_EQ(o.flags & 0x80, 0);
  ASSERT_EQ(o.params.elms(), 3);
  EXPECT_EQ(Text(o.params[1].name), "skeleton");  // sorted among the others
  EXPECT_EQ(o.params[1].type, ParamType::Text);
  Str name = o.params[1].text;
  // The folder and the name may be joined with either slash, so the text is brought to one form
  // before it is compared.
  name.replace('\\', '/');
  EXPECT_EQ(Text(name), "Skel/body.skel");
}

// Version 0's kind byte sets the type before inheritance: only 0x20 keeps it.
TEST_F(Template, VersionZeroKeepsItsKindOnlyWithTheTypeBit) {
  Object base;
  base.flags = Object::OwnType;
  base.type = ItemType;
  writeObject(u"base.obj", base);
  struct Case {
    const char* base;
    UShort flags;
    UID type;
  } cases[] = {{"", 0, UIDZero}, {"base.obj", 0, ItemType}, {"base.obj", Object::OwnType, ChrType}};
  // Kind 2 stands for ChrType. Without OwnType that value gives way to inheritance, so the row
  // that names base.obj ends with ItemType. With OwnType set, ChrType stays although the same base
  // offers ItemType.
  for (const Case& c : cases) {
    OldTemplate t;
    t.version = 0;
    t.kind = 2;
    t.flags = c.flags;
    t.base = c.base;
    Object o;
    ASSERT_TRUE(Load(o, Written([&](File& f) { SaveOldTemplate(f, t); })));
    EXPECT_EQ(o.type, c.type) << c.base << " " << c.flags;
  }
}

TEST_F(Template, VersionOneMakesADiagonalMatrixUniform) {
  OldTemplate t;
  t.version = 1;
  // OwnScale keeps the axis lengths from being replaced by inherited ones. Without it the axes
  // would come back with unit length and the test would say nothing about the conversion.
  t.flags = Object::OwnScale;
  t.matrix = Scaled(Vec(2, 5, 7), Vec(1, 1, 1));
  Object o;
  ASSERT_TRUE(Load(o, Written([&](File& f) { SaveOldTemplate(f, t); })));
  // The scales 2, 5, 7 become 2, 2, 2, and the position is left as it was.
  ExpectMatrixNear(o.matrix, Scaled(Vec(2, 2, 2), Vec(1, 1, 1)));
  // A single value off the diagonal is enough to switch the conversion off, so the y axis keeps
  // its length of 5. The second load goes into the same object and has to replace the result of
  // the first.
  t.matrix.x.y = 0.5f;  // not diagonal: kept
  ASSERT_TRUE(Load(o, Written([&](File& f) { SaveOldTemplate(f, t); })));
  EXPECT_EQ(o.matrix.y.length(), 5);
}

// Versions 0 to 5 store an old placement byte, or none; what it becomes.
TEST_F(Template, OldPlacementsAndTheirGuesses) {
  // A stored byte decides by itself: 1 gives WorldObject and the Constant flag, 2 AreaObject, 4
  // None, and the unlisted 9 falls back to WorldObject. Without a byte, versions 2 to 5 go by the
  // type: obj_static with no parameters becomes AreaObject, but with one parameter WorldObject.
  // Versions 0 and 1 give WorldObject, and in version 1 the bit 0x80 means constant.
  struct Case {
    const char* what;
    UInt version;
    UShort flags;
    Byte old;
    const char* type_name;
    Int params;
    Byte placement;
    Bool constant;
  } cases[] = {
      {"byte 1", 2, Object::OwnPlacement, 1, "", 0, Placement::WorldObject, true},
      {"byte 4", 5, Object::OwnPlacement, 4, "", 0, Placement::None, false},
      {"byte 2", 3, Object::OwnPlacement, 2, "", 0, Placement::AreaObject, false},
      {"byte 9", 4, Object::OwnPlacement, 9, "", 0, Placement::WorldObject, false},
      {"static in lower case", 2, Object::OwnType, 0, "obj_static", 0, Placement::AreaObject, false},
      {"static with a parameter", 5, Object::OwnType, 0, "obj_static", 1, Placement::WorldObject, false},
      {"another type", 4, Object::OwnType, 0, "OBJ_ITEM", 0, Placement::WorldObject, false},
      {"version 1 with 0x80", 1, 0x80, 0, "", 0, Placement::WorldObject, true},
      {"version 0 without", 0, 0, 0, "", 0, Placement::WorldObject, false},
  };
  for (const Case& c : cases) {
    OldTemplate t;
    t.version = c.version;
    t.flags = c.flags;
    t.placement = c.old;
    t.type_name = c.type_name;
    for (Int i = 0; i < c.params; i++) t.params.push_back(RealParam(u"p", 1));
    Object o;
    ASSERT_TRUE(Load(o, Written([&](File& f) { SaveOldTemplate(f, t); }))) << c.what;
    EXPECT_EQ(o.placement, c.placement) << c.what;
    EXPECT_EQ((o.flags & Object::Constant) != 0, c.constant) << c.what;
    // The bit 0x80 meant other things in older versions, constant in 1 and a skeleton in 4, so it
    // must not get through as a flag of the loaded object. Version 5 passes it on as stored.
    EXPECT_EQ(o.flags & 0x80, (c.version == 5) ? (c.flags & 0x80) : 0) << c.what;
  }
}

TEST_F(Template, InheritsEveryFieldItDoesNotSet) {
  writeMesh(IdName(UID(3, 0, 0, 1)), Box(Vec(-1), Vec(1)), {42});
  writeBody(IdName(UID(3, 0, 0, 2)), Box(Vec(-1), Vec(1)));
  Object base;
  // Sets the ten lowest flags, so that the base owns each field checked below, Constant included,
  // and has something to hand down for all of them.
  base.flags = 0x3FF;
  base.mesh.require(IdName(UID(3, 0, 0, 1)));
  base.phys.require(IdName(UID(3, 0, 0, 2)));
  base.type = ItemType;
  base.meshVariation = 42;
  base.align = 3;
  base.placement = Placement::AreaBatch;
  base.extra = 9;
  base.matrix = Scaled(Vec(2, 3, 4), Vec(0));
  writeObject(u"base.obj", base);

  Object o;
  // The object has no flags, so its own lengths 1, 1, 0.5 must give way to the base's 2, 3, 4. Its
  // rotation and position are not inherited and must stay.
  o.matrix = Scaled(Vec(1, 1, 0.5f), Vec(7, 8, 9));
  o.matrix.orn().rotateY(1);
  // setBase applies the inheritance at once; the checks below need no further call.
  o.setBase(ObjectPtr().require(u"base.obj"));
  EXPECT_EQ(o.type, ItemType);
  EXPECT_EQ(o.mesh, base.mesh);
  EXPECT_EQ(o.phys, base.phys);
  EXPECT_EQ(o.meshVariation, 42u);
  // Variation 42 is the first one listed in the mesh file, yet its index is 1. Index 0 is what an
  // object without a mesh gets further down.
  EXPECT_EQ(o.meshVariationIndex(), 1);
  EXPECT_EQ(o.align, 3);
  EXPECT_EQ(o.placement, Placement::AreaBatch);
  EXPECT_EQ(o.extra, 9);
  EXPECT_TRUE(o.flags & Object::Constant);
  EXPECT_NEAR(o.matrix.x.length(), 2, 1e-5f);  // the base's lengths on its own axes
  EXPECT_NEAR(o.matrix.z.length(), 4, 1e-5f);
  // The x axis was turned by one radian about y and then given length 2, so its x part is 2 *
  // cos(1), about 1.08. Copying the base's matrix whole would give 2.
  EXPECT_NEAR(o.matrix.x.x, 2 * std::cos(1.0f), 1e-5f);
  EXPECT_EQ(o.matrix.pos, Vec(7, 8, 9));

  // Without a base: the defaults, unit axes, and the identity for a flat axis.
  o.setBase(ObjectPtr());
  EXPECT_EQ(o.type, UIDZero);
  EXPECT_FALSE(o.mesh);
  EXPECT_EQ(o.meshVariationIndex(), 0);
  // Read with the packing checked further down, 12 is mode 3 on y and mode 0 on x and z: the
  // lowest point of the box is put at the height of the position.
  EXPECT_EQ(o.align, 12);
  EXPECT_EQ(o.placement, Placement::AreaObject);
  EXPECT_FALSE(o.flags & Object::Constant);
  EXPECT_NEAR(o.matrix.z.length(), 1, 1e-6f);
  // An axis of zero length has no direction to scale to one. The whole orientation then falls back
  // to the identity, not just the flat axis, while the position is kept.
  o.matrix = Scaled(Vec(3, 0, 1), Vec(1, 2, 3));
  o.updateBase();
  ExpectMatrixNear(o.matrix, Matrix(MatrixIdentity.orn(), Vec(1, 2, 3)));

  // Alignment: own, or back to the inherited one.
  o.setAlign(true, 1, 2, 3);
  // Each axis takes two bits, x lowest: 1 + 2 * 4 + 3 * 16 = 57.
  EXPECT_EQ(o.align, 1 + 8 + 48);
  // With false the three modes are ignored and the inherited value comes back; had they been used,
  // the result would be 0 and not 12.
  o.setAlign(false, 0, 0, 0);
  EXPECT_EQ(o.align, 12);
}

TEST_F(Template, FindsParametersInAnyCaseAlongTheChain) {
  Object top;
  top.params.New() = RealParam(u"Gravity", 9);
  writeObject(IdName(UID(4, 0, 0, 1)), top);  // a base is stored by id
  Object middle;
  middle.base.require(IdName(UID(4, 0, 0, 1)));
  middle.params.New() = RealParam(u"Speed", 3);
  writeObject(u"middle.obj", middle);

  Object o;
  // Added as zeta, Alpha, mid and sorted to Alpha, mid, zeta before the lookups.
  o.params.New() = RealParam(u"zeta", 1);
  o.params.New() = RealParam(u"Alpha", 2);
  o.params.New() = RealParam(u"mid", 3);
  o.sortParams();
  EXPECT_EQ(Text(o.params[0].name), "Alpha");
  o.setBase(ObjectPtr().require(u"middle.obj"));
  for (CChar* name : {u"ALPHA", u"Mid", u"ZETA"}) EXPECT_TRUE(o.findParam(name)) << Text(name);
  // Speed comes from one step up the chain and Gravity from two, so the search has to go on past
  // the direct base. A name found nowhere gives null.
  ASSERT_TRUE(o.findParam(u"speed"));
  ASSERT_TRUE(o.findParam(u"gravity"));  // the base's base
  EXPECT_EQ(o.findParam(u"gravity")->value.f, 9);
  EXPECT_FALSE(o.findParam(u"missing"));
}

// Each alignment mode on each axis, over the body's box, the mesh's, and a
// ball of radius 0.5.
TEST_F(Template, AlignmentPutsTheBoxOnThePosition) {
  writeBody(u"box.phys", Box(Vec(-1, 0, -2), Vec(3, 2, 2)));
  writeMesh(u"box.mesh", Box(Vec(0, -4, 0), Vec(1, 4, 1)));
  const Vec pos(10, 20, 30);
  // The modes are 0 keep, 1 maximum, 2 centre, 3 minimum, and the chosen point of the box is moved
  // onto the position. The body spans -1 to 3 on x, so maximum gives 10 - 3 = 7 and centre 10 - 1
  // = 9. Its z starts at -2, so minimum gives 32. The mesh starts at -4 on y and gives 24, but
  // when both are present the body wins and gives 20. With neither, the ball gives 20 + 0.5.
  struct Case {
    const char* what;
    Byte x, y, z;
    Bool phys, mesh;
    Vec result;
  } cases[] = {
      {"keep", 0, 0, 0, true, false, pos},
      {"max x", 1, 0, 0, true, false, Vec(10 - 3, 20, 30)},
      {"centre x", 2, 0, 0, true, false, Vec(10 - 1, 20, 30)},
      {"min y", 0, 3, 0, true, false, Vec(10, 20, 30)},
      {"min z", 0, 0, 3, true, false, Vec(10, 20, 32)},
      {"mesh min y", 0, 3, 0, false, true, Vec(10, 24, 30)},
      {"body over mesh", 0, 3, 0, true, true, Vec(10, 20, 30)},
      {"ball min y", 0, 3, 0, false, false, Vec(10, 20.5f, 30)},
      {"ball centre", 2, 2, 2, false, false, pos},
  };
  for (const Case& c : cases) {
    Object o;
    // The flags mark the mesh and the body as the template's own, so that inheritance does not
    // replace them with those of a base it does not have.
    o.flags = Object::OwnScale | Object::OwnPhys | Object::OwnMesh;
    o.matrix.setPos(pos);
    if (c.phys) o.phys.require(u"box.phys");
    if (c.mesh) o.mesh.require(u"box.mesh");
    o.setAlign(true, c.x, c.y, c.z);
    Matrix m = o.matrixFinal();
    EXPECT_NEAR(m.pos.x, c.result.x, 1e-4f) << c.what;
    EXPECT_NEAR(m.pos.y, c.result.y, 1e-4f) << c.what;
    EXPECT_NEAR(m.pos.z, c.result.z, 1e-4f) << c.what;
    // Alignment may shift the position but must leave the axes alone.
    EXPECT_EQ(m.y, o.matrix.y) << c.what;
  }
}

TEST_F(Template, SavesAndLoadsWhatItHolds) {
  writeMesh(IdName(UID(2, 0, 0, 1)), Box(Vec(-1), Vec(1)), {7});
  writeBody(IdName(UID(2, 0, 0, 2)), Box(Vec(-1), Vec(1)));
  writeObject(IdName(UID(2, 0, 0, 3)), Object());
  Object o;
  // With all ten flags set the loaded object takes nothing from its base, so a field lost in the
  // file cannot be hidden by an inherited value.
  o.flags = 0x3FF;
  o.matrix = Scaled(Vec(1, 2, 3), Vec(4, 5, 6));
  o.base.require(IdName(UID(2, 0, 0, 3)));
  o.mesh.require(IdName(UID(2, 0, 0, 1)));
  o.phys.require(IdName(UID(2, 0, 0, 2)));
  o.meshVariation = 7;
  o.type = ItemType;
  // 0x2A is 2 + 2 * 4 + 2 * 16, the centre mode on each axis.
  o.align = 0x2A;
  o.placement = 2;
  o.extra = 200;
  o.params.New() = RealParam(u"a", 1);
  Param& ids = o.params.New();
  ids.type = ParamType::Ids;
  ids.name = "b";
  UID list[2] = {UID(0, 1, 0, 0), UID(3, 0, 0, 0)};
  ids.setIds(list, 2);
  // Two levels deep, to show that sub-objects are saved with sub-objects of their own.
  o.subObjects.New().subObjects.New().params.New() = RealParam(u"deep", 5);

  std::vector<Byte> bytes = Written([&](File& f) { ASSERT_TRUE(o.save(f, nullptr)); });
  Object back;
  ASSERT_TRUE(Load(back, bytes));
  EXPECT_EQ(back.flags, o.flags);
  // A tolerance of 0: the matrix is stored as it is and has to come back exactly.
  ExpectMatrixNear(back.matrix, o.matrix, 0);
  EXPECT_EQ(back.base, o.base);
  EXPECT_EQ(back.mesh, o.mesh);
  EXPECT_EQ(back.phys, o.phys);
  EXPECT_EQ(back.meshVariation, 7u);
  EXPECT_EQ(back.type, ItemType);
  EXPECT_EQ(back.align, 0x2A);
  EXPECT_EQ(back.placement, 2);
  EXPECT_EQ(back.extra, 200);
  ASSERT_EQ(back.params.elms(), 2);
  EXPECT_EQ(back.params[1].asID(1), UID(3, 0, 0, 0));
  ASSERT_EQ(back.subObjects.elms(), 1);
  ASSERT_EQ(back.subObjects[0].subObjects.elms(), 1);
  EXPECT_EQ(back.subObjects[0].subObjects[0].params[0].value.f, 5);
  // Saving the loaded object must give the same bytes, which also catches differences that no
  // check above names. The same comparison is used for the assigned copy below.
  EXPECT_EQ(Written([&](File& f) { ASSERT_TRUE(back.save(f, nullptr)); }), bytes);

  Object copy;
  copy = o;
  EXPECT_EQ(Written([&](File& f) { ASSERT_TRUE(copy.save(f, nullptr)); }), bytes);

  // From the cache: the file as a whole, and the stored template it gives.
  write(u"whole.obj", [&](File& f) {
    // The length 4 takes in the zero that ends the literal, so the header is the three letters and
    // a zero byte, with the body right after it.
    f.put("OBJ", 4);
    f.put(bytes.data(), Int(bytes.size()));
  });
  ObjectPtr cached;
  cached.require(u"whole.obj");
  EXPECT_EQ(cached->extra, 200);
  // The copy did not come from the cache, so firstStored goes on to its base. A cached object
  // answers with itself, and one that is neither cached nor has a base gives null.
  EXPECT_EQ(copy.firstStored(), o.base);
  copy.base = cached;
  EXPECT_EQ(copy.firstStored(), cached);
  EXPECT_EQ(cached->firstStored(), cached);
  EXPECT_FALSE(Object().firstStored());
}

TEST_F(Template, DamagedBodiesFailEmpty) {
  Object o;
  o.params.New() = RealParam(u"a", 1);
  std::vector<Byte> good = Written([&](File& f) { ASSERT_TRUE(o.save(f, nullptr)); });
  // Writes levels + 1 bodies by hand, each but the last announcing one sub-object, so nested(256)
  // is one template with 256 below it. That is the deepest nesting accepted; with one more the
  // load must fail.
  auto nested = [](Int levels) {
    return Written([&](File& f) {
      for (Int i = 0; i <= levels; i++) {
        f.putVarUInt(6);
        f.put<UShort>(0);
        f.put(MatrixIdentity);
        f.putStr32(Str());
        f.put<Int>(0);
        f.put<Int>(i < levels ? 1 : 0);
      }
    });
  };
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
    Bool loads;
  } cases[] = {
      {"good", good, true},
      {"version 8", {8}, false},
      {"cut", std::vector<Byte>(good.begin(), good.end() - 1), false},
      {"a parameter count past the data", [] {
         return Written([](File& f) {
           f.putVarUInt(6);
           f.put<UShort>(0);
           f.put(MatrixIdentity);
           f.putStr32(Str());
           // The largest Int as a count, with no parameter data after it: the load has to notice
           // that the bytes run out.
           f.put<Int>(0x7FFFFFFF);
         });
       }(), false},
      {"256 levels below", nested(256), true},
      {"257 levels below", nested(257), false},
  };
  for (const Case& c : cases) {
    Object back;
    // A value that differs from the default, so that a failed load can be seen to reset the object
    // and not just to return false.
    back.extra = 5;
    EXPECT_EQ(Load(back, c.bytes), c.loads) << c.what;
    if (!c.loads) {
      EXPECT_EQ(back.extra, 0) << c.what;
    }
  }
}

TEST_F(Template, MissingOrForeignFilesFailEmpty) {
  Object o;
  o.extra = 1;
  EXPECT_FALSE(o.load(u"absent.obj"));
  EXPECT_EQ(o.extra, 0);
  // The letters match but the fourth byte is X where the header has a zero, so the file must be
  // refused by its header.
  write(u"foreign.obj", std::vector<Byte>{'O', 'B', 'J', 'X', 7});
  EXPECT_FALSE(o.load(u"foreign.obj"));
}

TEST_F(Template, TheApplicationShutEmptiesTheCache) {
  writeObject(u"a.obj", Object());
  // Brings a template into the cache first; otherwise the count of 0 at the end would hold without
  // the hook doing a thing.
  ASSERT_TRUE(Objects.get(u"a.obj", nullptr, false));
  // The hook is a pointer that has to be filled in before the shut can reach the cache, so it is
  // checked before it is called.
  ASSERT_TRUE(AppHook.delObjects);
  AppHook.delObjects();
  EXPECT_EQ(Objects.elms(), 0);
}

// A base chain that returns to itself is cut where it returns: the
// template loading finds its own name still loading, says so once in the
// log, and that link stands without its base (as one whose base, mesh or
// body the archives lack).
TEST_F(Template, ABaseChainBackToItselfIsCutWhereItReturns) {
  write(u"b.obj", [&](File& f) {
    f.put("OBJ", 4);
    OldTemplate t;
    t.base = u"a.obj";
    SaveOldTemplate(f, t);
  });
  write(u"a.obj", [&](File& f) {
    f.put("OBJ", 4);
    OldTemplate t;
    t.base = u"b.obj";
    t.flags = 0x02;  // a mesh
    t.mesh = u"nowhere.mesh";
    SaveOldTemplate(f, t);
  });
  ObjectPtr a;
  // Loading a asks for b, and b asks for a, which is not finished yet. The link from b back to a
  // is the one left empty, so the chain reads a, b, end.
  a.get(u"a.obj");
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->base);
  EXPECT_EQ(Text(Objects.name(a->base())), "b.obj");
  EXPECT_FALSE(a->base->base);
  // The missing mesh leaves a null pointer; it does not make the template itself fail, as the
  // checks above show.
  EXPECT_FALSE(a->mesh);
}
