// Flying with the whole client in the world ("/fly" typed into the chat
// line): on the plaza, 0.8 before the board with the avatar's back to it,
// it flies round the board at its height and then up over it, Space held
// for 1.5 s, and drifts on far above the plaza. The orbit camera stays out
// of the board's body and of the avatar's, and the avatar stays drawn in
// the middle of the view; the frame at the flight's top shows its orange
// over the ground below (flight_over_the_plaza.png).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/client/avatar_player.h"
#include "game/client/game_camera.h"
#include "game/items/world/world_classes.h"
#include "game/windows/chat_window.h"
#include "tools/content/content_world.h"
#include "world_frame.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

class FlightInWorld : public GameTest::WorldFrame {
 protected:
  static avatar::player& Me() { return *avatar::localPlayer(); }
  void release() override {
    if (gui::chatWindow.isVisible()) gui::chatWindow.hide();
    WorldFrame::release();
  }
  void say(CChar8* text) {
    press(KB_ENTER);
    typeLine(text);
    press(KB_ENTER);
  }
  static Vec Chest() { return Me().pos() + Vec(0, 1.1f, 0); }
  // Where the camera stands against the boards' frames (their bodies' box,
  // widened by the near plane's reach) and the avatar's walking capsule;
  // empty while all is well. The camera's nearest approach to a board goes
  // to nearest_.
  static inline Flt nearest_ = 1e9f;
  static std::string CameraFault() {
    const Vec camera = ActiveCamera.matrix.pos;
    const std::string at =
        " (camera at " + std::to_string(camera.x) + ", " + std::to_string(camera.y) + ", " + std::to_string(camera.z) + ")";
    for (Int i = 0; i < boards.elms(); i++) {
      const Matrix m = boards.map[i].matrix();
      const Vec d = camera - m.pos;  // in the board's own axes, which its matrix scales by 1
      const Vec local(Dot(d, m.x) / m.x.length2(), Dot(d, m.y) / m.y.length2(), Dot(d, m.z) / m.z.length2());
      const Vec out(Max(std::abs(local.x) - 1.5f, 0.0f), Max(Max(-local.y, local.y - 2.7f), 0.0f),
                    Max(std::abs(local.z) - 0.1f, 0.0f));
      nearest_ = Min(nearest_, out.length());
      if (out.length() < 0.05f) return "the camera is in a board" + at;
    }
    const Controller& c = Me().controller;
    const Capsule body(c.radius, c.height_cur, c.actor.pos() + c.offset, Vec(0, 1, 0));
    if (DistPointEdge(camera, body.inner()) < body.r) return "the camera is in the avatar's body" + at;
    Vec2 screen;
    if (!PosToScreenActive(Chest(), screen)) return "the avatar is out of view" + at;
    return std::string();
  }
  // Frames with the checks above on each.
  void fly(Int n, CChar8* what) {
    for (Int f = 0; f < n; f++) {
      step();
      std::string fault = CameraFault();
      if (!fault.empty()) {
        ADD_FAILURE() << what << ", frame " << f << ": " << fault;
        return;
      }
    }
  }
};

TEST_F(FlightInWorld, FlyingUpRoundTheBoardKeepsTheAvatarInViewAndTheCameraOutOfTheBoard) {
  enter(ServerOptions().openSignup().hour(18).accounts("account={name=Ann password=pw level=1}\n"), u"Ann");
  if (HasFatalFailure()) return;
  frames(10);
  ASSERT_EQ(boards.elms(), 1);
  object::world::board& board = boards.map[0];
  // On the plaza between the greeter and the board, 0.8 before the board,
  // its back to it: the camera is pulled in front of the board.
  Vec normal = board.matrix().z;
  normal.y = 0;
  normal.normalize();
  const Vec start = board.pos() + normal * 0.8f;
  Me().pos(Vec(start.x, ContentTool::IslandGround(start.x, start.z) + 0.05f, start.z));
  face(Vec2(normal.x, normal.z));
  gameCamera.snapFrames = 1;
  frames(10);
  gui::chatWindow.show();  // as the world's interface shows it from level 2
  step();
  say("/fly");
  nearest_ = 1e9f;
  ASSERT_TRUE(Me().flyMode);
  ASSERT_TRUE(Me().controller.flying());
  const Flt ground = Me().pos().y;

  // Round the board at its height: forward and turning left for 4 s.
  key('W', true), key('Q', true);
  fly(80, "round the board");
  key('W', false), key('Q', false);
  fly(20, "stopping");
  EXPECT_LT(nearest_, 1.0f) << "the flight round the board took the camera near it";
  // Up over it, Space held 1.5 s, and on until the drift has nearly ended.
  key(KB_SPACE, true);
  fly(30, "rising");
  key(KB_SPACE, false);
  fly(300, "drifting up");
  EXPECT_GT(Me().pos().y - ground, 15) << "the flight's drift";
  EXPECT_LT(Me().controller.actor.vel().y, 0.2f);

  drawWorld();
  saveFrame("flight_over_the_plaza");
  EXPECT_GT(Dist(ActiveCamera.matrix.pos, Chest()), 1.5f) << "the orbit camera behind the avatar";
  const Vec avatar = colour(onScreen(Chest()));
  // The avatar's orange (1, 0.5, 0), not the dusk horizon's rose behind
  // it, whose red is as strong but has blue in it.
  EXPECT_TRUE(avatar.x > 120 && avatar.y > 60 && avatar.z < 40)
      << "the avatar's orange in the middle of the view: " << avatar.x << ", " << avatar.y << ", " << avatar.z;
  // Below the horizon the ground and the avatar: the frame's lower half is
  // not one colour (the sky's horizon colour alone would be).
  Image* f = frame();
  ASSERT_TRUE(f);
  const Color first = f->color(0, f->h() - 1);
  Int other = 0, all = 0;
  for (Int y = f->h() / 2; y < f->h(); y += 2)
    for (Int x = 0; x < f->w(); x += 2, all++) {
      Color c = f->color(x, y);
      if (std::abs(c.r - first.r) + std::abs(c.g - first.g) + std::abs(c.b - first.b) > 40) other++;
    }
  f->unlock();
  EXPECT_GT(other, all / 20) << "the lower half of the frame is one flat colour";
}

} // namespace
} // namespace ZR
