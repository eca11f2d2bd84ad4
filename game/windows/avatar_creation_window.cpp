/*
 * Lets the player choose a name, colour and size for a new character beside a live 3D preview.
 * make() loads the widgets and builds the pose, camera and room; the slider actions then keep
 * colorValue and scale up to date for both the preview and the final request. The viewport calls
 * drawPreview(), which renders through renderPreview() and afterwards advances pose and camera.
 * These callbacks carry no object of their own, so they work on the one global
 * avatarCreationWindow.
 */
#include "game/windows/avatar_creation_window.h"

#include "app/mouse.h"
#include "core/global_order.h"
#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/windows/account_rules.h"
#include "game/windows/popup.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "math/random.h"
#include "renderer/light.h"
#include "renderer/renderer.h"
#include "world/content_lookup.h"

using namespace ZR;

namespace gui {

avatarCreationHooks AvatarCreationHooks;
// A login-screen window like the account windows, built in their place.
avatarCreationWindowClass avatarCreationWindow ZR_GLOBAL(AccountWindows);

// Walks the hue circle from red through green and blue back to red: 0 gives red, 0.165 half red
// and half green, 0.33 green, 0.66 blue, 1 red again. The last stretch is 0.34 wide instead of
// 0.33, so its slope is 1 / 0.34.
Vec avatarCreationWindowClass::colourOf(Flt v) {
  Flt red = v > 0.66f ? (v - 0.66f) * 2.9411764f : v < 0.33f ? 1 - v * 3.030303f : 0;
  Flt green = v < 0.33f ? v * 3.030303f : v < 0.66f ? 1 - (v - 0.33f) * 3.030303f : 0;
  Flt blue = v <= 0.33f ? 0 : v < 0.66f ? (v - 0.33f) * 3.030303f : 1 - (v - 0.66f) * 2.9411764f;
  return Vec(red, green, blue);
}

// Null when the template object is not set, as after release(); callers check for it.
Mesh* avatarCreationWindowClass::avatarMesh() const {
  const Object* templ = avatarObject();
  return templ ? templ->mesh() : nullptr;
}

void avatarCreationWindowClass::make() {
  load(assetIds::avatarCreationWindow, false);
  name = objs.find<TextLine>(u"name", GO_TEXTLINE);
  colour = objs.find<Slider>(u"colour", GO_SLIDER);
  size = objs.find<Slider>(u"size", GO_SLIDER);
  create = objs.find<Button>(u"create", GO_BUTTON);
  view = objs.find<Viewport>(u"view", GO_VIEWPORT);
  if (window) window->hide();
  if (view) view->drawFunc = drawPreview;
  if (colour) colour->func([](Ptr) { avatarCreationWindow.onColour(); });
  if (size) size->func([](Ptr) { avatarCreationWindow.onSize(); });
  if (create) create->func([](Ptr) { avatarCreationWindow.onCreate(); });
  addToDesktop();

  FindAsset(avatarObject, assetIds::playerTemplate, "avatar creation");
  Mesh* mesh = avatarMesh();
  // 0.7 is a starting scale; onSize() rebuilds the pose once the size slider's action runs.
  pose.create(mesh ? mesh->skeleton() : nullptr, 0.7f, MatrixIdentity);
  FindAsset(material, assetIds::avatarCreationMaterial, "avatar creation");
  // onColour() later writes its colour into this same material.
  if (mesh && material) mesh->setMaterial(material);
  camera.yaw = 4.0f;
  camera.pitch = camera.roll = 0;
  camera.dist = 1;

  // Not quiet: the colour and size actions run after the first GUI update.
  if (colour) colour->set(Random.flt());
  if (size) size->set(Random.flt());

  room.del();
  room.create(1);
  MeshPart& box = room.parts[0];
  // The camera stands inside the box, so its faces are reversed to be seen from within.
  box.base.createBox(Box(Vec(-2, -2, -2), Vec(2, 2, 2)), MeshComponent(22)).reverse();
  MaterialPtr walls;
  FindAsset(walls, assetIds::avatarRoomMaterial, "avatar creation");
  box.setMaterial(walls);
  room.setRender();
  room.setBox();
  Display.ambientColor(0.8f);
}

void avatarCreationWindowClass::release() {
  objs.del();
  window = nullptr;
  name = nullptr;
  colour = size = nullptr;
  create = nullptr;
  view = nullptr;
  room.del();
  camera = Camera();
  material = nullptr;
  pose.del();
  avatarObject = nullptr;
  colorValue = Vec4(1, 0, 0, 0.5f);
  scale = 1;
  nameText.del();
}

void avatarCreationWindowClass::show() {
  if (window) window->show();
}

void avatarCreationWindowClass::onColour() {
  Vec c = colourOf(colour->value);
  colorValue = Vec4(c.x, c.y, c.z, 0.5f);
  if (Material* m = material()) {
    m->color = colorValue;
    m->validate();
  }
}

void avatarCreationWindowClass::onSize() {
  // A slider value of 0 gives scale 0.5, and 0.2 gives 0.7.
  scale = size->value + 0.5f;
  Mesh* mesh = avatarMesh();
  // The scale goes in when the pose is created, so a new size means building the pose again.
  pose.del();
  pose.create(mesh ? mesh->skeleton() : nullptr, scale, MatrixIdentity);
}

void avatarCreationWindowClass::onCreate() {
  nameText = name ? name->text : Str();
  if (!isValidName(nameText)) {
    popups::warning.showWarning(
        u"Your name must be between 1-32 characters and may not contain the characters: \\ / : * ? \" < > | @");
    // The window stays open, so the player can correct the name.
    return;
  }
  // With no hook set nothing is sent, but the window still closes. The colour goes out without its
  // alpha.
  if (AvatarCreationHooks.createCharacter)
    AvatarCreationHooks.createCharacter(nameText, scale, colorValue.xyz());
  hideNow();
}

// Turns the camera while button 0 is held over the preview. Yaw runs freely and pitch is clamped;
// the new angles show one draw later, since drawPreview() places the camera after rendering.
void avatarCreationWindowClass::dragCamera() {
  if (!view || GUI.msover != view || !Mouse.on(0)) return;
  camera.yaw -= Mouse.delta.x;
  camera.pitch = Mid(camera.pitch + Mouse.delta.y, PitchMin, PitchMax);
}

// The preview: the window's camera in place, the scene rendered, then the
// pose animated and the camera moved for the next frame.
void avatarCreationWindowClass::drawPreview(Viewport&) {
  avatarCreationWindowClass& w = avatarCreationWindow;
  w.camera.set();
  // The rest of the GUI draws where it drew before the scene.
  Image* bound[5];
  for (Int i = 0; i < 5; i++) bound[i] = Renderer.bound[i];
  Renderer.render(renderPreview);
  Renderer.setTargets(bound[0], bound[1], bound[2], bound[3], bound[4], false);
  w.pose.clear();
  w.pose.animate(assetIds::avatarCreationAnimation, Time.gameTime(), 1);
  w.pose.updateMatrix(MatrixIdentity);
  w.pose.updateVelocities();
  // Needs the root position the animation has just produced. The aim point rises with the size,
  // 0.4 above the root at scale 1 and 0.6 at scale 1.5.
  w.camera.setSpherical(w.pose.root.pos + Vec(0, 0.4f * w.scale, 0), w.camera.yaw, w.camera.pitch, w.camera.roll,
                        w.camera.dist);
  w.camera.updateVelocities();
}

void avatarCreationWindowClass::renderPreview() {
  avatarCreationWindowClass& w = avatarCreationWindow;
  Mesh* mesh = w.avatarMesh();
  switch (Renderer.mode) {
    case RM_SHADOW:
      if (mesh) mesh->drawShadow(w.pose);
      break;
    case RM_PREPARE: {
      Flt t = Time.gameTime();
      // The light circles at radius 2, one turn per 4π (about 12.6) units of game time.
      LightPoint light{10, 0, 0.5f, Vec(2 * Cos(t / 2), 2 * Sin(t / 2), -1.5f), Vec(1, 1, 1)};
      light.add(1);
      Matrix at = MatrixIdentity;
      // Lifts the box, which spans -2 to 2, to y 0 to 4, so its floor lies at height 0.
      at.pos = Vec(0, 2, 0);
      w.room.draw(at, Vec(0, 0, 0), Vec(0, 0, 0));
      if (mesh) mesh->draw(w.pose);
      break;
    }
    default: break;
  }
}

} // namespace gui
