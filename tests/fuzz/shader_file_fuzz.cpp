// "SHDR" shader files on the headless GPU device: a file is read whole or
// refused; one that loads has every parameter inside its buffer, so that
// each setter and each element stays in the buffer's copy, and every code's
// sampler line parses. Declarations that differ and slots over their limits
// stop the program by design: those inputs end at the check.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "core/memory.h"
#include "graphics/shader.h"
#include "platform/gpu/gpu.h"
#include "tools/shader/shader_writer.h"

using namespace ZR;

// The device stays for the whole run; buffers need it.
static Bool Device() { return Gpu::created() || Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok; }

// set(CPtr) from a caller's value of exactly cpu_size bytes: a run that
// reads outside it is caught by the address checker.
static void SetFromCaller(ShaderParam& p) {
  Ptr bytes = Alloc(p.cpu_size);
  Zero(bytes, p.cpu_size);
  p.set(static_cast<CPtr>(bytes));
  Free(bytes);
}

// Every setter on every parameter, and an element of each array.
static void Exercise() {
  Memc<ShaderParam*> params;
  ShaderParams.lock();
  for (Int i = 0; i < ShaderParams.elms(); i++) params.New() = &ShaderParams[i];
  ShaderParams.unlock();
  Matrix m;
  m.identity();
  Matrix4 m4(m);
  for (ShaderParam* p : params) {
    if (!p->cpu_size) continue;
    p->set(Vec4(1, 2, 3, 4));
    p->set(m4);
    p->set(m, m, 1);
    p->set(Vec(1, 2, 3), p->elements - 1);
    p->setConditional(5.0f);
    SetFromCaller(*p);
    if (p->elements > 1) {
      Str8 element = p->name;
      element += "[";
      element += p->elements - 1;
      element += "]";
      if (ShaderParam* e = FindShaderParam(element())) e->set(m4), e->set(Vec4(0, 0, 0, 0)), SetFromCaller(*e);
    }
  }
}

ZR_FUZZ_TARGET(data, size) {
  if (!Device()) return;
  File f(data, Int(size));
  Str8 fatal;
  if (ShaderFileCheck(f, u"fuzz", fatal) && !fatal.is()) {
    ShaderFile s;
    f.pos(0);
    if (!s.load(f, u"fuzz")) __builtin_trap();  // the check and the load agree
    for (auto& list : s.codes)
      for (ShaderCode& c : list) ShaderSamplerMap(c.code.data(), c.code.elms(), c.samplers);
    for (ShaderTech& t : s.techs)
      for (Int stage = 0; stage < ShaderStages; stage++)
        for (const ShaderBufferBind& b : t.buffer_binds[stage])
          if (!b.buffer->size) __builtin_trap();
    Exercise();
  }
  ShaderMapsDel();
}

ZR_FUZZ_SEEDS(seeds) {
  using namespace ShaderTool;
  FileDesc d;
  BufferDesc& b = d.buffers.New();
  b.name = "Colors";
  b.size = 96;
  ParamDesc& color = b.params.New();
  color.name = "Color";
  color.cpu_size = color.gpu_size = 64;
  color.elements = 4;
  color.gpu_stride = color.cpu_stride = 16;
  color.runs.New() = {0, 0, 16};
  ParamDesc& pos = b.params.New();  // vec3 at 64 with a default
  pos.name = "Pos";
  pos.cpu_size = pos.gpu_size = 12;
  pos.runs.New() = {0, 64, 12};
  pos.default_bytes.setNumZero(12);
  ParamDesc& split = b.params.New();  // two runs apart on the GPU side
  split.name = "Split";
  split.cpu_size = 8;
  split.gpu_size = 12;
  split.runs.New() = {0, 80, 4};
  split.runs.New() = {4, 88, 4};
  d.images.New() = "Col";
  d.codes[0].New() = "#version 450\nvoid main() { gl_Position = vec4(0.0); }\n";
  d.codes[3].New() = "#version 450\n//samplers 0:5 3:1\nvoid main() {}\n";
  TechDesc& t = d.techs.New();
  t.name = "Draw";
  t.code[0] = t.code[3] = 0;
  t.images[3].New() = BindDesc{0, "Col"};
  t.buffers[3].New() = BindDesc{1, "Colors"};
  File f;
  f.writeMem();
  WriteFile(d, f);
  seeds.add("one_technique", f);

  FileDesc empty;
  File e;
  e.writeMem();
  WriteFile(empty, e);
  seeds.add("empty", e);
}
