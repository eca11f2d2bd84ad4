// Device images on llvmpipe against the same work done with plain GL calls,
// in alternating batches (ratio: ours over the peer's, goal at most 1.2).
//
// LoadFile: a 2048 x 2048 R8G8B8A8 "GFX" file with its full chain, loaded
// from memory into a new texture; the peer makes the same texture
// (glCreateTextures, glTextureStorage2D) and uploads the same level bytes
// straight from the file's memory.
//
// LockRead: lock(Read) and unlock of a 1024 x 1024 R8G8B8A8 texture; the
// peer reads the same level with glGetTextureImage into memory of its own.

#include <cstdlib>
#include <vector>

#include "bench/gl_peer.h"

#include "core/file.h"
#include "core/thread.h"
#include "image/image.h"
#include "platform/gpu/gpu.h"

namespace {

using namespace ZR;
using GlPeer::Gl;
using GlPeer::Paired;

Bool Ready() {
  static Bool ok = [] {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    return Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok;
  }();
  return ok;
}

void BM_LoadFile(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  const Int side = 2048;
  Image src;
  src.create(side, side, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 0);
  File f;
  f.writeMem();
  src.save(f);
  std::vector<Byte> file(size_t(f.size()));
  f.pos(0);
  f.get(file.data(), Int(file.size()));
  Int levels = src.mip_maps;
  src.del();

  MutexLocker lock(DisplayLock);
  auto create = Gl<PFNGLCREATETEXTURESPROC>("glCreateTextures");
  auto storage = Gl<PFNGLTEXTURESTORAGE2DPROC>("glTextureStorage2D");
  auto upload = Gl<PFNGLTEXTURESUBIMAGE2DPROC>("glTextureSubImage2D");
  auto remove = Gl<PFNGLDELETETEXTURESPROC>("glDeleteTextures");
  Image img;
  Paired(
      state, 2,
      [&] {
        File in(file.data(), Int(file.size()));
        img.load(in);
        img.del();
      },
      [&] {
        GLuint name;
        create(GL_TEXTURE_2D, 1, &name);
        storage(name, levels, GL_RGBA8, side, side);
        const Byte* level = file.data() + 20;
        for (Int i = 0; i < levels; i++) {
          Int s = Max(1, side >> i);
          upload(name, i, 0, 0, s, s, GL_RGBA, GL_UNSIGNED_BYTE, level);
          level += Long(s) * s * 4;
        }
        remove(1, &name);
      });
}
ZR_PAIR(BM_LoadFile)->Unit(benchmark::kMillisecond)->Apply(ZR::Bench::OwnMinTime<1>);

void BM_LockRead(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  const Int side = 1024;
  Image img;
  img.create(side, side, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1);
  img.lock(LockMode::Write);
  for (Int i = 0; i < img.slice_pitch; i++) img.data[i] = Byte(i * 7);
  img.unlock();

  MutexLocker lock(DisplayLock);
  GLuint name = GlPeer::TextureName(img.srv);
  auto get = Gl<PFNGLGETTEXTUREIMAGEPROC>("glGetTextureImage");
  GlPeer::TightPacking packing;
  std::vector<Byte> peer(size_t(side) * side * 4);
  Paired(
      state, 4,
      [&] {
        img.lockRead();
        benchmark::DoNotOptimize(img.data[0]);
        img.unlock();
      },
      [&] {
        get(name, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(peer.size()), peer.data());
        benchmark::DoNotOptimize(peer[0]);
      });
}
ZR_PAIR(BM_LockRead)->Unit(benchmark::kMillisecond)->Apply(ZR::Bench::OwnMinTime<1>);

} // namespace
