// The avatar creation window: the colour and size sliders, create with a
// valid and a refused name, dragging the preview, and the preview showing
// the avatar tinted with the chosen colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "build_paths.h"
#include "game/windows/avatar_creation_window.h"
#include "game/windows/popup.h"
#include "game_harness.h"
#include "scene_renderer.h"
#include "graphics/display.h"
#include "mesh/material.h"
#include "mesh/mesh.h"
#include "renderer/renderer.h"

namespace ZR {
namespace {

using gui::avatarCreationWindow;

std::vector<std::string> Created;

std::string Text(const Color& c) {
  return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

class AvatarCreation : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    Created.clear();
    gui::AvatarCreationHooks.createCharacter = [](const Str& name, Flt scale, const Vec& c) {
      char text[96];
      std::snprintf(text, sizeof(text), " %.2f %.2f %.2f %.2f", scale, c.x, c.y, c.z);
      Created.push_back(std::string(Str8(name)()) + text);
    };
    gui::popups::warning.create();
    beforeMake();
    if (HasFatalFailure()) return;
    avatarCreationWindow.make();
    ASSERT_TRUE(avatarCreationWindow.window);
    ASSERT_TRUE(avatarCreationWindow.view);
    frame();  // the random colour and size applied
  }
  // The renderer's pass shaders the build wrote, beside the test's "Main":
  // the preview renders a lit scene.
  void installData() override {
    GameTest::Harness::installData();
    namespace fs = std::filesystem;
    fs::create_directories("Shader/4");
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(BuildPath()) / "Shader/4"))
      if (e.path().filename() != "Main") fs::create_symlink(e.path(), fs::path("Shader/4") / e.path().filename());
  }
  void release() override {
    avatarCreationWindow.release();
    gui::AvatarCreationHooks = gui::avatarCreationHooks();
  }
  // What a fixture needs in place before the window is made (its meshes
  // and materials choose their techniques as they load).
  virtual void beforeMake() {}
  // The avatar creation state's update, after the GUI's.
  void afterGuiUpdate() override { avatarCreationWindow.dragCamera(); }
  void frames(Int n = 10) {
    for (Int i = 0; i < n; i++) frame();
  }
};

TEST_F(AvatarCreation, ColourSliderRunsRedGreenBlueRed) {
  struct Case {
    Flt v;
    Vec colour;
  } cases[] = {{0, {1, 0, 0}}, {0.33f, {0, 1, 0}}, {0.66f, {0, 0, 1}}, {1, {1, 0, 0}}, {0.5f, {0, 0.485f, 0.515f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    avatarCreationWindow.colour->set(c.v);
    frame();
    const Vec4& got = avatarCreationWindow.colorValue;
    EXPECT_NEAR(got.x, c.colour.x, 0.02f);
    EXPECT_NEAR(got.y, c.colour.y, 0.02f);
    EXPECT_NEAR(got.z, c.colour.z, 0.02f);
    EXPECT_EQ(got.w, 0.5f);
    ASSERT_TRUE(avatarCreationWindow.material());
    EXPECT_EQ(avatarCreationWindow.material()->color.x, got.x);  // the avatar is drawn with it
  }
}

TEST_F(AvatarCreation, SizeSliderRunsFromHalfToOneAndAHalf) {
  for (Flt v : {0.0f, 1.0f, 0.5f}) {
    avatarCreationWindow.size->set(v);
    frame();
    EXPECT_FLOAT_EQ(avatarCreationWindow.scale, v + 0.5f);
  }
}

TEST_F(AvatarCreation, CreateSendsOnlyAValidName) {
  avatarCreationWindow.show();
  avatarCreationWindow.colour->set(0);
  avatarCreationWindow.size->set(1);
  frames(2);
  struct Case {
    const char16_t* name;
    std::vector<std::string> sent;
    Bool open;
  } cases[] = {
      {u"", {}, true},
      {u"two words", {}, true},
      {u"me@home", {}, true},
      {u"Avatar_1", {"Avatar_1 1.50 1.00 0.00 0.00"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Str8(Str(c.name))()));
    Created.clear();
    avatarCreationWindow.name->set(c.name, true);
    clickOn(*avatarCreationWindow.create);
    frames(3);
    EXPECT_EQ(Created, c.sent);
    EXPECT_EQ(avatarCreationWindow.window->visible(), c.open);
    EXPECT_EQ(gui::popups::warning.window->visible(), c.open);
    if (gui::popups::warning.window->visible()) {
      clickOn(*gui::popups::warning.right);
      frames(20);
    }
  }
}

TEST_F(AvatarCreation, DraggingThePreviewKeepsThePitchInItsRange) {
  avatarCreationWindow.show();
  frames(2);
  IntVec2 p = pixel(avatarCreationWindow.view->screenRect().center());
  Flt yaw = avatarCreationWindow.camera.yaw;
  move(p.x, p.y), frame();
  button(true, p.x, p.y), frame();
  // Relative motion as the mouse reports it, far past each limit.
  std::vector<Flt> pitches;
  for (Int dir : {-1, 1, -1}) {
    for (Int i = 0; i < 40; i++) test::PushMotion(p.x, p.y, 40, 60 * dir), frame();
    pitches.push_back(avatarCreationWindow.camera.pitch);
  }
  button(false, p.x, p.y), frame();
  std::sort(pitches.begin(), pitches.end());
  EXPECT_FLOAT_EQ(pitches.front(), avatarCreationWindow.PitchMin);
  EXPECT_FLOAT_EQ(pitches.back(), avatarCreationWindow.PitchMax);
  EXPECT_NE(avatarCreationWindow.camera.yaw, yaw);
  // Outside the preview a drag leaves the camera alone.
  Flt pitch = avatarCreationWindow.camera.pitch;
  IntVec2 q = pixel(avatarCreationWindow.create->screenRect().center());
  move(q.x, q.y), frame();
  button(true, q.x, q.y), frame();
  for (Int i = 0; i < 10; i++) test::PushMotion(q.x, q.y, 0, -60), frame();
  button(false, q.x, q.y), frame();
  EXPECT_EQ(avatarCreationWindow.camera.pitch, pitch);
}

// The preview draws each frame the window shows: the camera orbits a point
// above the avatar that rises with its size.
TEST_F(AvatarCreation, PreviewCameraFollowsTheSize) {
  avatarCreationWindow.show();
  Flt at[2];
  for (Int i = 0; i < 2; i++) {
    avatarCreationWindow.size->set(Flt(i));
    frames(3);
    const Camera& c = avatarCreationWindow.camera;
    at[i] = c.at.y;
    EXPECT_NEAR(Dist(c.at, c.matrix.pos), c.dist, 1e-3f);  // orbiting at its distance
  }
  EXPECT_NEAR(at[1] - at[0], 0.4f, 1e-3f);  // 0.4 x (1.5 - 0.5)
  shot("AvatarCreationCamera");
}

} // namespace
} // namespace ZR

namespace ZR {
namespace {

// The window with the scene drawn, as the program's display draws it.
class AvatarPreview : public AvatarCreation {
 protected:
  void beforeMake() override { ASSERT_TRUE(scene_.start(target)); }
  void drawUnderGui() override { scene_.frameStarts(target); }
  void release() override {
    AvatarCreation::release();
    scene_.stop();
  }
  GameTest::SceneRenderer scene_;
};

// One frame read back with the window open. Inside the preview the room
// is lit round the avatar, whose body at the preview's middle (the camera
// looks at it) shows the chosen colour: red at 0, blue at 0.66; the colour
// changes the whole figure, not the walls. Outside the preview the window
// is drawn as it is without one.
TEST_F(AvatarPreview, ShowsTheAvatarInTheChosenColour) {
  avatarCreationWindow.show();
  avatarCreationWindow.size->set(0.5f);
  const Rect r = avatarCreationWindow.view->screenRect();
  const IntVec2 lo = pixel(Vec2(r.min.x, r.max.y)), hi = pixel(Vec2(r.max.x, r.min.y)), mid = pixel(r.center());
  ASSERT_TRUE(lo.x > 2 && lo.y > 2 && hi.x < W - 2 && hi.y < H - 2 && hi.x - lo.x > 40 && hi.y - lo.y > 40);
  // The pixels in the preview (2 in from its edges) and outside it (2 out).
  auto inside = [&](Int x, Int y) { return x >= lo.x + 2 && x < hi.x - 2 && y >= lo.y + 2 && y < hi.y - 2; };
  auto outside = [&](Int x, Int y) { return x < lo.x - 2 || x >= hi.x + 2 || y < lo.y - 2 || y >= hi.y + 2; };
  struct Shown {
    Memc<Color> in, out;
    Color body;
  };
  auto show = [&](Flt colour) {
    avatarCreationWindow.colour->set(colour);
    frames(3);
    Memc<Color> all = pixels();
    Shown s;
    for (Int y = 0; y < H; y++)
      for (Int x = 0; x < W; x++) {
        if (inside(x, y)) s.in.New() = all[y * W + x];
        if (outside(x, y)) s.out.New() = all[y * W + x];
      }
    s.body = all[mid.y * W + mid.x];
    return s;
  };
  void (*preview)(Viewport&) = avatarCreationWindow.view->drawFunc;
  ASSERT_TRUE(preview);
  avatarCreationWindow.view->drawFunc = nullptr;
  Shown bare = show(0);
  avatarCreationWindow.view->drawFunc = preview;
  Shown blue = show(0.66f), red = show(0);
  shot("AvatarCreation");

  EXPECT_EQ(differing(bare.out, red.out, 2), 0);
  EXPECT_GT(differing(bare.in, red.in), red.in.elms() * 9 / 10);
  Int lit = 0;
  for (const Color& c : red.in) lit += c.r + c.g + c.b > 150;
  EXPECT_GT(lit, red.in.elms() * 3 / 4);
  EXPECT_GT(red.body.r, 150) << Text(red.body);
  EXPECT_LT(red.body.g + red.body.b, 60) << Text(red.body);
  EXPECT_GT(blue.body.b, 150) << Text(blue.body);
  EXPECT_LT(blue.body.r + blue.body.g, 60) << Text(blue.body);
  // The pixels the colour changes: the figure's, its limbs slim, which at
  // this size covers about a seventeenth of the preview; nearly all of them
  // (all but the edges blended with the walls) a bright red in the red frame
  // and a bright blue in the blue one, the whole body in the chosen colour.
  Int tinted = differing(red.in, blue.in, 40), chosen = 0;
  for (Int i = 0; i < red.in.elms(); i++) {
    const Color &a = red.in[i], &b = blue.in[i];
    chosen += a.r > 120 && a.g + a.b < 80 && b.b > 120 && b.r + b.g < 80;
  }
  EXPECT_GT(tinted, red.in.elms() / 25);
  EXPECT_LT(tinted, red.in.elms() * 3 / 4);
  EXPECT_GT(chosen, tinted * 4 / 5);
}

// The whole avatar in the preview, at the smallest and the largest size:
// its body's colour clear of the preview's top and bottom rows, and taller
// with the size.
TEST_F(AvatarPreview, ShowsTheWholeAvatarAtEverySize) {
  avatarCreationWindow.show();
  avatarCreationWindow.colour->set(0);  // red
  const Rect r = avatarCreationWindow.view->screenRect();
  const IntVec2 lo = pixel(Vec2(r.min.x, r.max.y)), hi = pixel(Vec2(r.max.x, r.min.y));
  Int tall[2] = {};
  for (Int i = 0; i < 2; i++) {
    avatarCreationWindow.size->set(Flt(i));
    frames(3);
    Memc<Color> all = pixels();
    Int top = H, bottom = -1;
    for (Int y = lo.y + 1; y < hi.y - 1; y++)
      for (Int x = lo.x + 1; x < hi.x - 1; x++) {
        const Color& c = all[y * W + x];
        if (c.r > 120 && c.g + c.b < 80) top = Min(top, y), bottom = Max(bottom, y);
      }
    shot(i ? "AvatarCreationLargest" : "AvatarCreationSmallest");
    ASSERT_GE(bottom, top) << "size " << i << ": the body is drawn";
    EXPECT_GT(top, lo.y + 3) << "size " << i << ": the head inside the preview";
    EXPECT_LT(bottom, hi.y - 3) << "size " << i << ": the feet inside the preview";
    tall[i] = bottom - top;
  }
  EXPECT_GT(tall[1], tall[0] * 2) << "three times the size";
}

} // namespace
} // namespace ZR
