// Sections: adding | Light | limiting and fading | deferred lights | forward
// lights | volumetric glow

#include "renderer/light.h"
#include "core/global_order.h"

#include <cstring>

#include "core/time.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "renderer/camera.h"
#include "renderer/draw_queue.h"
#include "renderer/object_draw.h"
#include "renderer/renderer.h"
#include "renderer/shadow_map.h"

namespace ZR {

// Gathers the frame's lights, trims and fades them, then draws them. The add methods drop a light
// that is too weak or off screen and append a record of the rest to FrameLights; LimitLights
// shortens and dims that list in place. From there DrawLights applies each record to the light
// target, or RenderForwardLights redraws the solid lists for one light. Both paths copy the light
// into CurrentLight before its shadows are made, because the glow functions take no light and read
// that copy.
Memc<Light> FrameLights ZR_GLOBAL(FrameLights);
Light CurrentLight ZR_GLOBAL(FrameLights);
VolumetricLightsShaders VolumetricLights ZR_GLOBAL(FrameLights);

namespace {

// The largest component, not a luminance: a pure blue light of 1 counts as much as a white one of
// 1.
Flt Brightest(const Vec& c) { return Max(c.x, c.y, c.z); }
constexpr Flt Invisible = 0.0002f;  // strength x brightest component at or below it adds nothing

// The shadow test: shadows on, not the simple type, a perspective view.
Bool ShadowsPossible() {
  return Display.shadowMode() != 0 && Renderer.type != RT_SIMPLE && !FovOrthographic(Display.viewMain.fovMode);
}

Light& NewLight(Int kind, const Rect& rect, Bool shadow, Flt opacity, CPtr owner) {
  Light& l = FrameLights.New();
  // The zero fill leaves light_map null for the kinds that never set it, and apply and LightTech
  // both test that pointer.
  std::memset(static_cast<void*>(&l), 0, sizeof(l));
  l.kind = kind;
  l.rect = rect;
  l.shadow = shadow;
  // Zero here also silences the glow of point, square and cone lights without shadow, because
  // setShaderParams multiplies their volumetric amount by this value.
  l.shadow_opacity = shadow ? opacity : 0;
  l.owner = owner;
  return l;
}

// Point, square and cone lights: shadows above an opacity of 0.01.
Bool Shadowed(Flt opacity) { return opacity > 0.01f && ShadowsPossible(); }

} // namespace

/******************************************************************************/
// Adding

void LightDir::add(Bool shadow, CPtr owner) {
  // QueueInsideLight runs the render callback in the preparing mode again; without the extraLight
  // test the objects would append their lights a second time during drawing.
  if (Renderer.extraLight || Brightest(color) <= Invisible) return;
  shadow = shadow && ShadowsPossible();
  NewLight(LIGHT_DIR, Display.viewRect(), shadow, 1, owner).dir = *this;
}

void LightPoint::add(Flt shadow_opacity, CPtr owner) {
  Rect rect;
  if (Renderer.extraLight || power * Brightest(color) <= Invisible) return;
  // The sphere's radius grows with the root of the power: power 2 gives about 7.98 units.
  if (!ToScreenRect(Ball(LightPointRange(power), pos), rect)) return;
  // The test sees the raw opacity, the record the clamped one: 1.5 casts shadows and is stored as
  // 1, while 0.005 casts none and is stored as 0.
  Bool shadow = Shadowed(shadow_opacity);
  NewLight(LIGHT_POINT, rect, shadow, Sat(shadow_opacity), owner).point = *this;
}

void LightSqr::add(Flt shadow_opacity, CPtr owner) {
  Rect rect;
  if (Renderer.extraLight || range * Brightest(color) <= Invisible) return;
  if (!ToScreenRect(Ball(range, pos), rect)) return;
  Bool shadow = Shadowed(shadow_opacity);
  NewLight(LIGHT_SQR, rect, shadow, Sat(shadow_opacity), owner).sqr = *this;
}

// With a half-size of 1 per unit of height, a range of 10 ends in a base reaching 10 units to each
// side of the axis.
LightCone::LightCone(Flt range, const Vec& pos, const Vec& dir, const Vec& color, Flt vol, Flt vol_max)
    : falloff(0.5f), vol(vol), vol_max(vol_max), color(color), pyramid(OrientPos(pos, dir), 1, range) {}

void LightCone::add(Flt shadow_opacity, CPtr owner, const Image* light_map, Flt light_map_scale,
                    const Color& light_map_col_add, Flt light_map_specular) {
  Rect rect;
  if (Renderer.extraLight || pyramid.h * Brightest(color) <= Invisible) return;
  if (!ToScreenRect(pyramid, rect)) return;
  Bool shadow = Shadowed(shadow_opacity);
  Light& l = NewLight(LIGHT_CONE, rect, shadow, Sat(shadow_opacity), owner);
  l.cone = *this;
  // Only the pointer is kept, so the image has to stay alive until the frame's lights have been
  // applied.
  l.light_map = light_map;
  l.light_map_scale = light_map_scale;
  l.light_map_col_add = light_map_col_add;
  l.light_map_specular = light_map_specular;
}

/******************************************************************************/
// Light

Bool Light::screenRect(Rect& r) const {
  // Computed from the present strength, so after LimitLights has faded a light this can be smaller
  // than the rect stored when it was added.
  switch (kind) {
    case LIGHT_DIR: r = Display.viewRect(); return true;
    case LIGHT_POINT: return ToScreenRect(Ball(LightPointRange(point.power), point.pos), r);
    case LIGHT_SQR: return ToScreenRect(Ball(sqr.range, sqr.pos), r);
    case LIGHT_CONE: return ToScreenRect(cone.pyramid, r);
    default: return false;
  }
}

Vec Light::pos() const {
  switch (kind) {
    case LIGHT_POINT: return point.pos;
    case LIGHT_SQR: return sqr.pos;
    case LIGHT_CONE: return cone.pyramid.orn.pos;
    default: return VecZero;
  }
}

Flt Light::volumetric() const {
  switch (kind) {
    case LIGHT_DIR: return dir.vol;
    case LIGHT_POINT: return point.vol;
    case LIGHT_SQR: return sqr.vol;
    case LIGHT_CONE: return cone.vol;
    default: return 0;
  }
}

Flt Light::brightness() const {
  switch (kind) {
    case LIGHT_DIR: return Brightest(dir.color);
    case LIGHT_POINT: return Brightest(point.color);
    case LIGHT_SQR: return Brightest(sqr.color);
    case LIGHT_CONE: return Brightest(cone.color);
    default: return 0;
  }
}

// Fading a point light by power shrinks its radius by the root of the factor: power 4 scaled by
// 0.25 becomes 1, and the radius goes from about 11.3 to 5.65. Square and cone lights shrink in
// direct proportion.
void Light::scale(Flt f) {
  switch (kind) {
    case LIGHT_DIR: dir.color *= f; break;
    case LIGHT_POINT: point.power *= f; break;
    case LIGHT_SQR: sqr.range *= f; break;
    case LIGHT_CONE: cone.pyramid.h *= f; break;
    default: break;
  }
}

namespace {
// A point or square light's record with its position in the camera's space
// and its glow times the shadow's opacity.
template <typename L> void UploadPositional(ShaderParam* param, L light, Flt opacity, const Matrix& camera) {
  if (!param) return;
  // The light came in by value, so neither the move into camera space nor the dimmed glow reaches
  // the frame's record, which is uploaded again for each eye.
  light.pos.div(camera, true);
  light.vol *= opacity;
  param->set(&light);
}
} // namespace

// Positions and directions into the camera's space; the glow of the lights
// that cast shadows goes with their shadow's opacity.
void Light::setShaderParams(const Matrix& camera) const {
  const MainShaderClass::Params& p = MainShader.params;
  auto local_pos = [&](Vec v) { return v.div(camera, true); };
  // Directions use the camera's orientation alone; its position must not shift them.
  auto local_dir = [&](Vec v) { return v.div(camera.orn(), true); };
  switch (kind) {
    case LIGHT_DIR: {
      if (!p.Light_dir) return;
      LightDir d = dir;
      // The record holds the way the light travels, the shader gets the way towards the light: (0,
      // -1, 0) is negated to (0, 1, 0) before the turn into camera space.
      d.dir = local_dir(-dir.dir);
      d.dir.normalize();
      p.Light_dir->set(&d);
    } break;
    case LIGHT_POINT: UploadPositional(p.Light_point, point, shadow_opacity, camera); break;
    case LIGHT_SQR: UploadPositional(p.Light_sqr, sqr, shadow_opacity, camera); break;
    case LIGHT_CONE: {
      if (!p.Light_cone) return;
      // 7 x Vec: apex, axis, colour, (half-size per unit, range, glow),
      // (-1 / falloff, 1 / falloff, glow limit), up, right.
      const Pyramid& py = cone.pyramid;
      // The lower bound keeps the divisions below finite: falloff 0.5 uploads -2 and 2, falloff 0
      // uploads about -2000000 and 2000000.
      Flt falloff = Mid(cone.falloff, 0.0000005f, 1.0f);
      Vec block[7] = {local_pos(py.orn.pos),
                      local_dir(py.orn.dir),
                      cone.color,
                      Vec(py.scale, py.h, cone.vol * shadow_opacity),
                      Vec(-1 / falloff, 1 / falloff, cone.vol_max),
                      local_dir(py.orn.perp),
                      local_dir(Cross(py.orn.perp, py.orn.dir))};
      // Checks only the size, seven Vec of 12 bytes; two entries swapped by mistake would still
      // compile.
      static_assert(sizeof(block) == 84, "the cone's block");
      p.Light_cone->set(block);
    } break;
    default: break;
  }
}

/******************************************************************************/
// Limiting and fading
// Two banks of (fade, owner): the bank of this frame is read, the other one
// written, and they swap every frame, so a light missing for one frame is
// not found again.

namespace {

constexpr Int FadeMax = 255;

// Lower values are kept first. The index is the light's place in FrameLights before the cut.
struct LightPriority {
  Flt priority;
  Int index;
};

// The owner serves only as an address to compare and is not dereferenced here, so a record may
// outlast the object it names.
struct FadeRecord {
  Flt fade;
  CPtr owner;
};

struct LimitState {
  Memc<LightPriority> priorities;
  Memc<Light> selection;
  FadeRecord banks[2][FadeMax];
  Int counts[2] = {};
  Byte bank = 0;
} Limit ZR_GLOBAL(FrameLights);
ZR_GLOBAL_MARK(FrameLights);

Int ComparePriority(const LightPriority& a, const LightPriority& b) {
  if (a.priority != b.priority) return a.priority < b.priority ? -1 : 1;
  // Equal priorities fall back to list order, so the choice of lights does not depend on how the
  // sort treats ties.
  return a.index < b.index ? -1 : a.index > b.index;
}

} // namespace

void LimitLights() {
  Int limit = Display.maxLights();
  // Returning here skips the bank swap too, so the fade history stays as the last complete run
  // left it.
  if (!FrameLights.elms() || !limit) return;
  if (FrameLights.elms() > limit) {
    Limit.priorities.clear();
    for (Int i = 0; i < FrameLights.elms(); i++) {
      const Light& l = FrameLights[i];
      // Directional lights land below 1 and the others at 1 or more, so every directional light
      // comes first: a sun of brightness 3 gets -2, a dim one of 0.2 gets 0.8, and a lamp 5 units
      // from the look-at point gets 26.
      Flt priority = l.kind == LIGHT_DIR ? 1 - l.brightness() : 1 + Dist2(ActiveCamera.at, l.pos());
      Limit.priorities.New() = LightPriority{priority, i};
    }
    Limit.priorities.sort(ComparePriority);
    Limit.selection.setNum(limit);
    // The chosen records go through a second list because writing straight into FrameLights could
    // overwrite one that is still to be copied.
    for (Int i = 0; i < limit; i++) Limit.selection[i] = FrameLights[Limit.priorities[i].index];
    FrameLights.setNum(limit);
    for (Int i = 0; i < limit; i++) FrameLights[i] = Limit.selection[i];
  }

  Int cur = Limit.bank, next = cur ^ 1;
  // At 60 frames a second the step is 0.05: a new light shows at 0.05, then 0.10, and reaches full
  // strength in its 20th frame.
  Flt step = 3 * Time.d();
  Limit.counts[next] = 0;
  for (Int i = FrameLights.elms() - 1; i >= 0; i--) {
    Light& l = FrameLights[i];
    // Without an owner there is nothing to recognise the light by, so it shows at full strength
    // from its first frame.
    if (!l.owner) continue;
    Flt fade = step;
    // Lights sharing an owner all pick up the same record, the last one written for it, and so
    // fade in step.
    for (Int j = Limit.counts[cur] - 1; j >= 0; j--)
      if (Limit.banks[cur][j].owner == l.owner) {
        fade += Limit.banks[cur][j].fade;
        break;
      }
    fade = Sat(fade);
    // Once the bank is full, further lights are still faded this frame but leave no record for the
    // next.
    if (Limit.counts[next] < FadeMax) Limit.banks[next][Limit.counts[next]++] = FadeRecord{fade, l.owner};
    // The fade multiplies a record added afresh this frame, so factors of successive frames do not
    // compound.
    l.scale(fade);
  }
  // The swap comes last, because the loop above still reads the old bank.
  Limit.bank = Byte(next);
}

void BrightestDirFirst() {
  if (FrameLights.elms() < 2) return;
  Int best = -1;
  Flt best_value = 0;
  for (Int i = 0; i < FrameLights.elms(); i++) {
    const Light& l = FrameLights[i];
    if (l.kind != LIGHT_DIR) continue;
    Flt v = l.brightness();
    if (best < 0 || v >= best_value) best = i, best_value = v;
  }
  // Above 0 rules out both no directional light (-1) and one already in front (0). The former
  // first entry takes the vacated place; the rest keep theirs.
  if (best > 0) Swap(FrameLights[0], FrameLights[best]);
}

void FrameLightsDel() {
  FrameLights.del();
  Limit.priorities.del();
  Limit.selection.del();
  // With both counts at zero, either bank reads as empty, so the bank index needs no reset.
  Limit.counts[0] = Limit.counts[1] = 0;
}

void LightsFrameBegin() {
  // Dropping the flags makes the first glow of the new frame clear the volumetric target.
  Renderer.lightsFrame = 0;
  ShadowCascadesKeep(true);
}
// The fade history is left alone, since the next frame needs it to recognise its lights.
void LightsClear() { FrameLights.clear(); }

/******************************************************************************/
// Deferred lights

namespace {

// The light's shadow views (and, with apply, its resolve and glow).
Int RenderShadows(const Light& l, Bool apply, Int& cascades) {
  // Set before any return, so callers can pass the count on even when no shadow was made.
  cascades = 0;
  if (!l.shadow) return 0;
  switch (l.kind) {
    case LIGHT_DIR: return RenderDirShadow(l.dir.dir, apply, &cascades);
    case LIGHT_POINT: return RenderPointShadow(LightPointRange(l.point.power), l.point.pos, apply);
    case LIGHT_SQR: return RenderPointShadow(l.sqr.range, l.sqr.pos, apply);
    case LIGHT_CONE: return RenderConeShadow(l.cone, apply);
    default: return 0;
  }
}

// The deferred technique of the light: [shadow][quality], the cone's with
// its light map.
ShaderTech* LightTech(const Light& l, Bool shadow) {
  const MainShaderClass::Lights& t = MainShader.lights;
  Int s = shadow, q = Display.lightQuality;
  switch (l.kind) {
    case LIGHT_DIR: return t.LightDir[s][q][0];
    case LIGHT_POINT: return t.LightPnt[s][q][0];
    case LIGHT_SQR: return t.LightSqr[s][q][0];
    case LIGHT_CONE: return t.LightCone[s][q][l.light_map != nullptr][0];
    default: return nullptr;
  }
}

void SetOpacity(const Light& l) {
  // The two shares sum to 1: opacity 0.75 uploads (0.75, 0.25), a light without shadow (0, 1).
  if (ShaderParam* p = MainShader.params.ShdOpacity) p->set(Vec2(l.shadow_opacity, 1 - l.shadow_opacity));
}

void DrawGlow(const Light& l, Int cascades, Bool clouds) {
  // Only the kind is taken from l; the functions called read CurrentLight, so l has to be the
  // current light.
  switch (l.kind) {
    case LIGHT_DIR: DrawVolumetricDir(cascades, clouds); break;
    case LIGHT_POINT: DrawVolumetricPoint(); break;
    case LIGHT_SQR: DrawVolumetricSqr(); break;
    case LIGHT_CONE: DrawVolumetricCone(); break;
    default: break;
  }
}

} // namespace

void Light::apply() {
  if (kind < LIGHT_DIR || kind > LIGHT_CONE) return;
  RendererClass& r = Renderer;
  MainShaderClass& m = MainShader;
  SetOpacity(*this);
  // Must precede RenderShadows, which reads the current light and with apply also draws its glow.
  CurrentLight = *this;
  Int cascades;
  Int made = RenderShadows(*this, true, cascades);
  Bool shadowed = made & SHADOW_MADE;

  Display.depthLock(false);
  Display.alpha(AlphaMode::Add);
  if (m.images.Nrm) m.images.Nrm->set(r.rtNormal);
  if (kind == LIGHT_CONE && light_map) {
    const MainShaderClass::Params& p = m.params;
    if (p.LightMapScale) p.LightMapScale->set(light_map_scale);
    if (p.LightMapColAdd) p.LightMapColAdd->set(light_map_col_add);
    if (p.LightMapSpecular) p.LightMapSpecular->set(light_map_specular);
    if (m.images.Col1) m.images.Col1->set(light_map);
  }
  r.setTargets(r.rtLight, nullptr, nullptr, nullptr, r.rtDepth, true);
  // Chosen by whether a shadow was really made, not by the light's wish for one, so a light whose
  // shadow failed is still drawn, unshadowed.
  ShaderTech* tech = LightTech(*this, shadowed);
  Image* shadow_target = shadowed ? r.rtShadow[0]() : nullptr;
  r.eyes([&](Bool) {
    if (!ShadowEyeRect()) return;
    // Repeated inside the loop because positions are relative to the camera, which differs between
    // the eyes.
    setShaderParams(CameraMatrix);
    if (tech) tech->draw(shadow_target, &ShadowEyes[r.eye].rect);
  });
  Display.depthUnlock();

  if (r.stages.waterLight && r.rtWater[3] && !r.mirror) r.stages.waterLight(made, cascades);
  // Let go only after the light's draw and the water stage, as the draw above reads it.
  r.rtShadow[0].clear();
}

void DrawLights() {
  // Going backwards applies entry 0 last, so CurrentLight ends as the first light of the list.
  for (Int i = FrameLights.elms() - 1; i >= 0; i--) FrameLights[i].apply();
  SetCameraMatrix(EyeMatrix[0], false);
  Frustum = FrustumMain;
}

/******************************************************************************/
// Forward lights

Int ForwardLightEntry(const Light& l, Bool shadow_map, Int cascades) {
  switch (l.kind) {
    case LIGHT_DIR:
      // Cascade counts are clamped to 1..6 and select consecutive entries: 4 gives
      // FORWARD_DIR_SHADOW + 3, and 0 gives the entry for one map.
      return shadow_map ? FORWARD_DIR_SHADOW + Min(Max(cascades, 1), 6) - 1 : Int(FORWARD_DIR);
    case LIGHT_POINT: return shadow_map ? FORWARD_POINT_SHADOW : FORWARD_POINT;
    case LIGHT_SQR: return shadow_map ? FORWARD_SQR_SHADOW : FORWARD_SQR;
    case LIGHT_CONE: return shadow_map ? FORWARD_CONE_SHADOW : FORWARD_CONE;
    default: return FORWARD_UNLIT;
  }
}

namespace {

// A further light queues again what lies inside its volume: the preparing
// mode with the frustum limited to it and the world's areas found for it
// (in the world's second list, so that the main view's is kept).
void QueueInsideLight(const Light& l) {
  RendererClass& r = Renderer;
  switch (l.kind) {
    case LIGHT_POINT:
    case LIGHT_SQR: {
      Flt radius = l.kind == LIGHT_POINT ? LightPointRange(l.point.power) : l.sqr.range;
      // The box encloses the light's sphere, so objects near its corners may be queued though the
      // light does not reach them.
      Frustum.set(Box(l.pos() - Vec(radius), l.pos() + Vec(radius)));
    } break;
    case LIGHT_CONE: Frustum.set(l.cone.pyramid); break;
    default: break;
  }
  WorldDrawHooks& w = WorldDrawHook;
  // The order matters: the second list is swapped in, filled for the frustum just set, used by the
  // callback, and then swapped out so the main view's areas return.
  if (w.swapAreaLists) w.swapAreaLists();
  if (w.updateVisibleAreas) w.updateVisibleAreas();
  r.setMode(RM_PREPARE);
  if (r.renderCallback) r.renderCallback();
  if (w.swapAreaLists) w.swapAreaLists();
}

} // namespace

void RenderForwardLights(const Light& light, Image* rt, AlphaMode alpha) {
  RendererClass& r = Renderer;
  if (light.kind < LIGHT_DIR || light.kind > LIGHT_CONE) return;
  SetOpacity(light);
  CurrentLight = light;
  Int cascades;
  // With apply false only the maps are made; the glow waits until the end, when the linear depth
  // it needs exists.
  Bool made = RenderShadows(light, false, cascades) & SHADOW_MADE;
  r.lightTech = ForwardLightEntry(light, made, cascades);

  r.setTargets(rt, nullptr, nullptr, nullptr, r.rtDepth, true);
  AlphaMode alpha_was = Display.alpha(alpha);
  Display.clipPlane(r.mirror);
  // The base light draws what the frame has already queued; only further lights gather objects
  // anew.
  if (r.extraLight) QueueInsideLight(light);

  r.setMode(RM_SOLID);
  r.eyes([&](Bool last) {
    if (made) SetShadowMatrices();
    light.setShaderParams(CameraMatrix);
    DrawSolidList(last);
    if (r.renderCallback) r.renderCallback();
  });
  Display.clipPlane(false);
  // The base light's pass has drawn the depth: the linear depth follows it.
  if (!r.extraLight) r.buildLinearDepth();
  Display.alpha(alpha_was);
  if (made) {
    // Run for its effect on ShadowEyes: GlowDraw reads each eye's visibility and rectangle from
    // there.
    r.eyes([&](Bool) { ShadowEyeRect(); });
    DrawGlow(light, cascades, false);
  }
}

/******************************************************************************/
// Volumetric glow

namespace {

constexpr Byte VolumetricUsed = 1;  // the lights' per-frame byte: the volumetric target holds glow

Bool GlowWanted(Flt amount) {
  // The cheap tests come first, so the shader group is not loaded while no glow is wanted.
  if (!Display.volumetricLights || !Renderer.rtLinearDepth || amount <= Invisible) return false;
  VolumetricLights.load();
  return VolumetricLights.shader != nullptr;
}

// The volumetric target: a quarter of the smaller of the colour and output
// sizes, bound alone for adding, cleared on its first use in a frame.
void GlowBegin() {
  RendererClass& r = Renderer;
  if (!r.rtVolumetric) {
    const Image* col = r.rtColor ? static_cast<const Image*>(r.rtColor) : r.rtOutput;
    const Image* out = r.rtOutput ? static_cast<const Image*>(r.rtOutput) : col;
    // A 1920 x 1080 frame gives 480 x 270. A side under 4 pixels shifts to 0, which the Max below
    // raises to 1.
    Int w = Min(col ? col->w() : 1, out ? out->w() : 1) >> 2, h = Min(col ? col->h() : 1, out ? out->h() : 1) >> 2;
    r.rtVolumetric.get(RenderTargetDesc(Max(w, 1), Max(h, 1), RenderTargetKind::RGB));
  }
  r.setTargets(r.rtVolumetric, nullptr, nullptr, nullptr, nullptr, true);
  Display.alpha(AlphaMode::Add);
  Display.depthUnlock();
  // The flag is set by GlowDraw after an actual draw, not here, so if no eye was visible the next
  // light clears the target again.
  if (!(r.lightsFrame & VolumetricUsed)) r.rtVolumetric->clearRT(Vec4(0, 0, 0, 0));
}

void GlowDraw(ShaderTech* tech) {
  RendererClass& r = Renderer;
  // Tested before GlowBegin, so a missing technique neither creates the target nor changes the
  // bound ones.
  if (!tech) return;
  GlowBegin();
  r.eyes([&](Bool) {
    if (!ShadowEyes[r.eye].visible) return;
    // With a single eye the matrices set earlier still hold; in stereo each eye needs its own.
    if (r.stereo) SetShadowMatrices();
    CurrentLight.setShaderParams(CameraMatrix);
    tech->draw(nullptr, &ShadowEyes[r.eye].rect);
    r.lightsFrame |= VolumetricUsed;
  });
}

} // namespace

void DrawVolumetricDir(Int cascades, Bool clouds) {
  if (cascades < 1 || !GlowWanted(CurrentLight.volumetric())) return;
  // One to six cascades map to indexes 0 to 5; the test above has already turned away 0.
  GlowDraw(VolumetricLights.VolDir[Min(cascades, 6) - 1][clouds]);
}

void DrawVolumetricPoint() {
  // Has to come before the parameter is read, because it loads the group that Light_point_range
  // belongs to.
  if (!GlowWanted(CurrentLight.volumetric())) return;
  if (ShaderParam* p = VolumetricLights.Light_point_range) p->set(LightPointRange(CurrentLight.point.power));
  GlowDraw(VolumetricLights.VolPnt);
}

void DrawVolumetricSqr() {
  if (GlowWanted(CurrentLight.volumetric())) GlowDraw(VolumetricLights.VolSqr);
}

void DrawVolumetricCone() {
  if (GlowWanted(CurrentLight.volumetric())) GlowDraw(VolumetricLights.VolCone);
}

} // namespace ZR
