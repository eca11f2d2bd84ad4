// Sections: buffers and parameters | maps and lookups | reading "SHDR" |
// declarations against the maps | loading

#include "graphics/shader.h"
#include "core/global_order.h"

#include <algorithm>
#include <cstring>

#include "core/exit.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/text_number.h"
#include "core/thread.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/image_seam.h"
#include "graphics/main_shader.h"
#include "graphics/shader_bind.h"

namespace ZR {

constinit ImageSeamHooks ImageSeam;

/******************************************************************************/
// Buffers and parameters

static Gpu::Buffer* CreateUniformBuffer(Int size) {
  MutexLocker lock(DisplayLock);
  Gpu::BufferDesc d;
  d.bytes = size;
  d.usage = Gpu::Usage::Default;
  d.bind = Gpu::BIND_UNIFORM;
  Gpu::Buffer* b = Display.created() ? Gpu::createBuffer(d) : nullptr;
  if (!b) Exit("Can't create Constant Buffer");
  return b;
}

ConstantBuffer::~ConstantBuffer() {
  setParts(0);
  Free(data);
}

void ConstantBuffer::create(Int size) {
  this->size = size;
  Free(data);
  data = static_cast<Byte*>(AllocZero(size + 16));
  if (!addPart(size)) return;
  const Part& first = parts.last();
  if (bound_buffer != first.buffer) {
    changed = true;
    bound_buffer = first.buffer;
    bound_size = first.size;
    ShaderBindEpoch++;
  }
}

// A variant longer than the buffer would upload past its copy.
Bool ConstantBuffer::addPart(Int part_size) {
  if (part_size <= 0 || part_size > size) return false;
  Gpu::Buffer* b = CreateUniformBuffer(size);
  Part& p = parts.New();
  p.size = part_size;
  p.buffer = b;
  return true;
}

Bool ConstantBuffer::setPart(Int index) {
  if (UInt(index) >= UInt(parts.elms())) return false;
  const Part& p = parts[index];
  if (p.buffer == bound_buffer) return false;
  bound_buffer = p.buffer;
  bound_size = p.size;
  changed = true;
  ShaderBindEpoch++;
  return true;
}

void ConstantBuffer::setParts(Int count) {
  count = Max(count, 0);
  if (count >= parts.elms()) return;
  MutexLocker lock(DisplayLock);
  for (Int i = count; i < parts.elms(); i++) {
    if (parts[i].buffer == bound_buffer) {
      bound_buffer = count ? parts[0].buffer : nullptr;
      bound_size = count ? parts[0].size : 0;
      changed = true;
      ShaderBindEpoch++;
    }
    ForgetBoundBuffer(parts[i].buffer);
    Gpu::release(parts[i].buffer);
  }
  parts.setNum(count);
}

void ConstantBuffer::send() {
  Gpu::update(bound_buffer, data, 0, bound_size);
  changed = false;
}

// Parameters that neither lie in a buffer nor share an array's bytes own
// their data and flag.
ShaderParam::~ShaderParam() {
  if (!in_buffer && !element_ready) {
    Free(data);
    delete changed;
  }
}

void ShaderParam::write(CPtr src, Int bytes) {
  std::memcpy(data, src, bytes);
  touch();
}

void ShaderParam::set(const Color& c) {
  Vec4 v = c.asVec4();
  write(&v, 16);
}

// Copied, not stored as floats: a parameter of a damaged file may sit at
// any offset.
void ShaderParam::set(const Matrix3& m) {
  if (gpu_size < 44) return;
  const Flt rows[3][3] = {{m.x.x, m.y.x, m.z.x}, {m.x.y, m.y.y, m.z.y}, {m.x.z, m.y.z, m.z.z}};
  for (Int r = 0; r < 3; r++) std::memcpy(data + r * 16, rows[r], 12);  // the fourth float of each row stays
  touch();
}

void ShaderParam::set(const Matrix4& m) {
  if (gpu_size < 64) return;
  Flt t[16];
  for (Int r = 0; r < 4; r++)
    for (Int c = 0; c < 4; c++) t[r * 4 + c] = m.m[c][r];
  std::memcpy(data, t, 64);
  touch();
}

void ShaderParam::set(const Matrix& a, const Matrix& b) {
  if (gpu_size < 48) return;
  Matrix m;
  a.mul(b, m);
  writeMatrix(data, m);
}

// The bounds in 64 bits: a huge index must not wrap into the parameter.
void ShaderParam::set(const Matrix& a, const Matrix& b, Int index) {
  if (index < 0 || gpu_size < Long(index) * 48 + 48) return;
  Matrix m;
  a.mul(b, m);
  writeMatrix(data + index * 48, m);
}

void ShaderParam::set(const Vec& v, Int index) {
  if (index < 0 || gpu_size < Long(index) * 16 + 12) return;
  std::memcpy(data + index * 16, &v, 12);
  touch();
}

// Exactly the bytes of each run: the caller's data ends at cpu_size.
void ShaderParam::set(CPtr src) {
  const Byte* s = static_cast<const Byte*>(src);
  for (const ShaderTranslation& t : merged) std::memcpy(data + t.gpu_offset, s + t.cpu_offset, t.size);
  touch();
}

void ShaderParam::setConditional(Flt f) {
  if (!std::memcmp(data, &f, 4)) return;
  write(&f, 4);
}

void ShaderParam::setConditional(const Vec& v) {
  if (!std::memcmp(data, &v, 12)) return;
  write(&v, 12);
}

void ShaderParam::setConditional(const Color& c) {
  Vec4 v = c.asVec4();
  if (!std::memcmp(data, &v, 16)) return;
  write(&v, 16);
}

ShaderCode::ShaderCode() { std::memset(samplers, 0xFF, sizeof(samplers)); }

ShaderCode::~ShaderCode() {
  if (shader) {
    MutexLocker lock(DisplayLock);
    Gpu::release(shader);
  }
}

// "//samplers 0:5 2:1": texture slot, colon, sampler slot.
void ShaderSamplerMap(const Byte* code, Int bytes, Byte (&map)[ShaderImageSlots]) {
  std::memset(map, 0xFF, sizeof(map));
  static const char key[] = "//samplers";
  const Int key_length = Int(sizeof(key) - 1);
  const char* text = reinterpret_cast<const char*>(code);
  for (Int line = 0; line < bytes;) {
    Int end = line;
    while (end < bytes && text[end] != '\n') end++;
    if (end - line >= key_length && !std::memcmp(text + line, key, key_length)) {
      Int i = line + key_length;
      auto number = [&](Int& v) {
        if (i >= end || text[i] < '0' || text[i] > '9') return false;
        v = 0;
        while (i < end && text[i] >= '0' && text[i] <= '9' && v < 1000) v = v * 10 + (text[i++] - '0');
        return true;
      };
      for (;;) {
        while (i < end && text[i] == ' ') i++;
        Int t, s;
        if (!number(t) || i >= end || text[i++] != ':' || !number(s)) break;
        if (t < ShaderImageSlots && s < ShaderSamplerSlots) map[t] = Byte(s);
      }
      return;
    }
    line = end + 1;
  }
}

/******************************************************************************/
// Maps and lookups

static Int CompareName(const Str8& a, const Str8& b) { return Compare(a(), b(), true); }

template <typename T> static Bool NamedCreate(T& data, const Str8& key, Ptr) {
  data.name = key;
  return true;
}

Map<Str8, ConstantBuffer> ConstantBuffers ZR_GLOBAL(Shaders)(CompareName, NamedCreate<ConstantBuffer>);
Map<Str8, ShaderParam> ShaderParams ZR_GLOBAL(Shaders)(CompareName, NamedCreate<ShaderParam>);
Map<Str8, ShaderImage> ShaderImages ZR_GLOBAL(Shaders)(CompareName, NamedCreate<ShaderImage>);

// Sorted by cpu_offset (equal offsets keep their order), then every chain
// of runs that follow each other in both layouts joined into its first.
// An array of tens of thousands of runs costs n log n, not n squared.
static void Merge(const Mems<ShaderTranslation>& from, Mems<ShaderTranslation>& to) {
  to.setNum(from.elms());
  if (!to.elms()) return;
  std::memcpy(to.data(), from.data(), size_t(from.elms()) * sizeof(ShaderTranslation));
  std::stable_sort(to.data(), to.data() + to.elms(),
                   [](const ShaderTranslation& a, const ShaderTranslation& b) { return a.cpu_offset < b.cpu_offset; });
  Int n = 0;
  ShaderTranslation prev = to[0];  // as sorted, before any joining
  for (Int i = 1; i < to.elms(); i++) {
    ShaderTranslation cur = to[i];
    if (prev.cpu_offset + prev.size == cur.cpu_offset && prev.gpu_offset + prev.size == cur.gpu_offset) to[n].size += cur.size;
    else to[++n] = cur;
    prev = cur;
  }
  to.setNum(n + 1);
}

// Element i of array a: a's bytes from element i's first run.
static void MakeElement(ShaderParam& e, const ShaderParam& a, Int i) {
  Int count = a.translation.elms();
  if (count % a.elements) Exit("Shader Mod");
  Int n = count / a.elements;
  e.cpu_size = a.cpu_size / a.elements;
  e.elements = 1;
  e.changed = a.changed;
  e.in_buffer = a.in_buffer;
  e.translation.setNum(n);
  const ShaderTranslation& first = a.translation[i * n];
  for (Int k = 0; k < n; k++) {
    const ShaderTranslation& t = a.translation[i * n + k];
    e.translation[k] = {t.cpu_offset - first.cpu_offset, t.gpu_offset - first.gpu_offset, t.size};
  }
  e.data = a.data + first.gpu_offset;
  Merge(e.translation, e.merged);
  e.gpu_size = 0;
  for (const ShaderTranslation& t : e.merged) e.gpu_size = Max(e.gpu_size, t.gpu_offset + t.size);
  e.element_ready = true;
}

ShaderParam* FindShaderParam(CChar8* name) {
  if (!name) return nullptr;
  Str8 key(name);
  ShaderParam* p = ShaderParams.find(key);
  if (p && p->cpu_size) return p;
  const char* bracket = std::strchr(name, '[');
  if (!bracket) return nullptr;
  Int base_length = Int(bracket - name);
  if (base_length >= 1024) return nullptr;  // longer names are outside what a lookup accepts
  Str8 base(key);
  base.clip(base_length);
  ShaderParam* a = ShaderParams.find(base);
  if (!a || !a->cpu_size) return nullptr;
  Int i = TextInt(bracket + 1);
  if (UInt(i) >= UInt(a->elements)) return nullptr;
  ShaderParams.lock();
  ShaderParam& e = ShaderParams(key);
  if (!e.element_ready && !e.cpu_size) MakeElement(e, *a, i);
  ShaderParams.unlock();
  return &e;
}

ShaderParam* GetShaderParam(CChar8* name) {
  if (ShaderParam* p = FindShaderParam(name)) return p;
  Str8 text("Shader Param \"");
  text += name;
  text += "\" not found.";
  Exit(text());
}

ShaderImage* GetShaderImage(CChar8* name) {
  if (ShaderImage* i = ShaderImages.find(Str8(name))) return i;
  Str8 text("Shader Image \"");
  text += name;
  text += "\" not found.";
  Exit(text());
}

void UnbindShaderImages(const Image& image) {
  Batcher.forgetImage(image);
  ShaderImages.lock();
  for (Int i = 0; i < ShaderImages.elms(); i++)
    if (ShaderImages[i].image == &image) ShaderImages[i].set(nullptr);
  ShaderImages.unlock();
}

void ShaderMapsDel() {
  ShaderImages.del();
  ShaderParams.del();
  ConstantBuffers.del();
}

Str8 ShaderParamConflictText(const Str8& name, const Str& file) {
  Str8 t("Shader Param \"");
  t += name;
  t += "\"\nfrom Shader File \"";
  t += Str8(file);
  t += "\"\nAlready exists in Shader Constants Map but with different parameters.\n"
       "This means that some of your shaders were compiled with different headers.\n"
       "Please recompile your shaders.";
  return t;
}

/******************************************************************************/
// Reading "SHDR"
// The whole file is read into these records before anything is registered,
// so a damaged file fails without leaving part of itself in the maps.

namespace {

struct ParamRecord {
  Str8 name;
  Int cpu_size = 0, gpu_size = 0, elements = 0;
  Int gpu_stride = 0, cpu_stride = 0;  // array form
  Mems<ShaderTranslation> runs;        // plain: all; array: element 0's; gpu offsets from the buffer's start
  Mems<Byte> default_bytes;            // gpu_size bytes, or none
  Bool has_default = false;

  Bool array() const { return elements > 1; }
  Int count() const { return runs.elms() * (array() ? elements : 1); }
  Int offset() const { return runs[0].gpu_offset; }  // the parameter's first byte in its buffer

  // Every run, gpu offsets from the parameter's first byte.
  void expand(Mems<ShaderTranslation>& out) const {
    Int n = runs.elms(), base = offset();
    out.setNum(count());
    for (Int k = 0, at = 0; k < (array() ? elements : 1); k++)
      for (Int i = 0; i < n; i++, at++)
        out[at] = {runs[i].cpu_offset + k * cpu_stride, runs[i].gpu_offset + k * gpu_stride - base, runs[i].size};
  }
};

struct Binding {
  UInt slot = 0;
  Str8 name;
};

} // namespace
template <> struct IsRelocatable<ParamRecord> : std::true_type {};
template <> struct IsRelocatable<Binding> : std::true_type {};
namespace {

struct BufferRecord {
  Str8 name;
  Int size = 0;
  Int runs = 0;  // of every element of every parameter so far
  Memc<ParamRecord> params;
};

struct TechRecord {
  Str8 name;
  Int code[ShaderStages] = {-1, -1, -1, -1};
  Memc<Binding> images[ShaderStages];
  Memc<Binding> buffers[ShaderStages];
};

} // namespace
template <> struct IsRelocatable<BufferRecord> : std::true_type {};
template <> struct IsRelocatable<TechRecord> : std::true_type {};
namespace {

// A u32 that must fit an Int.
Bool GetInt(File& f, Int& v) {
  UInt u = 0;
  f.get(u);
  v = Int(u);
  return f.ok() && u <= 0x7FFFFFFFu;
}

struct ShaderFileData {
  Memc<BufferRecord> buffers;
  Memc<Str8> images;
  Memc<Mems<Byte>> codes[ShaderStages];
  Memc<TechRecord> techs;

  Bool read(File& f);
  Bool readParam(File& f, BufferRecord& b, ParamRecord& p);
  Str8 fatal(const Str& file) const;
};

// A run inside [0, limit) that takes at least one byte.
Bool RunInside(Long offset, Long size, Long limit) { return size >= 1 && offset >= 0 && offset + size <= limit; }

Bool ShaderFileData::readParam(File& f, BufferRecord& b, ParamRecord& p) {
  f.getStr(p.name);
  if (!GetInt(f, p.cpu_size) || !GetInt(f, p.gpu_size) || !GetInt(f, p.elements)) return false;
  // The caller's layout packs the values the buffer holds, so it is never
  // larger than the buffer; a larger one would have set(CPtr) read that far
  // past the caller's value.
  if (p.cpu_size > b.size) return false;
  Int n;
  if (!p.array()) {
    UInt count = f.getVarUInt();
    if (!f.ok() || !count || count > UInt(b.size)) return false;
    n = Int(count);
  } else {
    UShort gs = 0, cs = 0, count = 0;
    f.get(gs);
    f.get(cs);
    f.get(count);
    p.gpu_stride = gs;
    p.cpu_stride = cs;
    n = count;
    if (!f.ok() || !n) return false;
  }
  // Every value a buffer holds is made of 4-byte scalars and the parameters
  // of a buffer take bytes of their own, so a buffer holds at most one run,
  // of every element of every parameter, per 4 bytes. Each run is kept for
  // every element twice over (as read and merged): this bounds what a
  // small damaged file makes the loader allocate.
  Long runs = Long(n) * (p.array() ? p.elements : 1);
  if (runs > b.size / 4 - b.runs) return false;
  b.runs += Int(runs);
  if (Long(n) * 12 > f.left()) return false;
  p.runs.setNum(n);
  for (ShaderTranslation& t : p.runs)
    if (!GetInt(f, t.cpu_offset) || !GetInt(f, t.gpu_offset) || !GetInt(f, t.size)) return false;
  // The first run of the last element lies furthest in both layouts: runs
  // are checked for element 0 and for the last element.
  Long last = p.array() ? p.elements - 1 : 0;
  for (const ShaderTranslation& t : p.runs)
    if (!RunInside(t.gpu_offset + last * p.gpu_stride, t.size, b.size) || !RunInside(t.cpu_offset, t.size, p.cpu_size) ||
        !RunInside(t.cpu_offset + last * p.cpu_stride, t.size, p.cpu_size))
      return false;
  // An element ("Color[1]") is set from a caller's value of cpu_size /
  // elements bytes, its runs counted from its first: each must lie inside
  // that value, or set(CPtr) would read before or past it.
  if (p.array())
    for (const ShaderTranslation& t : p.runs)
      if (!RunInside(Long(t.cpu_offset) - p.runs[0].cpu_offset, t.size, p.cpu_size / p.elements)) return false;
  // The sized setters and the default write gpu_size bytes from the first run.
  if (Long(p.offset()) + p.gpu_size > b.size) return false;
  p.has_default = f.getByte() != 0;
  if (p.has_default) {
    if (p.gpu_size > f.left()) return false;
    p.default_bytes.setNum(p.gpu_size);
    f.get(p.default_bytes.data(), p.gpu_size);
  }
  return f.ok();
}

Bool ReadBindings(File& f, Memc<Binding>& list) {
  for (UInt i = 0, n = f.getVarUInt(); i < n && f.ok(); i++) {
    Binding& b = list.New();
    f.get(b.slot);
    f.getStr(b.name);
  }
  return f.ok();
}

Bool ShaderFileData::read(File& f) {
  char magic[4] = {};
  UInt version = 0;
  f.get(magic, 4);
  f.get(version);
  UInt reserved = f.getVarUInt();
  if (!f.ok() || std::memcmp(magic, "SHDR", 4) || version != 1 || reserved != 0) return false;

  // Each record takes at least one byte: counts end with the file.
  for (UInt i = 0, n = f.getVarUInt(); i < n && f.ok(); i++) {
    BufferRecord& b = buffers.New();
    f.getStr(b.name);
    if (!GetInt(f, b.size) || b.size < 1 || b.size > ShaderBufferMaxSize) return false;
    for (UInt j = 0, m = f.getVarUInt(); j < m && f.ok(); j++)
      if (!readParam(f, b, b.params.New())) return false;
  }
  for (UInt i = 0, n = f.getVarUInt(); i < n && f.ok(); i++) f.getStr(images.New());
  for (Int s = 0; s < ShaderStages; s++)
    for (UInt i = 0, n = f.getVarUInt(); i < n && f.ok(); i++) {
      UInt bytes = f.getVarUInt();
      if (!f.ok() || bytes > f.left()) return false;
      Mems<Byte>& c = codes[s].New();
      c.setNum(Int(bytes));
      f.get(c.data(), Int(bytes));
    }
  for (UInt i = 0, n = f.getVarUInt(); i < n && f.ok(); i++) {
    TechRecord& t = techs.New();
    f.getStr(t.name);
    for (Int& c : t.code) {
      UInt index = 0;
      f.get(index);
      c = index > 0x7FFFFFFFu ? -1 : Int(index);
    }
    for (auto& list : t.images)
      if (!ReadBindings(f, list)) return false;
    for (auto& list : t.buffers)
      if (!ReadBindings(f, list)) return false;
  }
  return f.ok();
}

/******************************************************************************/
// Declarations against the maps

// Where an earlier declaration of a parameter lives: a record of this file
// (with its buffer's name) or a registered parameter.
struct EarlierParam {
  const ParamRecord* record = nullptr;
  const Str8* buffer = nullptr;
  const ShaderParam* param = nullptr;
};

Bool SameRuns(const Mems<ShaderTranslation>& a, const Mems<ShaderTranslation>& b) {
  return a.elms() == b.elms() && !std::memcmp(a.data(), b.data(), size_t(a.elms()) * sizeof(ShaderTranslation));
}

// "Texture index: 20, is too big": the slot in signed decimal.
Str8 SlotText(CChar8* what, UInt slot) {
  Str8 t(what);
  t += Int(slot);
  t += ", is too big";
  return t;
}

// The first fatal text, in the loader's order: buffers and parameters,
// then each technique's slots and buffers. Both constant maps are locked.
Str8 ShaderFileData::fatal(const Str& file) const {
  // Names declared earlier in this file count as registered.
  auto buffer_size = [&](Int upto, const Str8& name) -> Int {
    for (Int i = 0; i < upto; i++)
      if (!CompareName(buffers[i].name, name)) return buffers[i].size;
    const ConstantBuffer* b = ConstantBuffers.find(name);
    return b ? b->size : 0;
  };
  auto earlier_param = [&](Int bi, Int pi, const Str8& name) {
    EarlierParam e;
    for (Int i = 0; i <= bi; i++)
      for (Int j = 0; j < (i < bi ? buffers[i].params.elms() : pi); j++)
        if (!CompareName(buffers[i].params[j].name, name)) {
          e.record = &buffers[i].params[j];
          e.buffer = &buffers[i].name;
          return e;
        }
    const ShaderParam* p = ShaderParams.find(name);
    if (p && p->cpu_size) e.param = p;
    return e;
  };

  Mems<ShaderTranslation> mine, theirs;
  for (Int bi = 0; bi < buffers.elms(); bi++) {
    const BufferRecord& b = buffers[bi];
    Int size = buffer_size(bi, b.name);
    if (size && size != b.size) return ShaderParamConflictText(b.name, file);
    for (Int pi = 0; pi < b.params.elms(); pi++) {
      const ParamRecord& p = b.params[pi];
      EarlierParam e = earlier_param(bi, pi, p.name);
      if (!e.record && !e.param) continue;
      Bool same;
      p.expand(mine);
      if (e.record) {
        const ParamRecord& r = *e.record;
        r.expand(theirs);
        same = !CompareName(*e.buffer, b.name) && r.cpu_size == p.cpu_size && r.gpu_size == p.gpu_size &&
               r.elements == p.elements && SameRuns(mine, theirs);
      } else {
        const ShaderParam& r = *e.param;
        const ConstantBuffer* owner = ConstantBuffers.find(b.name);
        same = owner && r.changed == &owner->changed && r.cpu_size == p.cpu_size && r.gpu_size == p.gpu_size &&
               r.elements == p.elements && SameRuns(mine, r.translation);
      }
      if (!same) return ShaderParamConflictText(p.name, file);
    }
  }
  for (const TechRecord& t : techs) {
    for (const auto& list : t.images)
      for (const Binding& b : list)
        if (b.slot >= UInt(ShaderImageSlots)) return SlotText("Texture index: ", b.slot);
    for (const auto& list : t.buffers)
      for (const Binding& b : list) {
        if (b.slot >= UInt(ShaderBufferSlots)) return SlotText("Constant Buffer index: ", b.slot);
        if (!buffer_size(buffers.elms(), b.name)) return Str8("Shader Technique refers to non existing constant");
      }
  }
  return Str8();
}

// Both constant maps, buffers first, released in the reverse order.
struct ConstantMapsLock {
  ConstantMapsLock() {
    ConstantBuffers.lock();
    ShaderParams.lock();
  }
  ~ConstantMapsLock() {
    ShaderParams.unlock();
    ConstantBuffers.unlock();
  }
};

} // namespace

Bool ShaderFileCheck(File& f, const Str& name, Str8& fatal) {
  fatal.clear();
  ShaderFileData d;
  if (!d.read(f)) return false;
  ConstantMapsLock lock;
  fatal = d.fatal(name);
  return true;
}

/******************************************************************************/
// Loading

Cache<ShaderFile> Shaders ZR_GLOBAL(Shaders)("Shader", 64, [](ShaderFile& file, const Str& name) { return file.load(name); });
ZR_GLOBAL_CACHE(Shaders);

void ShaderFile::del() {
  techs.setNum(0);
  for (auto& c : codes) c.setNum(0);
}

Bool ShaderFile::load(const Str& name) {
  del();
  File f;
  if (!f.readTry((MainShader.path + name)())) return false;
  return load(f, name);
}

Bool ShaderFile::load(File& f, const Str& name) {
  del();
  ShaderFileData d;
  if (!d.read(f)) return false;
  {
    ConstantMapsLock lock;
    Str8 fatal = d.fatal(name);
    if (fatal.is()) Exit(fatal());
    Mems<ShaderTranslation> runs;
    for (const BufferRecord& r : d.buffers) {
      ConstantBuffer& b = ConstantBuffers(r.name);
      if (!b.size) b.create(r.size);
      for (const ParamRecord& pr : r.params) {
        ShaderParam& p = ShaderParams(pr.name);
        if (p.cpu_size) continue;  // known and equal: its data and defaults stay
        p.in_buffer = true;
        p.changed = &b.changed;
        p.cpu_size = pr.cpu_size;
        p.gpu_size = pr.gpu_size;
        p.elements = pr.elements;
        pr.expand(p.translation);
        p.data = b.data + pr.offset();
        if (pr.has_default && pr.gpu_size) std::memcpy(p.data, pr.default_bytes.data(), pr.gpu_size);
        Merge(p.translation, p.merged);
      }
    }
  }
  for (const Str8& image : d.images) ShaderImages(image);
  for (Int s = 0; s < ShaderStages; s++) {
    codes[s].setNum(d.codes[s].elms());
    for (Int i = 0; i < codes[s].elms(); i++) {
      Mems<Byte>& from = d.codes[s][i];
      codes[s][i].code.setNum(from.elms());
      if (from.elms()) std::memcpy(codes[s][i].code.data(), from.data(), from.elms());
    }
  }
  techs.setNum(d.techs.elms());
  for (Int i = 0; i < techs.elms(); i++) {
    const TechRecord& r = d.techs[i];
    ShaderTech& t = techs[i];
    t.name = r.name;
    for (Int s = 0; s < ShaderStages; s++) {
      t.code[s] = r.code[s];
      t.image_binds[s].setNum(r.images[s].elms());
      for (Int k = 0; k < r.images[s].elms(); k++)
        t.image_binds[s][k] = {Int(r.images[s][k].slot), &ShaderImages(r.images[s][k].name)};
    }
    Memc<ConstantBuffer*> distinct;
    for (Int s = 0; s < ShaderStages; s++) {
      t.buffer_binds[s].setNum(r.buffers[s].elms());
      for (Int k = 0; k < r.buffers[s].elms(); k++) {
        ConstantBuffer* b = &ConstantBuffers(r.buffers[s][k].name);
        t.buffer_binds[s][k] = {Int(r.buffers[s][k].slot), b};
        distinct.include(b);
      }
    }
    t.buffers.setNum(distinct.elms());
    for (Int k = 0; k < distinct.elms(); k++) t.buffers[k] = distinct[k];
  }
  return true;
}

} // namespace ZR
