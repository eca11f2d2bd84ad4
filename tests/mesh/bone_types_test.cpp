// Body-part types, sides and chains of bones.
#include "anim_fixtures.h"

using namespace ZR;
using namespace ZR::test;

namespace {

struct Named {
  CChar8* name;
  Int type;
};

Int TypeOf(Skeleton& s, CChar8* name) { return s.bones[s.findBoneIndex(name)].type; }

} // namespace

TEST(BoneTypes, NamesAreMatchedAsWords) {
  const Named cases[] = {
      {"LeftUpperArm", BONE_UPPER_ARM},  // "Arm" starts upper-case
      {"Forearm", BONE_LOWER_ARM},       // never an upper arm
      {"Hips", BONE_SPINE},
      {"hip_l", BONE_SPINE},
      {"Chipset", BONE_UNKNOWN},  // "hip" runs on into a lower-case letter
      {"LegPalm", BONE_FOOT},     // not a hand
      {"Palm_R", BONE_HAND},
      {"Toes_L", BONE_TOE},
      {"footl0", BONE_TOE},
      {"FootL1", BONE_FOOT},
      {"Eyebrows", BONE_EYEBROW},
      {"Eye_L", BONE_EYE},
      {"PonyTail", BONE_UNKNOWN},
      {"Tail2", BONE_TAIL},
      {"Head", BONE_HEAD},
      {"Thigh_R", BONE_UPPER_LEG},
      {"Shin", BONE_LOWER_LEG},
      {"Clavicle", BONE_SHOULDER},
  };
  for (const Named& c : cases) {
    Skeleton s;
    AddBone(s, c.name, BoneNone, Vec(0, 0, 0));
    s.setBoneTypes();
    EXPECT_EQ(s.bones[0].type, c.type) << c.name;
  }
}

TEST(BoneTypes, DigitsTakeTheLimbTheyHangFrom) {
  Skeleton s;
  AddBone(s, "Hand", BoneNone, Vec(0, 0, 0));  // 0
  AddBone(s, "Thumb1", 0, Vec(0, 0, 0));       // 1: under a hand
  AddBone(s, "Foot", BoneNone, Vec(0, 0, 0));  // 2
  AddBone(s, "Thumb2", 2, Vec(0, 0, 0));       // 3: under a foot
  AddBone(s, "Hand2", BoneNone, Vec(0, 0, 0)); // 4
  AddBone(s, "Bone", 4, Vec(0, 0, 0));         // 5: untyped
  AddBone(s, "Thumb3", 5, Vec(0, 0, 0));       // 6: under it
  AddBone(s, "Neck", BoneNone, Vec(0, 0, 0));  // 7
  AddBone(s, "Thumb4", 7, Vec(0, 0, 0));       // 8: under no limb
  s.sortBones().setBoneTypes();
  EXPECT_EQ(TypeOf(s, "Thumb1"), BONE_FINGER);
  EXPECT_EQ(TypeOf(s, "Thumb2"), BONE_TOE);
  EXPECT_EQ(TypeOf(s, "Thumb3"), BONE_FINGER);
  EXPECT_EQ(TypeOf(s, "Thumb4"), BONE_UNKNOWN);
  EXPECT_EQ(TypeOf(s, "Bone"), BONE_UNKNOWN);
}

TEST(BoneTypes, MiddleOfALimbChainIsItsLowerPart) {
  Skeleton s;
  AddBone(s, "UpperArm_L", BoneNone, Vec(0.2f, 1.5f, 0), Vec(1, 0, 0));
  AddBone(s, "UpperArm_L2", 0, Vec(0.4f, 1.5f, 0), Vec(1, 0, 0));
  AddBone(s, "Hand_L", 1, Vec(0.6f, 1.5f, 0), Vec(1, 0, 0));
  AddBone(s, "Leg_L", BoneNone, Vec(0.1f, 1, 0), Vec(0, -1, 0));
  AddBone(s, "Leg_L2", 3, Vec(0.1f, 0.5f, 0), Vec(0, -1, 0));
  AddBone(s, "Foot_L", 4, Vec(0.1f, 0, 0), Vec(0, 0, 1));
  s.sortBones().setBoneTypes();
  EXPECT_EQ(TypeOf(s, "UpperArm_L"), BONE_UPPER_ARM);
  EXPECT_EQ(TypeOf(s, "UpperArm_L2"), BONE_LOWER_ARM);
  EXPECT_EQ(TypeOf(s, "Leg_L"), BONE_UPPER_LEG);
  EXPECT_EQ(TypeOf(s, "Leg_L2"), BONE_LOWER_LEG);
}

TEST(BoneTypes, IndexesBySideAndHeightAndChainsTakeTheirTop) {
  Skeleton s;
  AddBone(s, "Spine", BoneNone, Vec(0, 1, 0), Vec(0, 1, 0));     // 0
  AddBone(s, "Spine1", 0, Vec(0, 1.3f, 0), Vec(0, 1, 0));        // 1: a chain under it
  AddBone(s, "UpperArm_A", 1, Vec(0.2f, 1.5f, 0), Vec(1, 0, 0)); // 2
  AddBone(s, "UpperArm_B", 1, Vec(-0.2f, 1.5f, 0), Vec(-1, 0, 0));
  AddBone(s, "UpperArm_C", 1, Vec(0.2f, 1.0f, 0), Vec(1, 0, 0)); // lower down, same side as A
  AddBone(s, "UpperArm_A2", 2, Vec(0.5f, 1.5f, 0), Vec(1, 0, 0));  // continues A's chain
  s.sortBones().setBoneTypes();
  auto bone = [&](CChar8* name) -> const SkelBone& { return s.bones[s.findBoneIndex(name)]; };

  EXPECT_EQ(bone("UpperArm_A").type_index, 0);
  EXPECT_EQ(bone("UpperArm_B").type_index, -1);
  EXPECT_EQ(bone("UpperArm_C").type_index, 1);
  EXPECT_EQ(bone("UpperArm_A2").type_index, 0);
  EXPECT_EQ(bone("UpperArm_A2").type_sub, 1);
  EXPECT_EQ(bone("Spine1").type, BONE_SPINE);
  EXPECT_EQ(bone("Spine1").type_index, 0);
  EXPECT_EQ(bone("Spine1").type_sub, 1);
  EXPECT_EQ(s.findBoneIndex(BONE_UPPER_ARM, -1, 0), s.findBoneIndex("UpperArm_B"));
}

TEST(BoneTypes, FingersOrderAcrossTheirHandMirroredOnTheOtherSide) {
  Skeleton s;
  AddBone(s, "Hand_L", BoneNone, Vec(0.5f, 1, 0), Vec(1, 0, 0));   // 0
  AddBone(s, "Hand_R", BoneNone, Vec(-0.5f, 1, 0), Vec(-1, 0, 0)).orn.perp = Vec(0, 1, 0);  // 1
  // Across each hand: its perp is up, so local x runs along the world's -z
  // on the left hand and +z on the right one.
  AddBone(s, "Finger_L_front", 0, Vec(0.6f, 1, 0.05f), Vec(1, 0, 0));
  AddBone(s, "Finger_L_back", 0, Vec(0.6f, 1, -0.05f), Vec(1, 0, 0));
  AddBone(s, "Finger_R_front", 1, Vec(-0.6f, 1, 0.05f), Vec(-1, 0, 0));
  AddBone(s, "Finger_R_back", 1, Vec(-0.6f, 1, -0.05f), Vec(-1, 0, 0));
  s.sortBones().setBoneTypes();
  auto index = [&](CChar8* name) { return Int(s.bones[s.findBoneIndex(name)].type_index); };

  EXPECT_EQ(index("Hand_L"), 0);
  EXPECT_EQ(index("Hand_R"), -1);
  EXPECT_EQ(index("Finger_L_front"), 0);
  EXPECT_EQ(index("Finger_L_back"), 1);
  EXPECT_EQ(index("Finger_R_front"), -1);
  EXPECT_EQ(index("Finger_R_back"), -2);
}
