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
      // Every rule in order, each word once.
      {"Spine1", BONE_SPINE}, {"Pelvis", BONE_SPINE}, {"Hip", BONE_SPINE}, {"Chest", BONE_SPINE},
      {"Torso", BONE_SPINE}, {"Body", BONE_SPINE}, {"Ribs", BONE_SPINE}, {"RibCage", BONE_SPINE},
      {"Rib Cage", BONE_SPINE}, {"Rib_Cage", BONE_SPINE},
      {"Shoulder_L", BONE_SHOULDER}, {"Shoulders", BONE_SHOULDER}, {"Collarbone", BONE_SHOULDER},
      {"Elbow", BONE_LOWER_ARM}, {"ForeArm_R", BONE_LOWER_ARM},
      {"Hand", BONE_HAND}, {"Wrist", BONE_HAND}, {"Palm", BONE_HAND},
      {"Finger", BONE_FINGER}, {"Fingers", BONE_FINGER}, {"Fing2", BONE_FINGER},
      {"Calf", BONE_LOWER_LEG}, {"Crus", BONE_LOWER_LEG}, {"LowerLeg", BONE_LOWER_LEG}, {"HorseLink", BONE_LOWER_LEG},
      {"Toe", BONE_TOE}, {"FOOTR0", BONE_TOE},
      {"Foot", BONE_FOOT}, {"Ankle", BONE_FOOT}, {"FootR01", BONE_FOOT},
      {"Neck", BONE_NECK}, {"Jaw", BONE_JAW}, {"Tongue", BONE_TONGUE}, {"Nose", BONE_NOSE}, {"Snout", BONE_NOSE},
      {"Eyelid", BONE_EYELID}, {"Eyelids", BONE_EYELID}, {"Eyebrow", BONE_EYEBROW}, {"L_brows", BONE_EYEBROW},
      {"Ear_L", BONE_EAR}, {"Breast", BONE_BREAST}, {"Boob", BONE_BREAST}, {"Butt", BONE_BUTT},
      {"Tail", BONE_TAIL}, {"Pony Tail", BONE_UNKNOWN}, {"Pony_Tail1", BONE_UNKNOWN},
      {"Wing", BONE_WING}, {"Wings", BONE_WING}, {"Cape", BONE_CAPE}, {"Cloak", BONE_CAPE},
      {"Eye", BONE_EYE}, {"Arm", BONE_UPPER_ARM}, {"UpArm", BONE_UPPER_ARM}, {"upperarm", BONE_UPPER_ARM},
      {"Thigh", BONE_UPPER_LEG}, {"Leg", BONE_UPPER_LEG}, {"UpLeg", BONE_UPPER_LEG}, {"upperleg", BONE_UPPER_LEG},
      // Where a name holds words of two rules, the earlier rule wins.
      {"SpineShoulder", BONE_SPINE}, {"ForearmHand", BONE_LOWER_ARM}, {"HandFinger", BONE_HAND},
      {"FingerToe", BONE_FINGER}, {"CalfFoot", BONE_LOWER_LEG}, {"ToeFoot", BONE_TOE}, {"FootNeck", BONE_FOOT},
      {"NeckHead", BONE_NECK}, {"EarHead", BONE_EAR}, {"TailWing", BONE_TAIL}, {"WingArm", BONE_WING},
      {"CapeArm", BONE_CAPE}, {"EyeHead", BONE_EYE}, {"HeadArm", BONE_HEAD}, {"ArmLeg", BONE_UPPER_ARM},
      {"PonyTail_Head", BONE_HEAD},
      // Word edges: a lower-case letter on either side hides the word, unless
      // the word itself starts upper-case.
      {"lefthand", BONE_UNKNOWN}, {"leftHand", BONE_HAND}, {"HAND", BONE_HAND}, {"ChipSet", BONE_SPINE},
      {"Forehead", BONE_UNKNOWN}, {"ForeHead", BONE_HEAD}, {"Legs", BONE_UNKNOWN}, {"Earring", BONE_UNKNOWN},
      {"Heart", BONE_UNKNOWN}, {"hand2", BONE_HAND}, {"", BONE_UNKNOWN},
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

TEST(BoneTypes, DigitWordsUnderEachKindOfAncestor) {
  struct Case {
    CChar8 *parent, *child;
    Int type;
  };
  const Case cases[] = {
      {"UpperArm", "Index1", BONE_FINGER},  {"Finger1", "Middle2", BONE_FINGER}, {"Hand", "Pinky", BONE_FINGER},
      {"Arm", "HandThumb", BONE_FINGER},    // a typed hand can still be a thumb
      {"Thigh", "Digit1", BONE_TOE},        {"Toe1", "Little", BONE_TOE},        {"Foot", "Ring", BONE_TOE},
      {"Leg", "Foot_Thumb", BONE_TOE},      {"Spine", "Thumb", BONE_UNKNOWN},    // a typed bone of another kind
      {"Hand", "Neck_Thumb", BONE_NECK},    // only untyped, arm, hand, leg and foot bones are looked at
      {"Hand", "Ringo", BONE_UNKNOWN},      // no digit word
      {"LowerLeg", "Thumb", BONE_UNKNOWN},
  };
  for (const Case& c : cases) {
    Skeleton s;
    AddBone(s, c.parent, BoneNone, Vec(0, 0, 0));
    AddBone(s, c.child, 0, Vec(0, 0, 0));
    s.sortBones().setBoneTypes();
    EXPECT_EQ(s.bones[1].type, c.type) << c.parent << " > " << c.child;
  }
  // Without a parent there is no limb to take.
  Skeleton alone;
  AddBone(alone, "Thumb", BoneNone, Vec(0, 0, 0));
  alone.setBoneTypes();
  EXPECT_EQ(alone.bones[0].type, BONE_UNKNOWN);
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

TEST(BoneTypes, SidesOnTheCentreLineToesOutwardsAndLimbsKeptTogether) {
  auto index = [](const Skeleton& s, CChar8* name) { return Int(s.bones[s.findBoneIndex(name)].type_index); };
  {
    // The centre line is the first spine bone's x; centre-line types never
    // take a side, and a bone on the line takes the side its children lean to.
    Skeleton s;
    AddBone(s, "Pelvis", BoneNone, Vec(0.5f, 1, 0));
    AddBone(s, "Neck_A", 0, Vec(0.2f, 1.6f, 0));                     // left of the line, still side 1
    AddBone(s, "Neck_B", 0, Vec(0.8f, 1.5f, 0));
    AddBone(s, "Shoulder_A", 0, Vec(0.505f, 1.4f, 0));               // on the line, children to the right
    AddBone(s, "Arm_A", 3, Vec(0.7f, 1.4f, 0));
    AddBone(s, "Shoulder_B", 0, Vec(0.5f, 1.3f, 0));                 // on the line, children to the left
    AddBone(s, "Arm_B", 5, Vec(0.3f, 1.3f, 0));
    AddBone(s, "Shoulder_C", 0, Vec(0.5f, 1.2f, 0));                 // on the line without children
    s.sortBones().setBoneTypes();
    EXPECT_EQ(index(s, "Neck_A"), 0);
    EXPECT_EQ(index(s, "Neck_B"), 1);
    EXPECT_EQ(index(s, "Shoulder_A"), 0);
    EXPECT_EQ(index(s, "Shoulder_B"), -1);
    EXPECT_EQ(index(s, "Shoulder_C"), -2);
  }
  {
    // Toes order by their distance from x = 0 on each side.
    Skeleton s;
    AddBone(s, "Spine", BoneNone, Vec(0, 1, 0));
    AddBone(s, "Toe_A", 0, Vec(0.3f, 0, 0.5f));
    AddBone(s, "Toe_B", 0, Vec(0.1f, 0, 0.1f));
    AddBone(s, "Toe_C", 0, Vec(-0.1f, 0, 0.5f));
    AddBone(s, "Toe_D", 0, Vec(-0.3f, 0, 0.1f));
    s.sortBones().setBoneTypes();
    EXPECT_EQ(index(s, "Toe_B"), 0);
    EXPECT_EQ(index(s, "Toe_A"), 1);
    EXPECT_EQ(index(s, "Toe_C"), -1);
    EXPECT_EQ(index(s, "Toe_D"), -2);
  }
  {
    // Two hands on one side: the fingers of the first hand come before those
    // of the second, whatever their own order across the hands.
    Skeleton s;
    AddBone(s, "Spine", BoneNone, Vec(0, 1, 0));
    AddBone(s, "Hand_A", 0, Vec(0.5f, 1.5f, 0), Vec(1, 0, 0)).orn.perp = Vec(0, 1, 0);
    AddBone(s, "Hand_B", 0, Vec(0.5f, 1.0f, 0), Vec(1, 0, 0)).orn.perp = Vec(0, 1, 0);
    AddBone(s, "Finger_B", 2, Vec(0.6f, 1.0f, 0.05f), Vec(1, 0, 0));   // further along the hand's x
    AddBone(s, "Finger_A", 1, Vec(0.6f, 1.5f, -0.05f), Vec(1, 0, 0));
    s.sortBones().setBoneTypes();
    EXPECT_EQ(index(s, "Hand_A"), 0);
    EXPECT_EQ(index(s, "Hand_B"), 1);
    EXPECT_EQ(index(s, "Finger_A"), 0);
    EXPECT_EQ(index(s, "Finger_B"), 1);
  }
}
