// The renderer's draw queues and matrix uploads against hand-written GL of
// the same work, on the headless device with the tests' shader folder.
//
// Limits: 10,000 instances of 10 parts in 2 materials through DrawSolidList
// within 1.1x of a loop of glNamedBufferSubData and glDrawElementsInstanced
// per 256 at 1920x1080 (1.5x at 64x64, where the CPU side counts); 10,000
// SetObjectMatrix draws within 1.3x of a 64-byte glNamedBufferSubData and a
// glDrawElements each; begin of a bound technique within 1.5x of
// glBindProgramPipeline. Both sides of each draw pair end in glFinish.

#include <vector>

#include "graphics/shader.h"
#include "mesh/mesh.h"
#include "mesh/mesh_base.h"
#include "renderer/draw_lists.h"
#include "renderer/shader_matrix.h"
#include "bench/renderer/renderer_bench.h"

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
    peer_parts[p].make(g, parts[p]);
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
// times, against 64 bytes sent and one glDrawElements each.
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
  peer.make(g, box);
  Material m;
  m.validate();
  std::vector<Matrix> at(draws);
  for (Int i = 0; i < draws; i++) at[i].setPos(Vec((i % 100 - 49.5f) * 0.08f, (i / 100 - 49.5f) * 0.045f, 5));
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

// A mesh technique whose buffers and images are all bound: the caches
// answer, nothing to upload.
static void BM_TechBegin(benchmark::State& state) {
  if (!Ready(64, 64)) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  Gl_ g;
  ShaderTech* t = MainShader.getTech("TestMesh");
  t->begin();
  GLint pipeline = 0;
  g.get(GL_PROGRAM_PIPELINE_BINDING, &pipeline);
  state.counters["buffers"] = t->buffers.elms();
  Paired(state, 1024, [&] { t->begin(); }, [&] { g.bind_pipeline(GLuint(pipeline)); });
}
BENCHMARK(BM_TechBegin);
