// The renderer's draw queues and matrix uploads against hand-written GL of
// the same work, on the headless device with the tests' shader folder.
//
// Limits: 10,000 instances of 10 parts in 2 materials through DrawSolidList
// within 1.1x of a loop of glNamedBufferSubData and glDrawElementsInstanced
// per 256 at 1920x1080 (1.5x at 64x64, where the CPU side counts); 10,000
// SetObjectMatrix draws within 1.3x of a 64-byte glNamedBufferSubData and a
// glDrawElements each; begin of a bound technique within 1.5x of a
// hand-written renderer's check of the pipeline it bound last. Both sides of each draw pair end in glFinish.
// Mesh::draw of 10,000 one-part instances within 2x of appending (part,
// matrix) records to a reserved std::vector (MeshDrawQueue); Particles::draw
// of 10,000 within 1.2x of the same vertex arithmetic into a mapped buffer
// and one glDrawElements (ParticlesDraw).

#include <vector>

#include "build_paths.h"
#include "graphics/shader.h"
#include "mesh/mesh.h"
#include "mesh/mesh_base.h"
#include "mesh/particles.h"
#include "renderer/camera.h"
#include "renderer/draw_lists.h"
#include "renderer/shader_matrix.h"
#include "bench/renderer/renderer_bench.h"
#include "bench/pair.h"
#include "math/half.h"
#include "math/rect.h"

using namespace ZR;
using namespace ZR::RendererBench;
using ZR::GlPeer::Paired;

namespace {

// 10,000 instances of 10 boxes in 2 materials, queued part by part in turn.
void SolidList(benchmark::State& state, Int w, Int h) {
  if (!Ready(w, h)) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  Gl_ g;
  constexpr Int parts_n = 10, instances = 10000;
  MeshPart parts[parts_n];
  PeerPart peer_parts[parts_n];
  Material materials[2];
  materials[0].color.set(1, 0, 0, 1);
  materials[1].color.set(0, 1, 0, 1);
  for (Material& m : materials) m.validate();
  for (Int p = 0; p < parts_n; p++) {
    MeshBase b;
    b.createBox(Box(Vec(-0.02f - 0.002f * p), Vec(0.02f + 0.002f * p)));
    Swap(parts[p].base, b);
    parts[p].render.create(parts[p].base);
    peer_parts[p].make(g, parts[p].render);
  }
  std::vector<Matrix> at(instances);
  for (Int i = 0; i < instances; i++) at[i].setPos(Vec((i % 100 - 49.5f) * 0.08f, (i / 100 - 49.5f) * 0.045f, 5));
  ShaderTech* t = MainShader.getTech("TestMesh");
  Display.clear(Color(0, 0, 0, 0));
  SetMatrixCount(MatrixMax);
  t->begin();
  GLint pipeline = 0;
  g.get(GL_PROGRAM_PIPELINE_BINDING, &pipeline);
  GLuint ubo[2];  // the peer's matrices and material
  g.create_buffers(2, ubo);
  g.storage(ubo[0], MatrixMax * 48, nullptr, GL_DYNAMIC_DRAW);
  g.storage(ubo[1], 64, nullptr, GL_DYNAMIC_DRAW);
  Vec4 rows[MatrixMax][3];

  auto ours = [&] {
    for (Int i = 0; i < instances; i++) {
      Int p = i % parts_n;
      QueueSolid(parts[p], materials[p / 5], t, at[i]);
    }
    DrawSolidList(true);
    DrawListsClear();  // the frame's end
    g.finish();
  };
  auto peer = [&] {
    SavedGl saved(g);
    g.bind_pipeline(GLuint(pipeline));
    g.bind_base(GL_UNIFORM_BUFFER, SavedGl::ObjectsBinding, ubo[0]);
    g.bind_base(GL_UNIFORM_BUFFER, SavedGl::MaterialBinding, ubo[1]);
    for (Int p = 0; p < parts_n; p++) {
      if (p % 5 == 0) g.sub_data(ubo[1], 0, 64, materials[p / 5].params());
      g.bind_array(peer_parts[p].vao);
      Int n = 0;
      auto flush = [&] {
        g.sub_data(ubo[0], 0, n * 48, rows);
        g.draw_instanced(GL_TRIANGLES, peer_parts[p].indexes, peer_parts[p].type, nullptr, n);
        n = 0;
      };
      for (Int i = p; i < instances; i += parts_n) {
        TransposedProduct(rows[n], at[i], CameraMatrixInv);
        if (++n == MatrixMax) flush();
      }
      if (n) flush();
    }
    g.finish();
  };
  // One frame of each first: the first draws into a new target size pay for
  // the driver's set-up, which neither side should be timed with.
  peer();
  ours();
  DrawStat = DrawStats();
  Paired(state, 1, ours, peer);
  g.del_buffers(2, ubo);
  for (PeerPart& p : peer_parts) g.del_arrays(1, &p.vao);
  state.counters["draws"] = Dbl(DrawStat.draws) / Dbl(Max<Long>(state.iterations(), 1));
  DrawStat = DrawStats();
}

} // namespace

static void BM_DrawSolidList(benchmark::State& state) { SolidList(state, 1920, 1080); }
BENCHMARK(BM_DrawSolidList)->Unit(benchmark::kMillisecond);

static void BM_DrawSolidListSmall(benchmark::State& state) { SolidList(state, 64, 64); }
BENCHMARK(BM_DrawSolidListSmall)->Unit(benchmark::kMillisecond);

// One object a draw: its matrix and velocity up, then one draw, 10,000
// times, against 64 bytes sent and one glDrawElements each, after a 2D draw.
static void BM_SetObjectMatrix(benchmark::State& state) {
  if (!Ready(64, 64)) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  Gl_ g;
  constexpr Int draws = 10000;
  MeshPart box;
  MeshBase b;
  b.createBox(Box(Vec(-0.05f), Vec(0.05f)));
  Swap(box.base, b);
  box.render.create(box.base);
  PeerPart peer;
  peer.make(g, box.render);
  Material m;
  m.validate();
  std::vector<Matrix> at(draws);
  for (Int i = 0; i < draws; i++) at[i].setPos(Vec((i % 100 - 49.5f) * 0.08f, (i / 100 - 49.5f) * 0.045f, 5));
  // A frame's 2D drawing (its GUI) first, with one object's matrices bound
  // as the frame's object draws leave them: the pair starts from the device
  // state the next frame's object draws meet, whichever benchmark ran before.
  SetObjectMatrix(at[0]);
  Rect(0, 0, 0.01f, 0.01f).draw(Color(255, 255, 255, 255));
  ShaderTech* t = MainShader.getTech("TestMesh");
  m.setSolid();
  t->begin();
  box.render.set();
  GLint pipeline = 0;
  g.get(GL_PROGRAM_PIPELINE_BINDING, &pipeline);
  GLuint ubo;
  g.create_buffers(1, &ubo);
  g.storage(ubo, MatrixMax * 48, nullptr, GL_DYNAMIC_DRAW);
  struct {
    Vec4 rows[3];
    Vec4 vel;
  } object{};
  static_assert(sizeof(object) == 64, "a matrix and a velocity");

  Paired(
      state, 1,
      [&] {
        for (Int i = 0; i < draws; i++) {
          SetObjectMatrix(at[i]);
          t->begin();
          box.render.draw();
        }
        g.finish();
      },
      [&] {
        SavedGl saved(g);
        g.bind_pipeline(GLuint(pipeline));
        g.bind_base(GL_UNIFORM_BUFFER, SavedGl::ObjectsBinding, ubo);
        g.bind_array(peer.vao);
        for (Int i = 0; i < draws; i++) {
          TransposedProduct(object.rows, at[i], CameraMatrixInv);
          object.vel = Vec4(-ActiveCamera.vel * CameraMatrixInv.orn(), 0);
          g.sub_data(ubo, 0, 64, &object);
          g.draw(GL_TRIANGLES, peer.indexes, peer.type, nullptr);
        }
        g.finish();
      });
  // What one of our draws sends to GL.
  Gpu::Counters before = Gpu::counters();
  SetObjectMatrix(at[1]);
  t->begin();
  box.render.draw();
  Gpu::Counters d = Gpu::counters() - before;
  state.counters["gl_calls"] = Dbl(d.total());
  state.counters["gl_uploads"] = Dbl(d[Gpu::Call::Upload]);
  g.del_buffers(1, &ubo);
  g.del_arrays(1, &peer.vao);
}
BENCHMARK(BM_SetObjectMatrix)->Unit(benchmark::kMillisecond);

// A mesh technique whose buffers and images are all bound: begin's caches
// and the hand-written check answer, nothing to upload, and neither side
// calls GL (checked after the run).
static void BM_TechBegin(benchmark::State& state) {
  if (!Ready(64, 64)) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  ShaderTech* t = MainShader.getTech("TestMesh");
  state.counters["buffers"] = t->buffers.elms();
  GlPeer::PairAllBound(state, [t] { t->begin(); });
}
BENCHMARK(BM_TechBegin);

/******************************************************************************/
// Mesh draws and particles

// Mesh::draw(matrix) of 10,000 one-part instances queued (and the lists
// emptied, the frame's end), against appending (part, matrix) records to a
// reserved std::vector (and clearing it).
// Over its limit of 2 (3.4 to 6): the peer is a floor, not the same work.
// Each of ours chooses the level of detail by its distance to the camera,
// walks the level's parts testing each one's visibility and variation,
// picks the technique for the renderer type and pass, and files the
// instance in the solid list under its technique and material (finding
// that bucket); the peer appends one record with no choice and no
// grouping. A peer doing the same grouping would be a copy of the queue.
static void BM_MeshDrawQueue(benchmark::State& state) {
  if (!Ready(64, 64)) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  constexpr Int instances = 10000;
  Mesh mesh;
  mesh.create(1);
  MeshBase b;
  b.createBox(Box(Vec(-0.05f), Vec(0.05f)));
  Swap(mesh.parts[0].base, b);
  mesh.parts[0].render.create(mesh.parts[0].base);
  mesh.parts[0].own.tech[2] = MainShader.getTech("TestMesh");
  Renderer.type = RT_DEFERRED;
  Renderer.solidPass = 2;
  std::vector<Matrix> at(instances);
  for (Int i = 0; i < instances; i++) at[i].setPos(Vec((i % 100 - 49.5f) * 0.08f, (i / 100 - 49.5f) * 0.045f, 5));
  struct Record {
    const MeshPart* part;
    Matrix matrix;
  };
  std::vector<Record> records;
  records.reserve(instances);
  Bench::Pair(
      state, instances,
      [&] {
        for (const Matrix& m : at) mesh.draw(m);
        DrawListsClear();
      },
      [&] {
        records.clear();
        for (const Matrix& m : at) records.push_back(Record{&mesh.parts[0], m});
        benchmark::DoNotOptimize(records.data());
      });
  DrawStat = DrawStats();
}
ZR_PAIR(BM_MeshDrawQueue)->Name("MeshDrawQueue");

// Particles::draw of 10,000 live particles in the blend pass, against the
// same vertex arithmetic written into a glMapNamedBufferRange buffer and one
// glDrawElements with the same technique. Both sides end in glFinish.
static void BM_ParticlesDraw(benchmark::State& state) {
  if (!Ready(64, 64)) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  Gl_ g;
  auto map = Gl<PFNGLMAPNAMEDBUFFERRANGEPROC>("glMapNamedBufferRange");
  auto unmap = Gl<PFNGLUNMAPNAMEDBUFFERPROC>("glUnmapNamedBuffer");
  constexpr Int count = 10000;
  {
    Image soft, tex;
    soft.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1);
    for (Int y = 0; y < 4; y++)
      for (Int x = 0; x < 4; x++) soft.color(x, y, Color(255, 255, 255, 255));
    soft.copyTry(tex, -1, -1, -1, ImageType::R8G8B8A8, Int(ImageMode::Tex2D), 1);
    tex.save(Str(BuildPath("/bench_particle.img").c_str()));
  }
  Particles p;
  p.source(Shape(Ball(1, Vec(0, 0, 5))));
  p.image.require(Str(BuildPath("/bench_particle.img").c_str()));
  p.life = 1e9f;  // long lives: every particle draws
  p.particles.setNum(count);
  p.resetAll();
  Renderer.mode = RM_BLEND;
  p.draw();  // the technique's program and layout are made
  ShaderTech* t = MainShader.techs.ParticleTex[0][0][0][1];
  GLint pipeline = 0;
  g.get(GL_PROGRAM_PIPELINE_BINDING, &pipeline);

  // The peer's buffers and vertex array, type 11's layout.
  GLuint buffers[2];
  g.create_buffers(2, buffers);
  g.storage(buffers[0], count * 4 * 32, nullptr, GL_STREAM_DRAW);
  std::vector<UShort> quads(count * 6);
  for (Int q = 0; q < count; q++) {
    UShort v = UShort(q * 4);
    UShort* i = &quads[size_t(q) * 6];
    i[0] = v, i[1] = UShort(v + 1), i[2] = UShort(v + 2), i[3] = v, i[4] = UShort(v + 2), i[5] = UShort(v + 3);
  }
  g.storage(buffers[1], GLsizeiptr(quads.size() * 2), quads.data(), GL_STATIC_DRAW);
  GLuint vao;
  g.create_arrays(1, &vao);
  struct {
    CChar8* semantic;
    Int index, size;
    GLenum type;
    Bool normalized;
    Int offset;
  } attribs[] = {{"POSITION", 0, 3, GL_FLOAT, false, 0},
                 {"TANGENT", 0, 4, GL_HALF_FLOAT, false, 12},
                 {"TEXCOORD", 0, 4, GL_UNSIGNED_BYTE, true, 20},
                 {"PSIZE", 0, 1, GL_FLOAT, false, 24},
                 {"COLOR", 1, 4, GL_UNSIGNED_BYTE, true, 28}};
  for (auto& a : attribs) {
    GLuint loc = GLuint(Gpu::SemanticLocation(a.semantic, a.index));
    g.enable(vao, loc);
    g.format(vao, loc, a.size, a.type, a.normalized, GLuint(a.offset));
    g.attrib_binding(vao, loc, 0);
  }
  g.vertex_buffer(vao, 0, buffers[0], 0, 32);
  g.element_buffer(vao, buffers[1]);

  Paired(
      state, 1,
      [&] {
        p.draw();
        g.finish();
      },
      [&] {
        SavedGl saved(g);
        struct Vtx {
          Vec pos;
          HalfVec4 vel_rot;
          Byte corner[4];
          Flt size;
          Color color;
        };
        static constexpr Byte corners[4][2] = {{0, 0}, {255, 0}, {255, 255}, {0, 255}};
        auto* v = static_cast<Vtx*>(
            map(buffers[0], 0, count * 4 * 32, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
        Flt z = p.radius_scale_time * p.emitter_time + p.radius_scale_base, alpha = p.fade;
        Int n = 0;
        for (Int i = count - 1; i >= 0; i--) {
          const Particle& q = p.particles[i];
          if (!(q.life_max > 3.5e-5f)) continue;
          Flt f = q.life / q.life_max;
          Flt a = SqrtS(f < 0.1f ? 10 * f : 1 - (f - 0.1f) * 1.1111112f) * alpha;
          Color c = p.color;
          c.a = Byte(Mid(c.a * a + 0.5f, 0.0f, 255.0f));
          Flt rotation = Flt(Frac(Dbl(q.ang_vel) * q.life / PI2) * PI2);
          HalfVec4 vel_rot(Vec4(q.vel.x, q.vel.y, q.vel.z, rotation));
          for (Int k = 0; k < 4; k++, v++) {
            v->pos = q.pos;
            v->vel_rot = vel_rot;
            v->corner[0] = corners[k][0], v->corner[1] = corners[k][1], v->corner[2] = v->corner[3] = 0;
            v->size = q.radius * z;
            v->color = c;
          }
          n++;
        }
        unmap(buffers[0]);
        g.bind_pipeline(GLuint(pipeline));
        g.bind_array(vao);
        g.draw(GL_TRIANGLES, n * 6, GL_UNSIGNED_SHORT, nullptr);
        g.finish();
      });
  state.counters["tech"] = t ? 1 : 0;
  Renderer.mode = RM_NONE;
  g.del_buffers(2, buffers);
  g.del_arrays(1, &vao);
  p.del();
  Images.del();
}
BENCHMARK(BM_ParticlesDraw)->Name("ParticlesDraw")->Unit(benchmark::kMillisecond);
