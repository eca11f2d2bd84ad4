#pragma once
// Shader files: compiled code of four pipeline stages (vertex, hull, domain,
// pixel, always in that order) and named techniques, each naming the code it
// runs per stage, the textures it reads and the constant buffers it uses.
// The engine never compiles a technique's source of its own accord: it loads
// "SHDR" files that our shader tool wrote at build time. A code blob is GLSL
// 4.50 text, turned into a separable stage program on first use; a technique
// becomes one pipeline.
//
// Constant buffers, parameters and images belong to no file. They live in
// three process-wide name maps, so that "MatrixCam" exists once whatever the
// number of files naming it, and is bound by name before or after any of
// them loads. A file that names an existing buffer or parameter must describe
// it exactly as before, else the program stops: the files were built from
// different headers. Elements are never removed while the program runs.
//
// The "SHDR" file (little-endian; varint = File::getVarUInt, string =
// File::getStr):
//
//   4 bytes  "SHDR"            varint  image count, then the names
//   u32      version 1         4 code lists (vertex, hull, domain, pixel):
//   varint   reserved 0          varint count, then {varint bytes; bytes}
//   varint   buffer count      varint  technique count, then techniques
//   buffers                            in case-sensitive name order
//
//   buffer: string name; u32 size; varint parameter count; parameters
//   parameter: string name; u32 cpu_size; u32 gpu_size; u32 elements;
//     translation: elements <= 1: varint n, n x {u32 cpu_offset, u32
//       gpu_offset (from the buffer's start), u32 size}; else u16 gpu_stride,
//       u16 cpu_stride, u16 n, then n runs of element 0 (element k repeats
//       them, offsets advanced k strides);
//     u8 has_default, then gpu_size default bytes when set
//   technique: string name; 4 x u32 code index (0xFFFFFFFF none);
//     4 image lists {varint n; n x (u32 slot, string name)};
//     4 buffer lists {varint n; n x (u32 slot, string name)}
//
// Damaged files fail to load cleanly: a count of zero runs, a run or a
// parameter outside its buffer or outside its CPU size, an array element's
// run outside its share of the CPU size (counted from its first run), a CPU
// size larger than the buffer, more runs in a buffer than it has 4-byte
// values, a buffer over 64 KB (the most any stage can read), code longer
// than the file.
//
// Sections: records | maps and lookups | files and the "Shader" cache

#include <xmmintrin.h>

#include "core/cache.h"
#include "core/map.h"
#include "core/mem_s.h"
#include "core/str.h"
#include "math/color.h"
#include "math/matrix.h"
#include "platform/gpu/gpu.h"

namespace ZR {

class File;
class Image;
struct ShaderFile;

constexpr Int ShaderStages = 4;              // vertex, hull, domain, pixel
constexpr Int ShaderImageSlots = 20;         // texture slots per stage
constexpr Int ShaderBufferSlots = 32;        // constant-buffer slots per stage
constexpr Int ShaderSamplerSlots = 16;       // sampler slots per stage
constexpr Int ShaderBufferMaxSize = 65536;   // bytes a stage can read of one buffer

/******************************************************************************/
// Records

// Counts every change of what techniques bind: cache entries, images of
// shader images, buffer variants, stage samplers, the tessellation switch. A
// technique bound at the current count is bound still.
extern UInt ShaderBindEpoch;
// Counts every write into a constant buffer's copy: a technique that
// uploaded its buffers at the current count has nothing to upload.
extern UInt ShaderParamWrites;

// One run of bytes copied when a parameter is set from CPU data: cpu_offset
// into the caller's data, gpu_offset from the parameter's first byte.
struct ShaderTranslation {
  Int cpu_offset, gpu_offset, size;
};
static_assert(sizeof(ShaderTranslation) == 12, "three 32-bit integers, as stored");

// A named constant buffer: its CPU copy in the GPU layout, uploaded only
// when a setter marked it changed. Variants: smaller uploads of the same
// block for draws that use only its start (instanced matrix lists); each
// variant's buffer has the block's full size, since a block bound shorter
// than it reads undefined values, and uploads only its own bytes.
struct ConstantBuffer {
  struct Part {
    Int size = 0;
    Gpu::Buffer* buffer = nullptr;
  };

  Bool changed = false;
  Int size = 0;         // 0: no file declared it yet
  Int bound_size = 0;   // bytes of the variant in use
  Gpu::Buffer* bound_buffer = nullptr;
  Byte* data = nullptr; // size + 16 bytes: setters of up to 16 bytes may write past the last parameter
  Str8 name;
  Mems<Part> parts;

  ConstantBuffer() = default;
  ~ConstantBuffer();
  ConstantBuffer(const ConstantBuffer&) = delete;
  ConstantBuffer& operator=(const ConstantBuffer&) = delete;

  void create(Int size);     // the CPU copy and the first variant; fatal when the GPU refuses
  Bool addPart(Int size);    // one more variant uploading size bytes; refused (false) outside 1..the buffer's size
  Bool setPart(Int index);   // false: no such variant, or already bound
  void setParts(Int count);  // keeps the first count variants (at least one), releasing the rest
  void upload() {  // sends the bound variant's bytes when changed
    if (changed) send();
  }

 private:
  void send();
};
template <> struct IsRelocatable<ConstantBuffer> : std::true_type {};

// A named value inside a constant buffer. Matrices are written transposed:
// GPU row r holds column r of the engine matrix, so a `Matrix` is three
// float4 rows {orientation column r, position r}.
struct ShaderParam {
  Byte* data = nullptr;      // the first byte inside the buffer's CPU copy
  Int cpu_size = 0;          // bytes of the caller's layout (all elements); 0: not declared
  Int gpu_size = 0;          // bytes spanned in the buffer; sized setters never write past it
  Int elements = 0;          // array length, 1 for a plain value
  Bool* changed = nullptr;   // the owning buffer's flag
  Bool in_buffer = false;    // data lies in a buffer (a loaded parameter)
  Bool element_ready = false;  // an element of an array parameter ("Color[1]")
  Mems<ShaderTranslation> translation;  // per run, gpu offsets from data
  Mems<ShaderTranslation> merged;       // the same runs sorted and joined
  Str8 name;

  ShaderParam() = default;
  ~ShaderParam();
  ShaderParam(const ShaderParam&) = delete;
  ShaderParam& operator=(const ShaderParam&) = delete;

  // Setters; each marks the buffer changed when it writes. Those of up to
  // 16 bytes write without looking at gpu_size (the buffer's spare bytes
  // keep them inside the copy); the others write nothing into a smaller
  // parameter, and the indexed ones nothing for a negative index.
  void set(const Color& c);
  void set(const Vec4& v) { write(&v, 16); }
  void set(const Vec2& v) { write(&v, 8); }
  void set(const Vec& v) { write(&v, 12); }
  void set(const IntVec2& v) { set(Vec2(Flt(v.x), Flt(v.y))); }
  void set(Int i) { set(Flt(i)); }
  void set(Flt f) { write(&f, 4); }
  void set(const Matrix3& m);
  void set(const Matrix4& m);
  void set(const Matrix& m) {
    if (gpu_size >= 48) writeMatrix(data, m);
  }
  void set(const Matrix& a, const Matrix& b);
  void set(const Matrix& a, const Matrix& b, Int index);
  void set(const Vec& v, Int index);
  void set(CPtr data);  // the caller's layout (cpu_size bytes), copied run by run
  void setConditional(Flt f);
  void setConditional(const Vec& v);
  void setConditional(const Color& c);

  // The three float4 rows of m transposed, at dest; marks the buffer
  // changed. The 12 floats of m (x, y, z, pos) as three 4-wide loads a, b,
  // c: row 0 is (a0, a3, b2, c1), row 1 (a1, b0, b3, c2), row 2 (a2, b1, c0, c3).
  void writeMatrix(Byte* dest, const Matrix& m) {
    const Flt* f = &m.x.x;
    __m128 a = _mm_loadu_ps(f), b = _mm_loadu_ps(f + 4), c = _mm_loadu_ps(f + 8);
    __m128 u = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 1, 3, 2));  // b2 b3 c1 c2
    __m128 r0 = _mm_shuffle_ps(a, u, _MM_SHUFFLE(2, 0, 3, 0));
    __m128 r1 = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)), u, _MM_SHUFFLE(3, 1, 2, 0));
    __m128 r2 = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)), c, _MM_SHUFFLE(3, 0, 2, 0));
    Flt* d = reinterpret_cast<Flt*>(dest);
    _mm_storeu_ps(d, r0);
    _mm_storeu_ps(d + 4, r1);
    _mm_storeu_ps(d + 8, r2);
    touch();
  }
  void touch() {  // marks the owning buffer changed
    *changed = true;
    ShaderParamWrites++;
  }

 private:
  void write(CPtr src, Int bytes);
};
template <> struct IsRelocatable<ShaderParam> : std::true_type {};


// A named texture input: the image bound to it, null for none. `Image::del`
// unbinds a deleted image from every one of them. Set it through `set`.
struct ShaderImage {
  const Image* image = nullptr;
  Str8 name;

  void set(const Image* img) {
    if (img != image) image = img, ShaderBindEpoch++;
  }
  const Image* get() const { return image; }
};
template <> struct IsRelocatable<ShaderImage> : std::true_type {};

// One stage's compiled code: GLSL text until its stage program is made on
// first use, then only the program. `samplers` gives, per texture slot, the
// sampler slot the code reads it with (0xFF: none), from the code's
// "//samplers" line.
struct ShaderCode {
  Mems<Byte> code;
  Gpu::Shader* shader = nullptr;
  Byte samplers[ShaderImageSlots];

  ShaderCode();
  ~ShaderCode();
  ShaderCode(const ShaderCode&) = delete;
  ShaderCode& operator=(const ShaderCode&) = delete;
};
template <> struct IsRelocatable<ShaderCode> : std::true_type {};

// Reads a code's "//samplers t:s ..." line into map (texture slot to
// sampler slot, 0xFF for none); text that is not such a line leaves 0xFF.
void ShaderSamplerMap(const Byte* code, Int bytes, Byte (&map)[ShaderImageSlots]);

struct ShaderImageBind {
  Int slot;
  ShaderImage* image;
};
struct ShaderBufferBind {
  Int slot;
  ConstantBuffer* buffer;
};

// What the technique quads (`ShaderTech::draw`: the post passes, the
// lights' and the sky's full-target quads) asked of the rasteriser since
// the program began: the quads, those that covered their whole target and
// the target pixels they covered. A frame's benchmark reads the difference.
struct TechQuadCounters {
  ULong passes = 0, full = 0, pixels = 0;
};
extern TechQuadCounters TechQuads;

// One technique. Its stage programs and pipeline are made when it is first
// found (`ShaderFile::findTech`); binding goes through the per-stage caches
// of the shader runtime, so repeated draws with the same technique and
// resources make no redundant GPU calls.
struct ShaderTech {
  Str8 name;
  Int code[ShaderStages] = {-1, -1, -1, -1};  // per stage; not below the stage's code count: none
  Mems<ShaderImageBind> image_binds[ShaderStages];
  Mems<ShaderBufferBind> buffer_binds[ShaderStages];
  Mems<ConstantBuffer*> buffers;  // every buffer of the four lists once, in order of first mention
  Gpu::Shader* shaders[ShaderStages] = {};  // copies of the codes' programs (not owned)
  Gpu::Pipeline* pipeline = nullptr;        // vertex and pixel stages
  Gpu::Pipeline* pipeline_tess = nullptr;   // with hull and domain, when the technique has them
  Byte samplers[ShaderStages][ShaderImageSlots];
  UInt bound_epoch = ~0u;      // ShaderBindEpoch when begin last bound everything
  UInt uploaded_writes = ~0u;  // ShaderParamWrites when begin last uploaded its buffers

  ShaderTech();
  ~ShaderTech();
  ShaderTech(const ShaderTech&) = delete;
  ShaderTech& operator=(const ShaderTech&) = delete;

  Bool tessellated() const { return shaders[1] != nullptr; }

  // Binding for a draw: shaders, images, then uploads and buffers. Nothing
  // bound or written since this technique's last begin costs two compares.
  void begin() {
    if (bound_epoch != ShaderBindEpoch || uploaded_writes != ShaderParamWrites) beginChanged();
  }
  void setShadersAndImages();  // the shader and image half of begin
  void commitBuffers();        // the buffer half: uploads changed buffers and binds them
  void updateBuffers();        // uploads every changed buffer, binding nothing
  void setPSImages();          // the pixel stage's images only

  // One quad with this technique through the batcher: the image as "Col",
  // over rect (screen units; null: the active viewport). False when nothing
  // could be reserved.
  Bool draw(const Image* image, const Rect* rect = nullptr);
  Bool draw(const Image* image, const Rect* rect, const Rect& tex);  // explicit texture coordinates

 private:
  void beginChanged();
};
template <> struct IsRelocatable<ShaderTech> : std::true_type {};

/******************************************************************************/
// Maps and lookups
// Keyed by name, case-sensitive; a lookup that misses creates an empty
// element (size or cpu_size 0 until a file declares it).

extern Map<Str8, ConstantBuffer> ConstantBuffers;
extern Map<Str8, ShaderParam> ShaderParams;
extern Map<Str8, ShaderImage> ShaderImages;

// A declared parameter, or null. A missing name with "[i]" names element i
// of an array parameter: it is made once, under the full name, and shares
// the array's bytes. A part before "[" of 1024 characters or more gives null.
ShaderParam* FindShaderParam(CChar8* name);
ShaderParam* GetShaderParam(CChar8* name);  // fatal when missing
ShaderImage* GetShaderImage(CChar8* name);  // fatal when missing (never created here)

// Unbinds image from every shader image and from the batcher (`Image::del`);
// takes the map's lock.
void UnbindShaderImages(const Image& image);

// Empties the three maps. Every shader file must be gone (the "Shader" cache
// deleted); parameter and image pointers held anywhere become invalid. The
// running program never calls it; tests start each case afresh with it.
void ShaderMapsDel();

/******************************************************************************/
// Files and the "Shader" cache

struct ShaderFile {
  Mems<ShaderCode> codes[ShaderStages];
  Mems<ShaderTech> techs;  // ascending by case-sensitive name, as stored

  ShaderFile() = default;
  ~ShaderFile() { del(); }
  ShaderFile(const ShaderFile&) = delete;
  ShaderFile& operator=(const ShaderFile&) = delete;

  // The file at the shader folder (`MainShader.path`) + name, from the pak
  // set or the disk. False (and empty) when it is missing or damaged; a
  // declaration that differs from the maps', a texture slot of 20 or more,
  // a buffer slot of 32 or more or a technique naming an undeclared buffer
  // is fatal.
  Bool load(const Str& name);
  Bool load(File& f, const Str& name);  // name: for messages
  void del();

  // Null for an empty or unknown name, or a technique without vertex and
  // pixel programs; messages (when given) then tells an empty or unknown
  // name apart ("Technique not found in shader.").
  ShaderTech* findTech(const Str8& name, Str* messages = nullptr);
  ShaderTech* getTech(const Str8& name);  // fatal when not found (an empty name gives null)
};

extern Cache<ShaderFile> Shaders;

// Reads a file as `ShaderFile::load` would, changing nothing: false for a
// damaged file; otherwise fatal receives the text load would stop with
// against the maps as they are (empty when it would load).
Bool ShaderFileCheck(File& f, const Str& name, Str8& fatal);

// The text of a declaration that differs from an earlier one.
Str8 ShaderParamConflictText(const Str8& name, const Str& file);

} // namespace ZR
