#pragma once
// The GPU layer: one device and its immediate context, shaped like the
// Direct3D 11 device the engine was written against, on OpenGL 4.5 core.
//
// Two ways to a context: without a window, EGL on Mesa's surfaceless
// platform (tests, tools, servers); with one, a context on the application's
// window (the window layer's, which SDL makes ready for OpenGL). Either way the engine
// renders into textures: the back buffer is an offscreen texture that
// `present` blits, upside down, into the window. `glClipControl(upper left,
// zero to one)` gives Direct3D's conventions: row 0 of every texture is the
// top row, depth runs 0..1, viewports and scissor rectangles are measured
// from the top left, and `RasterDesc::front_ccw` false (clockwise front)
// means what it means on Direct3D.
//
// Threads. One context serves the process and `DisplayLock` carries it: the
// thread that takes the lock's outermost level makes the context current,
// giving up the last level releases it (which also flushes queued work).
// Every call of this layer takes the lock (it is recursive), so any thread
// may create, fill and read resources while another draws; a thread that
// issues many calls takes the lock once around them.
//
// Objects are plain pointers to records of this layer, created by `create...`
// (null on failure, with `lastError` saying why) and released by `release`,
// which nulls the caller's pointer. A view keeps its texture alive, as on
// Direct3D. Releasing after the device is gone only frees the record.
// Records of a deleted device stay inert: using them does nothing.
//
// State reaches GL through one cache that applies only what changed; every
// GL, EGL and SDL call of the layer is counted by kind (`counters`), and the
// cache counts the calls it skipped, so tests and benchmarks read figures
// instead of guessing.
//
// Numbers kept from the engine's files and tables: formats are DXGI format
// numbers, and the enumerations below keep Direct3D 11's values where the
// engine stores or prints them (filters, comparison functions, blend
// factors, stencil operations, topologies, bind flags).
//
// Sections:
//   1. Formats            2. Device and counters     3. Presentation
//   4. Buffers            5. Textures and views      6. Samplers
//   7. State objects      8. Input layouts           9. Shaders and pipelines
//  10. Binding and draws 11. Copies, clears, resolve 12. Fences

#include "core/str.h"
#include "core/mem_c.h"
#include "core/types.h"
#include "math/rect.h"
#include "math/vec.h"

namespace ZR {
struct OsWindow;
}

namespace ZR::Gpu {

/******************************************************************************/
// 1. Formats
// DXGI numbers. The layer holds a GL internal format, transfer format and
// type, and swizzle for each; `formatInfo` is null for the others.

enum class Format : UInt {
  Unknown = 0,
  R32G32B32A32_FLOAT = 2, R32G32B32A32_UINT = 3, R32G32B32A32_SINT = 4,
  R32G32B32_FLOAT = 6, R32G32B32_UINT = 7, R32G32B32_SINT = 8,
  R16G16B16A16_FLOAT = 10, R16G16B16A16_UNORM = 11, R16G16B16A16_UINT = 12, R16G16B16A16_SNORM = 13,
  R16G16B16A16_SINT = 14,
  R32G32_FLOAT = 16, R32G32_UINT = 17, R32G32_SINT = 18,
  R10G10B10A2_UNORM = 24, R10G10B10A2_UINT = 25, R11G11B10_FLOAT = 26,
  R8G8B8A8_UNORM = 28, R8G8B8A8_UNORM_SRGB = 29, R8G8B8A8_UINT = 30, R8G8B8A8_SNORM = 31, R8G8B8A8_SINT = 32,
  R16G16_FLOAT = 34, R16G16_UNORM = 35, R16G16_UINT = 36, R16G16_SNORM = 37, R16G16_SINT = 38,
  R32_TYPELESS = 39, D32_FLOAT = 40, R32_FLOAT = 41, R32_UINT = 42, R32_SINT = 43,
  R24G8_TYPELESS = 44, D24_UNORM_S8_UINT = 45, R24_UNORM_X8_TYPELESS = 46,
  R8G8_UNORM = 49, R8G8_UINT = 50, R8G8_SNORM = 51, R8G8_SINT = 52,
  R16_TYPELESS = 53, R16_FLOAT = 54, D16_UNORM = 55, R16_UNORM = 56, R16_UINT = 57, R16_SNORM = 58, R16_SINT = 59,
  R8_UNORM = 61, R8_UINT = 62, R8_SNORM = 63, R8_SINT = 64, A8_UNORM = 65,
  BC1_TYPELESS = 70, BC1_UNORM = 71, BC1_UNORM_SRGB = 72,
  BC2_TYPELESS = 73, BC2_UNORM = 74, BC2_UNORM_SRGB = 75,
  BC3_TYPELESS = 76, BC3_UNORM = 77, BC3_UNORM_SRGB = 78,
  B5G6R5_UNORM = 85, B5G5R5A1_UNORM = 86, B8G8R8A8_UNORM = 87, B8G8R8X8_UNORM = 88,
  B8G8R8A8_UNORM_SRGB = 91, B8G8R8X8_UNORM_SRGB = 93,
  BC7_TYPELESS = 97, BC7_UNORM = 98, BC7_UNORM_SRGB = 99,
  B4G4R4A4_UNORM = 115,
  // Not Direct3D's: ETC2 and EAC blocks, which OpenGL holds (4.3 core) and
  // Direct3D has no number for, and luminance with alpha (font pages: two
  // channels read as L, L, L, A); taken from DXGI's unused numbers.
  ETC2_RGB8 = 120, ETC2_RGB8A1 = 121, ETC2_RGBA8_EAC = 122, L8A8_UNORM = 123,
};

// What a format can be used for (`FormatInfo::support`, `refuse`).
enum FormatUse : UInt {
  USE_TEXTURE = 1 << 0,        // sampled texture (2D, 3D, cube)
  USE_RENDER_TARGET = 1 << 1,  // colour attachment
  USE_DEPTH_STENCIL = 1 << 2,  // depth (and stencil) attachment
  USE_MULTISAMPLE = 1 << 3,    // multisampled render target or depth buffer
  USE_VERTEX = 1 << 4,         // vertex attribute
};

struct FormatInfo {
  Byte block;       // pixels per block side: 4 for block-compressed formats, else 1
  Byte bytes;       // bytes per pixel, or per block
  Byte depth_bits;  // 0 for colour formats
  Byte stencil_bits;
  Byte components;  // as a vertex attribute
  Bool integer;     // read as integers (no normalisation)
  UInt support;     // FormatUse bits
};
const FormatInfo* formatInfo(Format format);  // null: the layer cannot hold it

// Bytes of one row of blocks (or pixels) and of one 2D slice, as the layer
// packs staging textures and expects uploads when the pitch is given as 0.
Int rowPitch(Format format, Int width);
Int slicePitch(Format format, Int width, Int height);

// Tests, and devices that must look smaller: from now on a texture of the
// format whose bind flags ask for any of `uses` fails to be created, as on a
// device without that support. 0 clears the refusal.
void refuse(Format format, UInt uses);

/******************************************************************************/
// 2. Device and counters

struct DeviceDesc {
  OsWindow* window = nullptr;  // the window layer's window (it takes OpenGL contexts); null: EGL surfaceless
};

enum class DeviceResult : Byte {
  Ok,        // a 4.5 core context exists
  NoDevice,  // no OpenGL at all
  TooOld,    // OpenGL exists but not version 4.5 core
};

// Queried once at creation; the engine branches on this record only.
struct Caps {
  Bool software = false;         // the rasteriser runs on the CPU (llvmpipe and its kin)
  Int max_tex_size = 0;          // largest 2D texture side
  Int max_tex_3d_size = 0;
  Int max_cube_size = 0;
  Int max_samples = 0;           // of colour and depth targets alike
  Int max_render_targets = 0;    // simultaneous colour targets
  Int max_anisotropy = 1;
  Int max_uniform_bindings = 0;  // uniform-buffer binding points
  Int max_uniform_blocks = 0;    // blocks per stage (the smallest stage)
  Int max_uniform_size = 0;      // bytes of one block
  Int max_texture_units = 0;     // units of all stages together
  Int max_stage_units = 0;       // units one stage may read (the smallest stage)
  Bool present_srgb = false;     // presenting encodes the linear back buffer with the sRGB curve (the window's framebuffer is sRGB-capable)
  Str8 renderer, vendor, version;
};

DeviceResult create(const DeviceDesc& desc);  // the device; Ok also when it is software: the caller decides
void del();                                   // ends the context; the GL library stays loaded
Bool created();
const Caps& caps();
OsWindow* window();      // the window the device presents to, null without one
CChar8* lastError();     // text of the last failure of this layer ("" when none)
void flush();            // sends queued work to the GPU

// GL, EGL and SDL calls of the layer by kind.
enum class Call : Byte {
  Query,     // glGet*, status queries
  Create,    // objects created
  Delete,    // objects deleted
  State,     // fixed-function state: enables, blend, depth, stencil, raster, viewport, scissor
  Bind,      // pipelines, vertex arrays, buffers, units, samplers, framebuffers
  Upload,    // data to buffers and textures
  Download,  // data from buffers and textures
  Map,       // map and unmap
  Copy,      // buffer, image and framebuffer copies
  Clear,
  Draw,
  Shader,    // compile, link, introspection
  Sync,      // fences, flush, finish
  Context,   // make current, release
  Window,    // swap, swap interval, gamma, display modes, full screen
  Num,
};

struct Counters {
  ULong calls[Int(Call::Num)] = {};
  ULong skipped = 0;  // setter calls the cache answered without GL

  ULong operator[](Call c) const { return calls[Int(c)]; }
  ULong total() const;
  Counters operator-(const Counters& earlier) const;
};
Counters counters();  // a snapshot

/******************************************************************************/
// 3. Presentation
// The swap chain is one offscreen back buffer (Format::R8G8B8A8_UNORM);
// `present` blits it upside down into the window and swaps. At most one
// frame waits ahead of the GPU: presenting first waits until the GPU has
// finished the frame presented before (as a device with a frame latency of
// one does), so the CPU never runs frames ahead of what is shown. Without a
// window, presenting only flushes.

struct SwapChainDesc {
  IntVec2 size{0, 0};     // back-buffer size in pixels (at least 1x1 is made)
  Int refresh_num = 0;    // refresh rate wanted in full screen, 0/0: any
  Int refresh_den = 0;
  Int buffers = 2;        // the engine's choice of buffering; GL's window buffering is the driver's
  Bool windowed = true;
};

Bool swapChainCreate(const SwapChainDesc& desc);
Bool swapChainResize(const SwapChainDesc& desc);  // a new back buffer; the old one lives while referenced
void swapChainDel();
const SwapChainDesc& swapChain();
struct Texture;
Texture* backBuffer();  // the current back buffer with a reference added (release it), null without a chain
Bool present(Int sync_interval);  // 0 immediate, 1 vertical sync; false when the window refused
// Whether presents with vertical sync wait for the display's refresh: not
// without a window, nor where the driver refuses the interval or takes it
// and ignores it (the offscreen driver).
Bool presentWaits();

// Monitors (the windowing library's displays by index; none before its
// video part has started).
Int outputs();
Int outputModes(Int output, IntVec2* sizes, Int max);  // every mode's size; a 0x0 mode gives the desktop size; -1: none
IntVec2 desktopSize(Int output);  // 0x0 when unknown
// Exclusive full screen of the window in the display mode nearest to size
// (0x0: the window's size); false without a window or when refused.
Bool setFullScreen(Bool full, IntVec2 size = IntVec2(0, 0));
IntVec2 fullScreenSize();  // the window's full-screen mode (a 0x0 mode: the desktop size); 0x0 without a window
Bool desktopModeSet(IntVec2 size);  // change the desktop resolution for a full-screen window
Bool desktopModeRestore();
// The window's gamma ramp, 256 entries per channel (red, green, blue);
// false without a window or where the driver refuses it.
Bool gammaGet(UShort ramp[3][256]);
Bool gammaSet(const UShort ramp[3][256]);

/******************************************************************************/
// 4. Buffers

enum class Usage : Byte {
  Default,    // GPU only; filled by `update` and copies
  Immutable,  // GPU only; filled once at creation
  Dynamic,    // CPU writes by mapping (WriteDiscard, WriteNoOverwrite)
  Staging,    // CPU reads and writes by mapping; a copy source and target
};

// Direct3D's numbers.
enum BindFlag : UInt {
  BIND_VERTEX = 0x1,
  BIND_INDEX = 0x2,
  BIND_UNIFORM = 0x4,
  BIND_SHADER_RESOURCE = 0x8,
  BIND_RENDER_TARGET = 0x20,
  BIND_DEPTH_STENCIL = 0x40,
};
enum CpuAccess : UInt {
  CPU_WRITE = 0x10000,
  CPU_READ = 0x20000,
};

struct BufferDesc {
  Int bytes = 0;
  Usage usage = Usage::Default;
  UInt bind = 0;  // BindFlag bits
  UInt cpu = 0;   // CpuAccess bits
};

enum class MapMode : Byte {  // Direct3D's numbers
  Read = 1,              // staging
  Write = 2,             // staging
  ReadWrite = 3,         // staging
  WriteDiscard = 4,      // dynamic: the old contents are gone
  WriteNoOverwrite = 5,  // dynamic: keeps what the GPU may still read; the caller writes elsewhere
};

struct Buffer;
Buffer* createBuffer(const BufferDesc& desc, CPtr initial = nullptr);  // initial: desc.bytes bytes, or null
void release(Buffer*& buffer);
const BufferDesc* bufferDesc(const Buffer* buffer);  // null for null

// Maps the whole buffer; null when the usage does not allow the mode or it is
// already mapped. A mapped pointer stays valid across lock hand-overs.
Ptr map(Buffer* buffer, MapMode mode);
void unmap(Buffer* buffer);
// Writes bytes at offset (bytes < 0: to the end); nothing outside the buffer.
void update(Buffer* buffer, CPtr data, Int offset = 0, Int bytes = -1);

/******************************************************************************/
// 5. Textures and views
// A subresource is mip + layer * mips, layer being the cube face (0..5: +x,
// -x, +y, -y, +z, -z) or 0; a 3D texture has one layer per mip.

enum class TexKind : Byte { Tex2D, Tex3D, Cube };

struct TextureDesc {
  TexKind kind = TexKind::Tex2D;
  Int width = 0, height = 0;
  Int depth = 1;    // 3D only
  Int mips = 1;
  Int samples = 1;  // 2D only
  Format format = Format::Unknown;
  Usage usage = Usage::Default;
  UInt bind = BIND_SHADER_RESOURCE;  // BindFlag bits
  UInt cpu = 0;                      // CpuAccess bits (staging)
};

struct Box {  // a region of a subresource: left, top, front inclusive; right, bottom, back exclusive
  Int left = 0, top = 0, front = 0, right = 0, bottom = 0, back = 1;
};

// Data of one subresource: rows pitch bytes apart, slices slice_pitch apart
// (0: tightly packed).
struct SubresourceData {
  CPtr data = nullptr;
  Int pitch = 0;
  Int slice_pitch = 0;
};

struct Texture;
// initial: one entry per subresource in subresource order, or null.
Texture* createTexture(const TextureDesc& desc, const SubresourceData* initial = nullptr);
void release(Texture*& texture);
void addRef(Texture* texture);
const TextureDesc* textureDesc(const Texture* texture);  // null for null
inline Int Subresource(Int mip, Int layer, Int mips) { return mip + layer * mips; }

// Uploads into a subresource of a default texture (box null: all of it).
void update(Texture* texture, Int subresource, const Box* box, const SubresourceData& data);

// Staging textures live in CPU memory; a map returns their bytes with the
// pitches of `rowPitch` and `slicePitch`.
struct Mapped {
  Ptr data = nullptr;
  Int pitch = 0;
  Int slice_pitch = 0;
};
Bool map(Texture* texture, Int subresource, MapMode mode, Mapped& out);  // staging only
void unmap(Texture* texture, Int subresource);
// Reads a whole subresource of a default (single-sampled) texture into
// memory with the given pitches (0: tightly packed): one read-back without a
// staging copy. False for staging or multisampled textures and bad indexes.
Bool read(Texture* texture, Int subresource, const Mapped& dest);

enum class ViewKind : Byte { Default, Tex2D, Tex2DMS, Tex3D, Cube, Tex2DArray };

struct ViewDesc {
  Format format = Format::Unknown;  // Unknown: the texture's; a typeless depth texture reads its depth
  ViewKind kind = ViewKind::Default;
  Int mip = 0;
  Int mips = -1;    // -1: to the last level (shader views)
  Int layer = 0;    // first layer or face
  Int layers = -1;  // -1: to the last one
  Bool read_only_depth = false;    // depth views: tests may read, nothing writes depth
  Bool read_only_stencil = false;  // depth views: nothing writes stencil
};

struct ShaderView;  // a texture as shader input
struct TargetView;  // one level and layer as colour target
struct DepthView;   // one level and layer as depth(-stencil) target
ShaderView* createShaderView(Texture* texture, const ViewDesc* desc = nullptr);
TargetView* createTargetView(Texture* texture, const ViewDesc* desc = nullptr);
DepthView* createDepthView(Texture* texture, const ViewDesc* desc = nullptr);
void release(ShaderView*& view);
void release(TargetView*& view);
void release(DepthView*& view);
Texture* viewTexture(const ShaderView* view);
Texture* viewTexture(const TargetView* view);
Texture* viewTexture(const DepthView* view);

/******************************************************************************/
// 6. Samplers (Direct3D's filter, address and comparison numbers)

enum : UInt {  // filter bits: mip 0x1, mag 0x4, min 0x10 linear; 0x55 anisotropic; 0x80 comparison
  FILTER_MIN_MAG_MIP_POINT = 0x00,
  FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x01,
  FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x04,
  FILTER_MIN_POINT_MAG_MIP_LINEAR = 0x05,
  FILTER_MIN_LINEAR_MAG_MIP_POINT = 0x10,
  FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x11,
  FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
  FILTER_MIN_MAG_MIP_LINEAR = 0x15,
  FILTER_ANISOTROPIC = 0x55,
  FILTER_COMPARISON = 0x80,
};
enum : Byte { ADDRESS_WRAP = 1, ADDRESS_MIRROR = 2, ADDRESS_CLAMP = 3, ADDRESS_BORDER = 4, ADDRESS_MIRROR_ONCE = 5 };
enum : Byte {  // comparison functions
  CMP_NEVER = 1, CMP_LESS = 2, CMP_EQUAL = 3, CMP_LESS_EQUAL = 4,
  CMP_GREATER = 5, CMP_NOT_EQUAL = 6, CMP_GREATER_EQUAL = 7, CMP_ALWAYS = 8,
};

struct SamplerDesc {
  UInt filter = FILTER_MIN_MAG_MIP_LINEAR;
  Byte address_u = ADDRESS_CLAMP, address_v = ADDRESS_CLAMP, address_w = ADDRESS_CLAMP;
  Flt mip_lod_bias = 0;
  UInt max_anisotropy = 1;  // used by FILTER_ANISOTROPIC, clamped to the device's
  Byte comparison = CMP_NEVER;  // used by the comparison filters
  Flt border[4] = {0, 0, 0, 0};
  Flt min_lod = 0, max_lod = 3.402823466e38f;
};

struct Sampler;
Sampler* createSampler(const SamplerDesc& desc);
void release(Sampler*& sampler);

/******************************************************************************/
// 7. State objects (render target 0 blends; Direct3D's numbers)

enum : Byte {  // blend factors
  BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRC_COLOR = 3, BLEND_INV_SRC_COLOR = 4,
  BLEND_SRC_ALPHA = 5, BLEND_INV_SRC_ALPHA = 6, BLEND_DEST_ALPHA = 7, BLEND_INV_DEST_ALPHA = 8,
  BLEND_DEST_COLOR = 9, BLEND_INV_DEST_COLOR = 10, BLEND_SRC_ALPHA_SAT = 11,
  BLEND_FACTOR = 14, BLEND_INV_FACTOR = 15,
};
enum : Byte { BLEND_OP_ADD = 1, BLEND_OP_SUBTRACT = 2, BLEND_OP_REV_SUBTRACT = 3, BLEND_OP_MIN = 4, BLEND_OP_MAX = 5 };
enum : Byte {  // stencil operations
  STENCIL_KEEP = 1, STENCIL_ZERO = 2, STENCIL_REPLACE = 3, STENCIL_INCR_SAT = 4,
  STENCIL_DECR_SAT = 5, STENCIL_INVERT = 6, STENCIL_INCR = 7, STENCIL_DECR = 8,
};
enum : Byte { CULL_NONE = 1, CULL_FRONT = 2, CULL_BACK = 3 };
enum : Byte { FILL_WIREFRAME = 2, FILL_SOLID = 3 };

struct BlendDesc {
  Bool alpha_to_coverage = false;
  Bool enable = false;
  Byte src = BLEND_ONE, dest = BLEND_ZERO, op = BLEND_OP_ADD;
  Byte src_alpha = BLEND_ONE, dest_alpha = BLEND_ZERO, op_alpha = BLEND_OP_ADD;
  Byte write_mask = 0xF;  // 1 red, 2 green, 4 blue, 8 alpha
};

struct StencilFace {
  Byte fail = STENCIL_KEEP, depth_fail = STENCIL_KEEP, pass = STENCIL_KEEP, func = CMP_ALWAYS;
};
struct DepthStencilDesc {
  Bool depth = true;        // test (off also turns writing off)
  Bool depth_write = true;
  Byte depth_func = CMP_LESS;
  Bool stencil = false;
  Byte read_mask = 0xFF, write_mask = 0xFF;
  StencilFace front, back;
};

struct RasterDesc {
  Byte fill = FILL_SOLID;
  Byte cull = CULL_BACK;
  Bool front_ccw = false;   // false: clockwise triangles face the viewer
  Int depth_bias = 0;       // in units of the depth format's resolution
  Flt depth_bias_clamp = 0; // 0: none
  Flt slope_bias = 0;
  Bool depth_clip = true;
  Bool scissor = false;
  Bool multisample = false;
  Bool line_smooth = false;
};

struct BlendState;
struct DepthState;
struct RasterState;
BlendState* createBlendState(const BlendDesc& desc);
DepthState* createDepthState(const DepthStencilDesc& desc);
RasterState* createRasterState(const RasterDesc& desc);
void release(BlendState*& state);
void release(DepthState*& state);
void release(RasterState*& state);
const BlendDesc* stateDesc(const BlendState* state);  // null for null
const DepthStencilDesc* stateDesc(const DepthState* state);
const RasterDesc* stateDesc(const RasterState* state);

/******************************************************************************/
// 8. Input layouts
// Each semantic has one fixed attribute location, which the shaders declare:
// POSITION 0 (POSITION1 4), NORMAL 1, TANGENT 2, BINORMAL 3, TEXCOORD0..2
// 5..7, BLENDINDICES 8 (integer), BLENDWEIGHT 9, PSIZE 10, COLOR0 11, COLOR1 12.

struct InputElement {
  CChar8* semantic = nullptr;  // case-insensitive, as above
  Int index = 0;
  Format format = Format::Unknown;
  Int slot = 0;       // vertex buffer slot
  Int offset = 0;     // bytes into the vertex
  Int instance_step = 0;  // 0: per vertex; n: per n instances
};

Int SemanticLocation(CChar8* semantic, Int index);  // -1 for an unknown semantic

struct InputLayout;
InputLayout* createInputLayout(const InputElement* elements, Int count);  // null for unknown semantics or formats
void release(InputLayout*& layout);

/******************************************************************************/
// 9. Shaders and pipelines
// A stage shader is GLSL 4.50 source compiled as a separable program; a
// pipeline joins the stages of one technique. Bindings are fixed: uniform
// block (stage s, slot k) is binding 16*s + k, texture (s, k) is unit 20*s + k.

enum class Stage : Byte { Vertex, Hull, Domain, Pixel, Num };
constexpr Int UniformBinding(Stage stage, Int slot) { return 16 * Int(stage) + slot; }
constexpr Int TextureUnit(Stage stage, Int slot) { return 20 * Int(stage) + slot; }

struct Shader;
struct Pipeline;
// Null on failure; log receives the compiler's and linker's messages (also
// on success, where it is usually empty).
Shader* createShader(Stage stage, CChar8* source, Str8* log = nullptr);
void release(Shader*& shader);
Stage shaderStage(const Shader* shader);
// Vertex and pixel stages are needed; hull and domain go together or not at all.
Pipeline* createPipeline(Shader* vertex, Shader* hull, Shader* domain, Shader* pixel);
void release(Pipeline*& pipeline);

// What a linked stage declares, as GL lays it out (std140 blocks). The
// records hold only strings and numbers: they move as bytes in containers.
struct ShaderBlockInfo;
struct ShaderUniformInfo;
struct ShaderInputInfo;
} // namespace ZR::Gpu
namespace ZR {
template <> struct IsRelocatable<Gpu::ShaderBlockInfo> : std::true_type {};
template <> struct IsRelocatable<Gpu::ShaderUniformInfo> : std::true_type {};
template <> struct IsRelocatable<Gpu::ShaderInputInfo> : std::true_type {};
} // namespace ZR
namespace ZR::Gpu {

struct ShaderType {
  Byte base = 0;     // 0 float, 1 int, 2 uint, 3 bool, 4 double, 5 texture sampler
  Byte columns = 0;  // 1 for scalars and vectors
  Byte rows = 0;     // vector size
  Bool shadow = false;  // sampler: a comparison sampler
  TexKind tex = TexKind::Tex2D;  // sampler
  Bool multisample = false;      // sampler
};
struct ShaderBlockInfo {
  Str8 name;
  Int binding = 0;
  Int size = 0;  // bytes
};
struct ShaderUniformInfo {
  Str8 name;          // "[0]" kept for arrays, as GL reports it
  Int block = -1;     // index into blocks; -1 for plain uniforms (samplers)
  Int offset = -1;    // bytes into the block
  Int array_size = 1;
  Int array_stride = 0;
  Int matrix_stride = 0;
  Bool row_major = false;
  Int unit = -1;      // samplers: the unit bound in the source
  ShaderType type;
};
struct ShaderInputInfo {
  Str8 name;
  Int location = -1;
  ShaderType type;
};
struct ShaderReflection {
  Memc<ShaderBlockInfo> blocks;
  Memc<ShaderUniformInfo> uniforms;
  Memc<ShaderInputInfo> inputs;  // vertex stage inputs
};
Bool reflect(const Shader* shader, ShaderReflection& out);

/******************************************************************************/
// 10. Binding and draws
// The immediate context. Bindings keep their value until changed (or until
// the bound object is released, which unbinds it).

enum class Topology : Byte {  // Direct3D's numbers
  PointList = 1, LineList = 2, LineStrip = 3, TriangleList = 4, TriangleStrip = 5, PatchList3 = 35,
};

struct Viewport {
  Flt x = 0, y = 0, w = 0, h = 0;  // from the top left of the target, in pixels
  Flt min_depth = 0, max_depth = 1;
};

void setTopology(Topology topology);
void setInputLayout(InputLayout* layout);
void setVertexBuffer(Int slot, Buffer* buffer, Int stride, Int offset = 0);
void setIndexBuffer(Buffer* buffer, Bool bit16, Int offset = 0);
void setPipeline(Pipeline* pipeline);
void setUniformBuffer(Int binding, Buffer* buffer, Int offset = 0, Int bytes = -1);  // -1: to the end
void setTexture(Int unit, ShaderView* view);
void setSampler(Int unit, Sampler* sampler);
void setBlend(BlendState* state, const Vec4& factor, UInt sample_mask);
void setDepthStencil(DepthState* state, UInt stencil_ref);
void setRaster(RasterState* state);
void setViewport(const Viewport& viewport);
void setScissor(const RectI& rect);  // left, top, right, bottom in pixels from the top left
// Up to 8 colour targets and a depth target; null entries leave gaps.
void setTargets(TargetView* const* targets, Int count, DepthView* depth);

void draw(Int vertexes, Int first);
void drawIndexed(Int indexes, Int first_index, Int base_vertex);
void drawInstanced(Int vertexes, Int instances, Int first, Int first_instance);
void drawIndexedInstanced(Int indexes, Int instances, Int first_index, Int base_vertex, Int first_instance);

/******************************************************************************/
// 11. Copies, clears, resolve

// Whole resources of equal size and kind (Direct3D's CopyResource), and regions.
void copy(Buffer* dest, Buffer* src);
void copy(Buffer* dest, Int dest_offset, Buffer* src, Int src_offset, Int bytes);
void copy(Texture* dest, Texture* src);
// src_box null: the whole source subresource. Staging textures may be either side.
void copy(Texture* dest, Int dest_sub, Int x, Int y, Int z, Texture* src, Int src_sub, const Box* src_box);

// Clears reach the whole view; the scissor and the write masks do not apply.
void clear(TargetView* view, const Vec4& color);
enum : UInt { CLEAR_DEPTH = 1, CLEAR_STENCIL = 2 };
void clear(DepthView* view, UInt flags, Flt depth, Byte stencil);

// The multisampled src averaged into the single-sampled dest.
void resolve(Texture* dest, Int dest_sub, Texture* src, Int src_sub);

/******************************************************************************/
// 12. Fences

enum class FenceStatus : Byte { Signaled, Timeout, Failed };
struct Fence;
Fence* createFence();  // marks everything queued so far
FenceStatus wait(Fence* fence, Long timeout_ns);  // flushes first; 0 only asks
void release(Fence*& fence);

} // namespace ZR::Gpu
