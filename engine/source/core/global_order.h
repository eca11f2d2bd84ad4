#pragma once
// Engine globals: every object with static storage whose construction or
// destruction runs code is built before the entry point in one fixed order,
// the rows below, and destroyed at exit in the reverse order. Each global
// takes its place where it is defined, in its own library, by naming its row:
//
//   Cache<Image> Images ZR_GLOBAL(Images)("Image", 64, LoadImage);
//   ZR_GLOBAL_MARK(Images);
//
// A row comes after every row its constructor touches. Construction creates
// no window, device, file or thread: only empty containers, locks and
// default values. An object defined without a place would be built after
// all placed ones, in link order; the globals tests read the built libraries
// and name any such object.
//
// Rows:
//   placed    the row's objects carry its place
//   constant  built by the compiler (no code runs); listed for the order only
//   none      no object in this system (listed so the order reads whole)
//   later     not built yet; a mark from such a row fails the globals tests

#include "core/types.h"

namespace ZR {

#define ZR_GLOBAL_ROWS(ROW)                                                                  \
  /* core, math and application: the fixed order, with the rest interleaved */              \
  ROW(CharTables, placed)          /* character order tables, built once */                  \
  ROW(EmptyText, placed)           /* the shared empty text */                               \
  ROW(DisplayLock, placed)         /* every cache and map hands it over */                   \
  ROW(LogLock, placed)                                                                       \
  ROW(Paks, placed)                                                                          \
  ROW(Enums, placed)                                                                         \
  ROW(Application, placed)                                                                   \
  ROW(Monitors, placed)            /* with the clipboard and process-window hooks */         \
  ROW(ObjType, placed)                                                                       \
  ROW(Objects, placed)                                                                       \
  ROW(Random, placed)                                                                        \
  ROW(Time, placed)                                                                          \
  ROW(Frustums, placed)                                                                      \
  ROW(MatrixIdentity, constant)                                                              \
  ROW(HalfZero, constant)          /* the half-float zero of 2D image drawing */             \
  ROW(OSVersion, none)             /* a function of the running kernel */                    \
  ROW(KeyMaps, placed)             /* key numbering of the input layer */                    \
  ROW(Keyboard, placed)                                                                      \
  ROW(Mouse, placed)                                                                         \
  ROW(LocalHostName, placed)                                                                 \
  ROW(DualStackSockets, placed)    /* the newer-OS flag of the socket functions */           \
  ROW(SystemLock, placed)          /* DLL loading and host-name resolution */                \
  ROW(PresentThread, placed)                                                                 \
  ROW(DataPath, placed)                                                                      \
  ROW(CPU, placed)                                                                           \
  ROW(ProcessDll, none)            /* process information comes from the kernel */           \
  ROW(SoundEngine, placed)         /* the sound engine's state, before its users */          \
  ROW(SoundOutput, placed)                                                                   \
  ROW(Sounds, placed)                                                                        \
  ROW(SoundDevice, placed)                                                                   \
  ROW(InputDevices, constant)                                                                \
  ROW(Joypads, placed)                                                                       \
  ROW(Touches, placed)                                                                       \
  ROW(SoundThread, placed)         /* voice lists, locks, thread and worker pool */          \
  ROW(PlaylistPlayers, placed)     /* Music, Ambient and their randomizer */                 \
  ROW(PlaylistStorage, placed)                                                               \
  ROW(Worlds, placed)                                                                        \
  ROW(SqliteVfs, placed)                                                                     \
  /* graphics device and shaders */                                                          \
  ROW(GpuState, placed)            /* the GPU layer's state cache */                         \
  ROW(Display, placed)                                                                       \
  ROW(DisplayStates, placed)                                                                 \
  ROW(ProjMatrix, placed)                                                                    \
  ROW(Samplers, placed)                                                                      \
  ROW(Shaders, placed)             /* with the constant buffer, parameter and image maps */  \
  ROW(ShaderBinds, placed)                                                                   \
  ROW(PassShaders, placed)         /* forward and blend-light shader maps */                 \
  ROW(MainShader, placed)                                                                    \
  ROW(VertexFormats, placed)       /* with the shared index buffers */                       \
  ROW(VR, constant)                /* no head-mounted display: nothing to build */           \
  ROW(Batcher, placed)                                                                       \
  /* images */                                                                               \
  ROW(GuiImageHandle, none)        /* the GUI keeps no image handle of its own */            \
  ROW(Images, placed)                                                                        \
  ROW(ImageSeams, placed)                                                                    \
  ROW(DisplayImages, placed)       /* palettes and the screen fade */                        \
  ROW(RenderTargets, placed)                                                                 \
  ROW(BC7Pool, placed)                                                                       \
  /* meshes, materials, animation, particles */                                              \
  ROW(Skeletons, placed)                                                                     \
  ROW(Animations, placed)                                                                    \
  ROW(WorldMaterialHandle, placed) /* built before its cache, released after it */           \
  ROW(Materials, placed)                                                                     \
  ROW(MaterialDefaults, placed)    /* MaterialDefault, MaterialDefault2, the combinations */ \
  ROW(Meshes, placed)                                                                        \
  ROW(ParticlesCache, placed)                                                                \
  ROW(ClothMeshes, placed)                                                                   \
  /* renderer, camera and 2D drawing */                                                      \
  ROW(Camera, placed)              /* camera matrices and ActiveCamera */                    \
  ROW(ObjMatrix, placed)                                                                     \
  ROW(DrawLists, placed)                                                                     \
  ROW(FrameLights, placed)                                                                   \
  ROW(ShadowViews, placed)                                                                   \
  ROW(Renderer, placed)                                                                      \
  ROW(WaterMaterialHandles, none)  /* the water test holds no handles of its own */          \
  ROW(WaterMaterials, placed)                                                                \
  ROW(Water, placed)                                                                         \
  ROW(CloudSettings, placed)                                                                 \
  ROW(Sky, placed)                 /* Sky, Sun and the astros */                             \
  ROW(TextLines, placed)                                                                     \
  ROW(TextStyles, placed)          /* with the GUI skin hook */                              \
  ROW(Fonts, placed)                                                                         \
  /* physics and world */                                                                    \
  ROW(JointAxes, placed)           /* the physics layer's joint frame */                     \
  ROW(PhysMeshes, placed)          /* the physical-mesh store and its lock */                \
  ROW(PhysicsMaterials, placed)                                                              \
  ROW(PhysBodies, placed)                                                                    \
  ROW(Physics, placed)             /* Physics and its allocator */                           \
  ROW(PhysXAllocator, none)        /* Bullet allocates through the engine allocator */       \
  ROW(PathMeshAllocator, placed)                                                             \
  ROW(Environments, placed)                                                                  \
  ROW(Waypoints, placed)                                                                     \
  ROW(World, placed)                                                                         \
  ROW(WorldDrawSeam, placed)                                                                 \
  ROW(ObjWorldSeam, placed)                                                                  \
  ROW(WorldSettingsSeam, placed)                                                             \
  /* GUI */                                                                                  \
  ROW(ImageAtlases, placed)                                                                  \
  ROW(PanelImages, placed)                                                                   \
  ROW(Panels, placed)                                                                        \
  ROW(GUI, placed)                 /* with the message-box requests and their lock */        \
  ROW(MsgBoxes, placed)                                                                      \
  ROW(GuiSkins, placed)                                                                      \
  ROW(GuiSkinObjects, placed)      /* the empty skin and the scroll bars' scratch skin */    \
  ROW(ListLock, placed)                                                                      \
  ROW(MenuColumn, placed)                                                                    \
  /* the game: items and content */                                                         \
  ROW(AchievementList, placed)                                                               \
  ROW(Catalogue, placed)                                                                     \
  ROW(NpcTables, placed)                                                                     \
  ROW(DspEffects, placed)          /* effect links and their lists, never destroyed */       \
  ROW(SoundItems, placed)          /* sound balls, sound blocks, DSP objects */               \
  ROW(WorldObjects, placed)        /* the world's own object classes */                      \
  ROW(AmbientEffects, placed)                                                                \
  /* the game client */                                                                      \
  ROW(SpeakerLayouts, placed)                                                                \
  ROW(GameGlobals, placed)         /* states, screens, config, audio devices, loader */      \
  ROW(NetClient, placed)                                                                     \
  ROW(PeerNetwork, placed)                                                                   \
  ROW(Avatars, placed)             /* players and peers, never destroyed */                  \
  ROW(ChatGroups, placed)                                                                    \
  ROW(DomeRecords, placed)                                                                   \
  ROW(PlayerStatistics, placed)                                                              \
  ROW(ZoneManager, placed)                                                                   \
  ROW(GameCamera, placed)                                                                    \
  ROW(AmbienceSeams, placed)                                                                 \
  ROW(LoadingImage, placed)                                                                  \
  /* the game's windows */                                                                   \
  ROW(Notice, placed)                                                                        \
  ROW(Popups, placed)                                                                        \
  ROW(ItemInfoWindow, placed)                                                                \
  ROW(AccountWindows, placed)                                                                \
  ROW(LoadingWindow, placed)                                                                 \
  ROW(ChatWindow, placed)                                                                    \
  ROW(GroupWindows, placed)                                                                  \
  ROW(QuestWindows, placed)        /* the quest editor, its dialogs and small windows */     \
  ROW(WorldScreenWindows, placed)  /* achievements, tattoos, world and in-game menus, story, map */ \
  ROW(Minimap, placed)                                                                       \
  ROW(HudWindows, placed)                                                                    \
  ROW(BuildingWindows, placed)     /* effect, sound-ball and building-tool windows, build menu, domes */ \
  ROW(Notifications, placed)

enum class GlobalRow : Int {
#define ZR_GLOBAL_ROW_ENUM(name, state) name,
  ZR_GLOBAL_ROWS(ZR_GLOBAL_ROW_ENUM)
#undef ZR_GLOBAL_ROW_ENUM
  Num
};

enum class GlobalState : Byte { placed, constant, none, later };

struct GlobalRowInfo {
  CChar8* name;
  GlobalState state;
};
extern const GlobalRowInfo GlobalRows[Int(GlobalRow::Num)];

// Priorities up to 100 are the runtime's own; the sanitizers use 99.
constexpr Int GlobalFirstPriority = 1000;
constexpr Int GlobalPriority(GlobalRow row) { return GlobalFirstPriority + Int(row); }
constexpr Int GlobalLastPriority = GlobalPriority(GlobalRow::Num) - 1;

// The place of a global (GCC and Clang): after its declarator, before its
// initialiser. Only objects of class type take a place.
#define ZR_GLOBAL(row) __attribute__((init_priority(::ZR::GlobalPriority(::ZR::GlobalRow::row))))

// A start-up step with a place, for work that fills a hook or a plain value:
//   static const GlobalStep Hooked ZR_GLOBAL(row) = (Hook.fn = Fn, true);
// The expression runs when the row is built.
struct GlobalStep {
  GlobalStep(Bool) {}
};

/******************************************************************************/
// Marks: each placed row leaves one when its objects are built and another
// when they are destroyed, so the order can be read back. A mark is defined
// after the row's objects in their file: within one file and one place,
// objects are built in the order they are defined.

struct GlobalMarkLog {
  static constexpr Int Max = 2 * Int(GlobalRow::Num);
  GlobalRow built[Max];
  Int builtCount;
  GlobalRow gone[Max];
  Int goneCount;
};
extern constinit GlobalMarkLog GlobalMarks;

class GlobalMark {
 public:
  explicit GlobalMark(GlobalRow row);
  ~GlobalMark();
  GlobalMark(const GlobalMark&) = delete;
  GlobalMark& operator=(const GlobalMark&) = delete;

 private:
  GlobalRow _row;
};

#define ZR_GLOBAL_MARK(row) \
  [[maybe_unused]] static ::ZR::GlobalMark ZR_GlobalMark_##row ZR_GLOBAL(row)(::ZR::GlobalRow::row)

/******************************************************************************/
// Whether a global is between its construction and its destruction. The flag
// is constant-initialised and kept outside the object, so it reads false
// before the object's place and after its destruction: a handle built before
// its cache, or destroyed after it, asks the flag and leaves the cache alone.

class GlobalAlive {
 public:
  constexpr GlobalAlive() = default;
  Bool operator()() const { return _alive; }
  void set(Bool alive) { _alive = alive; }

 private:
  Bool _alive = false;
};

// The flag of a global object, one per object.
template <auto& G> inline constinit GlobalAlive AliveOf{};

// Keeps a flag up from its construction to its destruction; defined right
// after its object in the same place, it lives within the object's life.
class GlobalAliveKeeper {
 public:
  explicit GlobalAliveKeeper(GlobalAlive& flag) : _flag(flag) { _flag.set(true); }
  ~GlobalAliveKeeper() { _flag.set(false); }
  GlobalAliveKeeper(const GlobalAliveKeeper&) = delete;
  GlobalAliveKeeper& operator=(const GlobalAliveKeeper&) = delete;

 private:
  GlobalAlive& _flag;
};

// A cache's place: its mark and its alive flag (the cache's handles read it).
#define ZR_GLOBAL_CACHE(row)                                                                   \
  [[maybe_unused]] static ::ZR::GlobalAliveKeeper ZR_GlobalAlive_##row ZR_GLOBAL(row)(::ZR::AliveOf<row>); \
  ZR_GLOBAL_MARK(row)

} // namespace ZR
