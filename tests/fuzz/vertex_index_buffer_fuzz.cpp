// Vertex and index buffer records as mesh files embed them: header, sizes
// and data, loaded into static buffers on the headless GPU device.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "graphics/vertex_index_buffer.h"
#include "platform/gpu/gpu.h"

using namespace ZR;

// The device stays for the whole run; loading needs it to create buffers.
static Bool Device() { return Gpu::created() || Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok; }

// A record either loads whole or fails empty; a loaded one reads back.
template <typename Buffer> static void LoadOne(File& f) {
  Buffer b;
  if (b.load(f)) {
    if (b.bytes() && !b.lockRead()) __builtin_trap();
    b.unlock();
  } else if (b.buffer() || b.bytes()) {
    __builtin_trap();
  }
}

ZR_FUZZ_TARGET(data, size) {
  if (!Device()) return;
  File f(data, Int(size));
  LoadOne<VertexBuffer>(f);
  f.pos(0);
  LoadOne<IndexBuffer>(f);
}

ZR_FUZZ_SEEDS(seeds) {
  if (!Device()) return;
  Byte bytes[48];
  for (Int i = 0; i < Int(sizeof(bytes)); i++) bytes[i] = Byte(i * 7);
  auto write = [&](const char* name, auto& buffer) {
    if (buffer.bytes()) {
      Byte* p = buffer.lock(LockMode::Write);
      for (Int i = 0; i < buffer.bytes(); i++) p[i] = bytes[i % 48];
      buffer.unlock();
    }
    File f;
    f.writeMem();
    buffer.save(f);
    seeds.add(name, f);
  };
  VertexBuffer v0, v1;
  v1.create(12, 4);
  write("vertex_empty", v0);
  write("vertex_12x4", v1);
  IndexBuffer i0, i16, i32;
  i16.create(3, true);
  i32.create(6, false);
  write("index_empty", i0);
  write("index_16bit_3", i16);
  write("index_32bit_6", i32);
}
