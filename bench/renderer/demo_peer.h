#pragma once
// The hand-written peer of the forward and simple demo frames (post_bench.cpp,
// DemoFrame): the same passes in the same order as our frame draws them,
// with our programs (found by technique name), our meshes' buffers and our
// shadow atlas, into targets of its own of the same sizes and formats.
//
// The blocks a program reads come from our frame: one recorded frame
// (DemoRecording) keeps every block's bytes at the moments the peer draws
// with them; the peer fills the per-object ones itself (matrices placed in
// each view, the materials' colours) and the frame's source and target sizes
// of each screen pass.

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graphics/main_shader.h"
#include "graphics/sampler.h"
#include "graphics/shader.h"
#include "mesh/mesh_shader.h"
#include "program/demo/demo_scene.h"
#include "renderer/clouds.h"
#include "renderer/draw_queue.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"
#include "renderer/shadow_map.h"
#include "renderer/sky.h"
#include "renderer/water.h"
#include "bench/renderer/renderer_bench.h"

namespace ZR::RendererBench {

// Every block's bytes at one moment of our frame.
using Blocks = std::map<const ConstantBuffer*, std::vector<Byte>>;

inline Blocks TakeBlocks() {
  Blocks b;
  for (Int i = 0; i < ConstantBuffers.elms(); i++) {
    const ConstantBuffer& cb = ConstantBuffers[i];
    if (cb.data && cb.size) b[&cb].assign(cb.data, cb.data + cb.size);
  }
  return b;
}

// What one frame of ours left in the blocks at the moments the peer
// draws with them, and the views it drew: recorded by wrapping the frame's
// callback and its sky and water stages.
struct DemoRecording {
  Blocks start, mirror_solid, mirror_sky, main_solid, main_sky, water, end;
  Matrix mirror_inv, main_inv;
  Vec mirror_eye, main_eye;
  Int mirror_light = 0, main_light = 0;  // the forward entry each solid pass drew with
  std::vector<View> shadow;              // the solid pass's cascades
  void (*scene)() = nullptr;
  RendererStages stages;

  static DemoRecording* Current;  // while one records
  static void Callback() {
    DemoRecording& r = *Current;
    r.scene();
    if (Renderer.mode == RM_SHADOW && r.shadow.size() < 4)
      r.shadow.emplace_back().record(ShadowViews[ShadowViewCount - 1].rect);
    if (Renderer.mode == RM_SOLID) {
      (Renderer.mirror ? r.mirror_solid : r.main_solid) = TakeBlocks();
      (Renderer.mirror ? r.mirror_inv : r.main_inv) = CameraMatrixInv;
      (Renderer.mirror ? r.mirror_eye : r.main_eye) = CameraMatrix.pos;
      (Renderer.mirror ? r.mirror_light : r.main_light) = Renderer.lightTech;
    }
  }
  void record(DemoScene& scene) {
    Current = this;
    RendererStages& s = Renderer.stages;
    stages = s;
    s.waterPrepare = [] {
      Current->scene = Renderer.renderCallback;
      Renderer.renderCallback = Callback;
      if (Current->stages.waterPrepare) Current->stages.waterPrepare();
    };
    s.sky = [] {
      Current->stages.sky();
      (Renderer.mirror ? Current->mirror_sky : Current->main_sky) = TakeBlocks();
    };
    s.water = [] {
      Current->stages.water();
      Current->water = TakeBlocks();
    };
    start = TakeBlocks();
    scene.render();
    end = TakeBlocks();
    s = stages;
    Current = nullptr;
  }
};
inline DemoRecording* DemoRecording::Current = nullptr;

// The texture behind an image of ours (0 for none).
inline GLuint TextureOf(const Image* image) { return image && image->srv ? GlPeer::TextureName(image->srv) : 0; }

// The GL sampler behind a sampler state of ours.
inline GLuint SamplerName(const SamplerState* s, PassGl& l, Gl_& g) {
  if (!s) return 0;
  const Int unit = Gpu::TextureUnit(Gpu::Stage::Pixel, 19);
  Gpu::setSampler(unit, s->state);
  GLint active = 0, name = 0;
  g.get(GL_ACTIVE_TEXTURE, &active);
  l.active_texture(GLenum(GL_TEXTURE0 + unit));
  g.get(GL_SAMPLER_BINDING, &name);
  l.active_texture(GLenum(active));
  Gpu::setSampler(unit, nullptr);
  return GLuint(name);
}

// Hand-written GL of the forward or simple demo frame with our programs,
// meshes' buffers and shadow atlas, into targets of its own: the reflection
// (solid, linear depth, fog, sky, sun mask at the mirror's size), the 4
// cascades (forward: the simple type lights without shadow maps), the lit
// plane, boxes and ball, the linear depth, the water plane over a
// copy of the colour, fog, sky, sun mask and clouds, the linear depth again,
// the sun rays (mask, half-size rays, their apply) and bloom (bright part,
// 2 blur pairs, over the colour into the output). The blocks are what our
// frame left at each of those moments (DemoRecording); the per-object ones
// (matrices, material colours) the peer fills itself.
struct DemoPeer {
  Gl_& g;
  PassGl& l;
  DemoScene& scene;
  DemoRecording rec;
  std::vector<GLuint> textures, fbos;
  std::map<const ConstantBuffer*, GLuint> buffers;
  std::map<const ConstantBuffer*, std::vector<Byte>> sent;
  std::map<ShaderTech*, GLuint> pipelines;
  std::map<std::string, GLuint> images;  // what each image name reads in the coming pass
  GLuint sampler_wrap = 0, sampler_clamp = 0, sampler_slot[16] = {};
  const ConstantBuffer *matrix_oc = nullptr, *camera = nullptr, *frame_block = nullptr, *material = nullptr,
                       *mesh_draw = nullptr, *sky = nullptr;
  PeerPart plane, box, ball, sky_ball, dome, water;
  GLuint quad = 0, quad_vao = 0, water_buffers[2] = {};
  const Int W, H;  // the frame's size
  Int mirror_w = 0, mirror_h = 0;

  // Targets.
  GLuint m_color = 0, m_depth = 0, m_linear = 0, half_mask = 0, color = 0, main_depth = 0, refraction = 0, linear = 0,
         sun_mask = 0, bloom[2] = {}, output = 0, atlas = 0;
  // Framebuffers.
  GLuint f_mirror = 0, f_m_linear = 0, f_half = 0, f_main = 0, f_atlas = 0, f_linear = 0, f_mask = 0, f_clouds = 0,
         f_mask_depth = 0, f_color = 0, f_bloom[2] = {}, f_output = 0;
  // Techniques.
  ShaderTech *lit_mirror = nullptr, *lit = nullptr, *shadow = nullptr, *linearize = nullptr, *fog = nullptr,
             *sky_tech = nullptr, *mask = nullptr, *clouds = nullptr, *lake = nullptr, *rays_pre = nullptr,
             *rays = nullptr, *rays_apply = nullptr, *bright = nullptr, *blur_x = nullptr, *blur_y = nullptr,
             *bloom_tech = nullptr;
  // Blocks prepared for each pass.
  Blocks m_parts[3], parts[3], m_screen, m_fog, screen, fog_blocks, sky_blocks, clouds_blocks, water_blocks,
      rays_pre_blocks, rays_blocks, apply_blocks, bright_blocks, blur_blocks, bloom_blocks;

  DemoPeer(Gl_& g, PassGl& l, DemoScene& scene, Int w, Int h) : g(g), l(l), scene(scene), W(w), H(h) {}

  GLuint texture(GLenum format, Int w, Int h) { return textures.emplace_back(Texture(l, format, w, h)); }
  GLuint framebuffer(std::initializer_list<std::pair<GLenum, GLuint>> attachments) {
    GLuint f = 0;
    l.create_framebuffers(1, &f);
    for (auto [at, t] : attachments) l.attach(f, at, t, 0);
    return fbos.emplace_back(f);
  }
  const ConstantBuffer* block(CChar8* name) { return ConstantBuffers.find(Str8(name)); }

  // A copy of blocks with a material's colour, the instancing flag, and the
  // frame's source and target sizes set as the pass needs them.
  static void Put(Blocks& b, const ConstantBuffer* cb, Int offset, const void* data, Int size) {
    auto it = b.find(cb);
    if (it != b.end() && offset + size <= Int(it->second.size())) std::memcpy(it->second.data() + offset, data, size);
  }
  Blocks sized(const Blocks& from, Int src_w, Int src_h, Int w, Int h) {
    Blocks b = from;
    const Flt texel[2] = {1.0f / src_w, 1.0f / src_h}, size[2] = {Flt(w), Flt(h)};
    Put(b, frame_block, 16, texel, 8);
    Put(b, frame_block, 32, size, 8);
    return b;
  }
  Blocks part(const Blocks& from, const Material& m, Bool instanced) {
    Blocks b = from;
    Put(b, material, 0, &m.color, 16);
    const Flt skinning = instanced ? 1.0f : 0.0f;
    Put(b, mesh_draw, 32, &skinning, 4);
    return b;
  }

  Bool create() {
    rec.record(scene);
    const Bool forward = Renderer.type == RT_FORWARD;
    if (rec.shadow.size() != (forward ? 4 : 0)) return false;
    matrix_oc = block("MatrixOC"), camera = block("Camera"), frame_block = block("Frame"), material = block("MaterialParams");
    mesh_draw = block("MeshDraw"), sky = block("Sky");
    if (!matrix_oc || !camera || !frame_block || !material || !mesh_draw || !sky) return false;

    // The techniques our frame drew with: forward by the light's entry,
    // simple the default technique's first pass.
    const UInt comps = scene.box.render.components;
    if (forward) {
      auto light = Renderer.lightTech;
      DrawTech solid = GetForwardShaders(&scene.box_material, comps, 0, false);
      Renderer.lightTech = rec.mirror_light;
      lit_mirror = solid.tech();
      Renderer.lightTech = rec.main_light;
      lit = solid.tech();
      Renderer.lightTech = light;
    } else {
      lit_mirror = lit = GetDefaultShader(0, &scene.box_material, comps, 0, false);
    }
    shadow = GetDefaultShader(10, &scene.box_material, scene.box.render.components, 0, false);
    linearize = MainShader.techs.LinearizeDepth[1][0];
    MainShaderClass& ms = MainShader;
    fog = ms.findTech("Fog"), sky_tech = ms.findTech("SkyA0"), mask = ms.findTech("SunRaysMask");
    rays_pre = ms.findTech("SunRaysPre"), rays = ms.findTech("SunRaysH"), rays_apply = ms.findTech("DrawTexXCD");
    bright = ms.findTech("BloomGDSH"), blur_x = ms.findTech("BlurXH"), blur_y = ms.findTech("BlurYH");
    bloom_tech = ms.findTech("Bloom");
    ShaderFile* layered = Shaders.require(u"Layered Clouds");
    ShaderFile* water_file = Shaders.require(u"Water");
    clouds = layered ? layered->findTech("Clouds1BM") : nullptr;
    lake = water_file ? water_file->findTech(forward ? "LakeL4" : "LakeL0") : nullptr;
    for (ShaderTech* t : {lit_mirror, lit, shadow, linearize, fog, sky_tech, mask, clouds, lake, rays_pre, rays,
                          rays_apply, bright, blur_x, blur_y, bloom_tech}) {
      if (!t) return false;
      pipelines[t] = PipelineOf(g, *t);
      for (Int s = 0; s < ShaderStages; s++)
        for (const ShaderBufferBind& b : t->buffer_binds[s])
          if (!buffers.count(b.buffer)) {
            GLuint buf = 0;
            g.create_buffers(1, &buf);
            g.storage(buf, b.buffer->size, nullptr, GL_DYNAMIC_DRAW);
            buffers[b.buffer] = buf;
          }
    }
    sampler_wrap = SamplerName(&SamplerDefault, l, g);
    sampler_clamp = SamplerName(&SamplerLinearClamp, l, g);
    for (Int i = 1; i < 16; i++) sampler_slot[i] = SamplerName(StageSampler(3, i), l, g);

    // Meshes: ours, and the water's quad.
    plane.make(g, scene.plane.render, true);
    box.make(g, scene.box.render, true);
    ball.make(g, scene.ball.render, true);
    sky_ball.make(g, Sky.mesh);
    dome.make(g, LayeredClouds.dome);
    const UShort quad_indexes[6] = {0, 1, 2, 0, 2, 3};
    g.create_buffers(2, water_buffers);
    g.storage(water_buffers[0], sizeof(Water.planeQuad.p), Water.planeQuad.p, GL_STATIC_DRAW);
    g.storage(water_buffers[1], sizeof(quad_indexes), quad_indexes, GL_STATIC_DRAW);
    g.create_arrays(1, &water.vao);
    const GLuint pos = GLuint(Gpu::SemanticLocation("POSITION", 0));
    g.enable(water.vao, pos);
    g.format(water.vao, pos, 3, GL_FLOAT, GL_FALSE, 0);
    g.attrib_binding(water.vao, pos, 0);
    g.vertex_buffer(water.vao, 0, water_buffers[0], 0, sizeof(Vec));
    g.element_buffer(water.vao, water_buffers[1]);
    water.indexes = 6;
    const Vec4 corners[4] = {Vec4(-1, 1, 0, 0), Vec4(1, 1, 1, 0), Vec4(-1, -1, 0, 1), Vec4(1, -1, 1, 1)};
    g.create_buffers(1, &quad);
    g.storage(quad, sizeof(corners), corners, GL_STATIC_DRAW);
    quad_vao = QuadArray(g, quad);

    // Targets of the same sizes and formats as ours; the reflection is
    // smaller by the sea's shrink on each side.
    mirror_w = W * (Display.density() + 1) / 128 >> Water.reflectionShrink;
    mirror_h = H * (Display.density() + 1) / 128 >> Water.reflectionShrink;
    m_color = texture(GL_RGBA8, mirror_w, mirror_h), m_depth = texture(GL_DEPTH24_STENCIL8, mirror_w, mirror_h);
    m_linear = texture(GL_R32F, mirror_w, mirror_h), half_mask = texture(GL_R8, mirror_w, mirror_h);
    color = texture(GL_RGBA8, W, H), main_depth = texture(GL_DEPTH24_STENCIL8, W, H), refraction = texture(GL_RGBA8, W, H);
    linear = texture(GL_R32F, W, H), sun_mask = texture(GL_R8, W, H);
    bloom[0] = texture(GL_RGB10_A2, W / 2, H / 2), bloom[1] = texture(GL_RGB10_A2, W / 2, H / 2);
    output = texture(GL_RGBA8, W, H);
    atlas = GlPeer::TextureName(Renderer.shadowMap.srv);
    const GLenum C0 = GL_COLOR_ATTACHMENT0, C1 = GL_COLOR_ATTACHMENT1, DS = GL_DEPTH_STENCIL_ATTACHMENT;
    f_mirror = framebuffer({{C0, m_color}, {DS, m_depth}});
    f_m_linear = framebuffer({{C0, m_linear}});
    f_half = framebuffer({{C0, half_mask}});
    f_main = framebuffer({{C0, color}, {DS, main_depth}});
    f_atlas = framebuffer({{GL_DEPTH_ATTACHMENT, atlas}});
    f_linear = framebuffer({{C0, linear}});
    f_mask = framebuffer({{C0, sun_mask}});
    f_clouds = framebuffer({{C0, color}, {C1, sun_mask}, {DS, main_depth}});
    const GLenum two[2] = {C0, C1};
    l.draw_buffers(f_clouds, 2, two);
    f_mask_depth = framebuffer({{C0, sun_mask}, {DS, main_depth}});
    f_color = framebuffer({{C0, color}});
    f_bloom[0] = framebuffer({{C0, bloom[0]}});
    f_bloom[1] = framebuffer({{C0, bloom[1]}});
    f_output = framebuffer({{C0, output}});

    // The blocks of each pass.
    const Material* materials[3] = {&scene.ground_material, &scene.box_material, &scene.ball_material};
    for (Int i = 0; i < 3; i++) {
      m_parts[i] = part(rec.mirror_solid, *materials[i], i == 1);
      parts[i] = part(rec.main_solid, *materials[i], i == 1);
    }
    m_screen = sized(rec.mirror_sky, mirror_w, mirror_h, mirror_w, mirror_h);
    m_fog = m_screen;
    // Fog reads the sky's fraction as the frame began; the sky its own.
    auto fraction = [&](Blocks& b, const Blocks& from) {
      auto it = from.find(sky);
      if (it != from.end()) Put(b, sky, 0, it->second.data(), 8);
    };
    fraction(m_fog, rec.start);
    screen = sized(rec.main_sky, W, H, W, H);
    fog_blocks = screen;
    fraction(fog_blocks, rec.start);
    sky_blocks = screen;
    fraction(sky_blocks, rec.mirror_sky);  // the sun's disc, drawn after the sky, sets its own
    clouds_blocks = screen;
    water_blocks = sized(rec.water, W, H, W, H);
    rays_pre_blocks = sized(rec.end, W, H, W, H);
    rays_blocks = sized(rec.end, W, H, mirror_w, mirror_h);
    apply_blocks = sized(rec.end, mirror_w, mirror_h, W, H);
    bright_blocks = sized(rec.end, W, H, W / 2, H / 2);
    blur_blocks = sized(rec.end, W / 2, H / 2, W / 2, H / 2);
    bloom_blocks = sized(rec.end, W, H, W, H);
    return true;
  }

  void del() {
    l.del_framebuffers(GLsizei(fbos.size()), fbos.data());
    l.del_textures(GLsizei(textures.size()), textures.data());
    for (auto& [cb, b] : buffers) g.del_buffers(1, &b);
    g.del_buffers(2, water_buffers);
    g.del_buffers(1, &quad);
    for (GLuint vao : {plane.vao, box.vao, ball.vao, sky_ball.vao, dome.vao, water.vao, quad_vao})
      g.del_arrays(1, &vao);
  }

  // Binding a technique: its pipeline, the peer's blocks at its bindings
  // (sent when they differ from what the buffer holds), and the images the
  // pass named, each through the sampler its code reads with (slot 0: the
  // wrapping one where wrap, else the clamping one).
  void use(ShaderTech* t, const Blocks& b, Bool wrap = false) {
    g.bind_pipeline(pipelines[t]);
    for (Int s = 0; s < ShaderStages; s++)
      for (const ShaderBufferBind& bind : t->buffer_binds[s]) {
        GLuint buf = buffers[bind.buffer];
        g.bind_base(GL_UNIFORM_BUFFER, GLuint(Gpu::UniformBinding(Gpu::Stage(s), bind.slot)), buf);
        auto it = b.find(bind.buffer);
        if (it == b.end()) continue;
        Int size = bind.buffer == matrix_oc ? 48 : Int(it->second.size());
        std::vector<Byte>& has = sent[bind.buffer];
        if (Int(has.size()) == size && !std::memcmp(has.data(), it->second.data(), size)) continue;
        has.assign(it->second.begin(), it->second.begin() + size);
        g.sub_data(buf, 0, size, has.data());
      }
    for (const ShaderImageBind& bind : t->image_binds[3]) {
      GLuint unit = GLuint(Gpu::TextureUnit(Gpu::Stage::Pixel, bind.slot));
      auto it = images.find(bind.image->name());
      l.bind_texture(unit, it == images.end() ? 0 : it->second);
      Byte s = t->samplers[3][bind.slot];
      if (s == 0xFF) continue;
      GLuint sampler = s ? sampler_slot[s] : wrap ? sampler_wrap : sampler_clamp;
      l.bind_sampler(unit, sampler);
    }
  }
  // Object matrices: one, or instances, in a view.
  void matrices(const Matrix* at, Int n, const Matrix& inv) {
    static Vec4 rows[MatrixMax][3];
    for (Int i = 0; i < n; i++) TransposedProduct(rows[i], at[i], inv);
    g.sub_data(buffers[matrix_oc], 0, n * 48, rows);
    sent[matrix_oc].clear();
  }
  void draw(const PeerPart& p, Int instances = 1) {
    g.bind_array(p.vao);
    if (instances > 1) g.draw_instanced(GL_TRIANGLES, p.indexes, p.type, nullptr, instances);
    else g.draw(GL_TRIANGLES, p.indexes, p.type, nullptr);
  }
  void screenPass(ShaderTech* t, const Blocks& b, GLuint fbo, Int w, Int h) {
    l.bind_framebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    l.viewport(0, 0, w, h);
    use(t, b);
    g.bind_array(quad_vao);
    l.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  void depth(Bool test, GLenum func = GL_LEQUAL, Bool write = true) {
    test ? l.enable(GL_DEPTH_TEST) : l.disable(GL_DEPTH_TEST);
    l.depth_func(func);
    l.depth_mask(write);
  }
  // Off, over by the source's alpha, or added.
  enum Blend { Off, Over, Add };
  void blend(Blend b) {
    if (b == Off) return l.disable(GL_BLEND);
    l.enable(GL_BLEND);
    if (b == Add) l.blend_func_separate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
    else l.blend_func_separate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
  }
  void cull(GLenum face) {
    if (!face) return l.disable(GL_CULL_FACE);
    l.enable(GL_CULL_FACE);
    l.cull_face(face);
  }
  void stencilSet(GLint ref, GLuint mask) {
    l.enable(GL_STENCIL_TEST);
    l.stencil_func(GL_ALWAYS, ref, mask);
    l.stencil_op(GL_KEEP, GL_KEEP, GL_REPLACE);
    l.stencil_mask(mask);
  }
  // The plane, the boxes (instanced) and the ball, lit.
  void solid(ShaderTech* t, const Blocks (&b)[3], const Matrix& inv) {
    use(t, b[0]);
    matrices(&MatrixIdentity, 1, inv);
    draw(plane);
    use(t, b[1]);
    matrices(scene.boxes.data(), scene.boxes.elms(), inv);
    draw(box, scene.boxes.elms());
    use(t, b[2]);
    matrices(&scene.ball_matrix, 1, inv);
    draw(ball);
  }
  // The sky's ball (or the clouds' dome) around the camera of a view.
  void around(Flt radius, const Vec& eye, const Matrix& inv) {
    Matrix m;
    m.setScale(radius);
    m.pos = eye;
    matrices(&m, 1, inv);
  }

  // The sky stage of a view: fog over the scene (depth test greater, as
  // ours), the sky's ball around the eye (a mirrored view culls the other
  // faces), then the sun's mask into its own target.
  void skyStage(const Blocks& fog_blocks, const Blocks& sky_blocks, const Blocks& mask_blocks, GLenum face,
                const Vec& eye, const Matrix& inv, GLuint mask_fbo, Int w, Int h) {
    depth(true, GL_GREATER, false);
    blend(Over);
    use(fog, fog_blocks);
    g.bind_array(quad_vao);
    l.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
    depth(true, GL_LEQUAL, false);
    cull(face);
    use(sky_tech, sky_blocks);
    around(Sky.frac * Display.viewMain.range, eye, inv);
    draw(sky_ball);
    blend(Off);
    depth(false);
    cull(0);
    screenPass(mask, mask_blocks, mask_fbo, w, h);
  }

  void frame() {
    const Flt one = 1, clear0[4] = {0, 0, 0, 0};
    const GLint zero = 0;
    const Flt range = Display.viewMain.range;
    l.disable(GL_SCISSOR_TEST);
    l.disable(GL_POLYGON_OFFSET_FILL);
    blend(Off);

    // The reflection, at the mirror's size.
    l.bind_framebuffer(GL_DRAW_FRAMEBUFFER, f_mirror);
    l.viewport(0, 0, mirror_w, mirror_h);
    l.stencil_mask(0xFF);
    l.clear_ds(f_mirror, GL_DEPTH_STENCIL, 0, one, zero);
    stencilSet(0, 0xFF);
    depth(true);
    cull(GL_FRONT);
    images["ShdMap"] = atlas;
    solid(lit_mirror, m_parts, rec.mirror_inv);
    l.disable(GL_STENCIL_TEST);
    depth(false);
    cull(0);
    images["Col"] = m_depth;
    screenPass(linearize, m_screen, f_m_linear, mirror_w, mirror_h);
    l.bind_framebuffer(GL_DRAW_FRAMEBUFFER, f_mirror);
    images["Col"] = images["Pos"] = m_linear;
    skyStage(m_fog, m_screen, m_screen, GL_FRONT, rec.mirror_eye, rec.mirror_inv, f_half, mirror_w, mirror_h);

    // The cascades.
    l.bind_framebuffer(GL_DRAW_FRAMEBUFFER, f_main);
    l.viewport(0, 0, W, H);
    l.clear_ds(f_main, GL_DEPTH_STENCIL, 0, one, zero);
    depth(true);
    cull(GL_BACK);
    if (!rec.shadow.empty()) {
      l.bind_framebuffer(GL_DRAW_FRAMEBUFFER, f_atlas);
      l.clear(f_atlas, GL_DEPTH, 0, &one);
      l.enable(GL_POLYGON_OFFSET_FILL);
      l.polygon_offset(2, 0);
      use(shadow, rec.main_solid);
    }
    for (const View& v : rec.shadow) {
      l.viewport(v.rect.min.x, v.rect.min.y, v.rect.max.x - v.rect.min.x, v.rect.max.y - v.rect.min.y);
      g.sub_data(buffers[camera], 0, 128, v.camera);
      sent[camera].clear();
      g.bind_array(box.vao);
      for (const Matrix& m : scene.boxes) {
        matrices(&m, 1, v.inv);
        g.draw(GL_TRIANGLES, box.indexes, box.type, nullptr);
      }
      matrices(&scene.ball_matrix, 1, v.inv);
      draw(ball);
      matrices(&MatrixIdentity, 1, v.inv);
      draw(plane);
    }
    l.disable(GL_POLYGON_OFFSET_FILL);

    // The lit scene and its linear depth.
    l.bind_framebuffer(GL_DRAW_FRAMEBUFFER, f_main);
    l.viewport(0, 0, W, H);
    stencilSet(0, 0xFF);
    solid(lit, parts, rec.main_inv);
    l.disable(GL_STENCIL_TEST);
    depth(false);
    cull(0);
    images["Col"] = main_depth;
    screenPass(linearize, screen, f_linear, W, H);

    // The water over a copy of the colour.
    l.copy_image(color, GL_TEXTURE_2D, 0, 0, 0, 0, refraction, GL_TEXTURE_2D, 0, 0, 0, 0, W, H, 1);
    l.bind_framebuffer(GL_DRAW_FRAMEBUFFER, f_main);
    depth(true);
    stencilSet(32, 32);
    images["Col"] = TextureOf(Water.material.colorMap());
    images["Nrm"] = TextureOf(Water.material.normalMap());
    images["Col1"] = m_color;
    images["Col2"] = refraction;
    images["Pos"] = linear;
    use(lake, water_blocks, true);
    matrices(&MatrixIdentity, 1, rec.main_inv);
    draw(water);
    l.disable(GL_STENCIL_TEST);

    // Fog, sky, the sun's mask and the clouds.
    images["Col"] = linear;
    skyStage(fog_blocks, sky_blocks, screen, GL_BACK, rec.main_eye, rec.main_inv, f_mask, W, H);
    l.bind_framebuffer(GL_DRAW_FRAMEBUFFER, f_clouds);
    blend(Over);
    depth(true, GL_LEQUAL, false);
    cull(GL_BACK);
    images["Col"] = TextureOf(LayeredClouds.layers[0].image());
    use(clouds, clouds_blocks, true);
    around(0.9f * range, rec.main_eye, rec.main_inv);
    draw(dome);
    blend(Off);
    depth(false);
    cull(0);
    images["Col"] = main_depth;
    screenPass(linearize, screen, f_linear, W, H);

    // Sun rays.
    depth(true, GL_GREATER, false);
    screenPass(rays_pre, rays_pre_blocks, f_mask_depth, W, H);
    l.clear(f_half, GL_COLOR, 0, clear0);
    blend(Add);
    images["Col"] = sun_mask;
    screenPass(rays, rays_blocks, f_half, mirror_w, mirror_h);
    images["Col"] = half_mask;
    screenPass(rays_apply, apply_blocks, f_color, W, H);
    blend(Off);
    depth(false, GL_LEQUAL, true);

    // Bloom into the output.
    images["Col"] = color;
    screenPass(bright, bright_blocks, f_bloom[0], W / 2, H / 2);
    for (Int i = 0; i < 2; i++) {
      images["Col"] = bloom[0];
      screenPass(blur_x, blur_blocks, f_bloom[1], W / 2, H / 2);
      images["Col"] = bloom[1];
      screenPass(blur_y, blur_blocks, f_bloom[0], W / 2, H / 2);
    }
    images["Col"] = color;
    images["Col1"] = bloom[0];
    screenPass(bloom_tech, bloom_blocks, f_output, W, H);
    g.finish();
  }
};

} // namespace ZR::RendererBench
