#pragma once
// Inside the GPU layer: the GL entry points (each call counted by its kind),
// the device record with the state cache, and the object records. Nothing
// outside platform/gpu includes this.

#include <GL/glcorearb.h>

#include "core/thread.h"
#include "platform/gpu/gpu.h"

namespace ZR::Gpu {

/******************************************************************************/
// GL entry points, loaded from EGL or SDL at creation. X(kind, PFN name, name).
#define ZR_GL_FUNCTIONS(X)                                                                 \
  X(Query, GETERROR, GetError)                                                             \
  X(Query, GETINTEGERV, GetIntegerv)                                                       \
  X(Query, GETFLOATV, GetFloatv)                                                           \
  X(Query, GETSTRING, GetString)                                                           \
  X(Query, GETSTRINGI, GetStringi)                                                         \
  X(Query, CHECKNAMEDFRAMEBUFFERSTATUS, CheckNamedFramebufferStatus)                       \
  X(Query, GETNAMEDFRAMEBUFFERATTACHMENTPARAMETERIV, GetNamedFramebufferAttachmentParameteriv) \
  X(Create, CREATEBUFFERS, CreateBuffers)                                                  \
  X(Create, NAMEDBUFFERDATA, NamedBufferData)                                              \
  X(Create, CREATETEXTURES, CreateTextures)                                                \
  X(Create, GENTEXTURES, GenTextures)                                                      \
  X(Create, TEXTUREVIEW, TextureView)                                                      \
  X(Create, TEXTURESTORAGE2D, TextureStorage2D)                                            \
  X(Create, TEXTURESTORAGE3D, TextureStorage3D)                                            \
  X(Create, TEXTURESTORAGE2DMULTISAMPLE, TextureStorage2DMultisample)                      \
  X(Create, TEXTUREPARAMETERI, TextureParameteri)                                          \
  X(Create, TEXTUREPARAMETERIV, TextureParameteriv)                                        \
  X(Create, CREATESAMPLERS, CreateSamplers)                                                \
  X(Create, SAMPLERPARAMETERI, SamplerParameteri)                                          \
  X(Create, SAMPLERPARAMETERF, SamplerParameterf)                                          \
  X(Create, SAMPLERPARAMETERFV, SamplerParameterfv)                                        \
  X(Create, CREATEVERTEXARRAYS, CreateVertexArrays)                                        \
  X(Create, ENABLEVERTEXARRAYATTRIB, EnableVertexArrayAttrib)                              \
  X(Create, VERTEXARRAYATTRIBFORMAT, VertexArrayAttribFormat)                              \
  X(Create, VERTEXARRAYATTRIBIFORMAT, VertexArrayAttribIFormat)                            \
  X(Create, VERTEXARRAYATTRIBBINDING, VertexArrayAttribBinding)                            \
  X(Create, VERTEXARRAYBINDINGDIVISOR, VertexArrayBindingDivisor)                          \
  X(Create, CREATEFRAMEBUFFERS, CreateFramebuffers)                                        \
  X(Create, NAMEDFRAMEBUFFERTEXTURE, NamedFramebufferTexture)                              \
  X(Create, NAMEDFRAMEBUFFERTEXTURELAYER, NamedFramebufferTextureLayer)                    \
  X(Create, NAMEDFRAMEBUFFERDRAWBUFFERS, NamedFramebufferDrawBuffers)                      \
  X(Create, NAMEDFRAMEBUFFERREADBUFFER, NamedFramebufferReadBuffer)                        \
  X(Create, CREATEPROGRAMPIPELINES, CreateProgramPipelines)                                \
  X(Create, USEPROGRAMSTAGES, UseProgramStages)                                            \
  X(Create, FENCESYNC, FenceSync)                                                          \
  X(Delete, DELETEBUFFERS, DeleteBuffers)                                                  \
  X(Delete, DELETETEXTURES, DeleteTextures)                                                \
  X(Delete, DELETESAMPLERS, DeleteSamplers)                                                \
  X(Delete, DELETEVERTEXARRAYS, DeleteVertexArrays)                                        \
  X(Delete, DELETEFRAMEBUFFERS, DeleteFramebuffers)                                        \
  X(Delete, DELETEPROGRAM, DeleteProgram)                                                  \
  X(Delete, DELETEPROGRAMPIPELINES, DeleteProgramPipelines)                                \
  X(Delete, DELETESYNC, DeleteSync)                                                        \
  X(State, ENABLE, Enable)                                                                 \
  X(State, DISABLE, Disable)                                                               \
  X(State, BLENDFUNCSEPARATE, BlendFuncSeparate)                                           \
  X(State, BLENDEQUATIONSEPARATE, BlendEquationSeparate)                                   \
  X(State, BLENDCOLOR, BlendColor)                                                         \
  X(State, SAMPLEMASKI, SampleMaski)                                                       \
  X(State, COLORMASK, ColorMask)                                                           \
  X(State, DEPTHFUNC, DepthFunc)                                                           \
  X(State, DEPTHMASK, DepthMask)                                                           \
  X(State, STENCILFUNCSEPARATE, StencilFuncSeparate)                                       \
  X(State, STENCILOPSEPARATE, StencilOpSeparate)                                           \
  X(State, STENCILMASKSEPARATE, StencilMaskSeparate)                                       \
  X(State, POLYGONMODE, PolygonMode)                                                       \
  X(State, CULLFACE, CullFace)                                                             \
  X(State, FRONTFACE, FrontFace)                                                           \
  X(State, POLYGONOFFSET, PolygonOffset)                                                   \
  X(State, VIEWPORTINDEXEDF, ViewportIndexedf)                                             \
  X(State, DEPTHRANGEINDEXED, DepthRangeIndexed)                                           \
  X(State, SCISSORINDEXED, ScissorIndexed)                                                 \
  X(State, CLIPCONTROL, ClipControl)                                                       \
  X(State, PATCHPARAMETERI, PatchParameteri)                                               \
  X(State, PIXELSTOREI, PixelStorei)                                                       \
  X(Bind, BINDPROGRAMPIPELINE, BindProgramPipeline)                                        \
  X(Bind, BINDVERTEXARRAY, BindVertexArray)                                                \
  X(Bind, VERTEXARRAYVERTEXBUFFER, VertexArrayVertexBuffer)                                \
  X(Bind, VERTEXARRAYELEMENTBUFFER, VertexArrayElementBuffer)                              \
  X(Bind, BINDBUFFERRANGE, BindBufferRange)                                                \
  X(Bind, BINDBUFFERBASE, BindBufferBase)                                                  \
  X(Bind, BINDTEXTUREUNIT, BindTextureUnit)                                                \
  X(Bind, BINDSAMPLER, BindSampler)                                                        \
  X(Bind, BINDFRAMEBUFFER, BindFramebuffer)                                                \
  X(Upload, NAMEDBUFFERSUBDATA, NamedBufferSubData)                                        \
  X(Upload, TEXTURESUBIMAGE2D, TextureSubImage2D)                                          \
  X(Upload, TEXTURESUBIMAGE3D, TextureSubImage3D)                                          \
  X(Upload, COMPRESSEDTEXTURESUBIMAGE2D, CompressedTextureSubImage2D)                      \
  X(Upload, COMPRESSEDTEXTURESUBIMAGE3D, CompressedTextureSubImage3D)                      \
  X(Download, GETNAMEDBUFFERSUBDATA, GetNamedBufferSubData)                                \
  X(Download, GETTEXTURESUBIMAGE, GetTextureSubImage)                                      \
  X(Download, GETCOMPRESSEDTEXTURESUBIMAGE, GetCompressedTextureSubImage)                  \
  X(Map, MAPNAMEDBUFFERRANGE, MapNamedBufferRange)                                         \
  X(Map, UNMAPNAMEDBUFFER, UnmapNamedBuffer)                                               \
  X(Copy, COPYNAMEDBUFFERSUBDATA, CopyNamedBufferSubData)                                  \
  X(Copy, COPYIMAGESUBDATA, CopyImageSubData)                                              \
  X(Copy, BLITNAMEDFRAMEBUFFER, BlitNamedFramebuffer)                                      \
  X(Clear, CLEARNAMEDFRAMEBUFFERFV, ClearNamedFramebufferfv)                               \
  X(Clear, CLEARNAMEDFRAMEBUFFERFI, ClearNamedFramebufferfi)                               \
  X(Clear, CLEARNAMEDFRAMEBUFFERIV, ClearNamedFramebufferiv)                               \
  X(Draw, DRAWARRAYSINSTANCEDBASEINSTANCE, DrawArraysInstancedBaseInstance)                \
  X(Draw, DRAWELEMENTSINSTANCEDBASEVERTEXBASEINSTANCE, DrawElementsInstancedBaseVertexBaseInstance) \
  X(Draw, DRAWELEMENTS, DrawElements)                                                      \
  X(Shader, CREATESHADERPROGRAMV, CreateShaderProgramv)                                    \
  X(Shader, GETPROGRAMIV, GetProgramiv)                                                    \
  X(Shader, GETPROGRAMINFOLOG, GetProgramInfoLog)                                          \
  X(Shader, GETPROGRAMINTERFACEIV, GetProgramInterfaceiv)                                  \
  X(Shader, GETPROGRAMRESOURCEIV, GetProgramResourceiv)                                    \
  X(Shader, GETPROGRAMRESOURCENAME, GetProgramResourceName)                                \
  X(Shader, GETUNIFORMIV, GetUniformiv)                                                    \
  X(Shader, VALIDATEPROGRAMPIPELINE, ValidateProgramPipeline)                              \
  X(Shader, GETPROGRAMPIPELINEIV, GetProgramPipelineiv)                                    \
  X(Shader, GETPROGRAMPIPELINEINFOLOG, GetProgramPipelineInfoLog)                          \
  X(Sync, FLUSH, Flush)                                                                    \
  X(Sync, FINISH, Finish)                                                                  \
  X(Sync, CLIENTWAITSYNC, ClientWaitSync)

// One entry point that counts its calls. The counters are plain: every GL
// call happens under DisplayLock.
extern Counters CallCounts;

template <Call K, typename F> struct GlFunction;
template <Call K, typename R, typename... A> struct GlFunction<K, R(APIENTRYP)(A...)> {
  R(APIENTRYP fn)(A...) = nullptr;
  R operator()(A... a) const {
    ++CallCounts.calls[Int(K)];
    return fn(a...);
  }
};

struct GlApi {
#define ZR_GL_DECLARE(kind, upper, name) GlFunction<Call::kind, PFNGL##upper##PROC> name;
  ZR_GL_FUNCTIONS(ZR_GL_DECLARE)
#undef ZR_GL_DECLARE
};
extern GlApi gl;

// Loads every entry point through the window library's or EGL's lookup; false
// when one is missing (its name in lastError).
Bool LoadGl(void* (*lookup)(CChar8* name));

inline void Count(Call kind, ULong n = 1) { CallCounts.calls[Int(kind)] += n; }
inline void Skip() { ++CallCounts.skipped; }

/******************************************************************************/
// Failures. Errors of creation calls are read once after the call and turned
// into the layer's text; caller mistakes set the text without a GL call.

void SetError(CChar8* what);  // lastError = what, and the log
Bool CheckGl(CChar8* what);   // drains glGetError; false (and SetError) when there was one

/******************************************************************************/
// Formats: the GL side of each DXGI number.

struct GlFormat {
  Format format;
  GLenum internal;   // sized internal format
  GLenum transfer;   // format of pixel transfers
  GLenum type;       // type of pixel transfers (0 for block formats)
  GLint swizzle[4];  // 0: identity
  FormatInfo info;
  Bool swap_24_8;    // transfers rotate D24S8 between GL's and DXGI's bit order
  Bool srgb;
  // As a vertex attribute: size (or GL_BGRA), type, normalised; size 0: not one.
  GLint attr_size;
  GLenum attr_type;
  Bool attr_normalized;
};
const GlFormat* FindGlFormat(Format format);  // null when the layer cannot hold it
void InitFormats();  // refusals cleared, block formats checked against the device's extensions
UInt RefusedUses(Format format);  // FormatUse bits `refuse` took away

/******************************************************************************/
// Object records. Every record carries the device generation it was made in;
// a record of an older generation is inert.

extern UInt Generation;  // changes at every create and del
extern Bool DeviceCreated;  // created(), for the layer's own hot paths
inline Bool Live(UInt gen) { return gen == Generation; }

struct Buffer {
  UInt gen;
  GLuint name;
  BufferDesc desc;
  MapMode mapped;  // 0 when not mapped
  Ptr map_data;
};

struct Texture {
  UInt gen;
  GLuint name;
  GLenum target;
  TextureDesc desc;
  const GlFormat* fmt;
  Int refs;         // the creator and every view
  Byte* staging;    // staging textures: every subresource in CPU memory
  Int subresources; // mips x layers
  Byte* mapped;     // staging: per-subresource map flags
};

struct ShaderView {
  UInt gen;
  Texture* texture;
  GLuint name;  // a texture view of its own
  ViewDesc desc;
};

struct TargetView {
  UInt gen;
  Texture* texture;
  Int mip, layer;
  Bool layered;  // attach one layer of a cube, 3D or array texture
};

struct DepthView {
  UInt gen;
  Texture* texture;
  Int mip, layer;
  Bool layered;
  Bool read_only_depth, read_only_stencil;
};

struct Sampler {
  UInt gen;
  GLuint name;
  SamplerDesc desc;
};

// Blend states keep their GL values, so that a change costs only compares.
struct GlBlend {
  Bool enable, alpha_to_coverage;
  Byte mask;
  ULong funcs;  // source, destination, alpha source, alpha destination: 16 bits each
  UInt ops;     // colour and alpha equations: 16 bits each
  ULong rest;   // ops, enable, alpha to coverage and mask in one word: one compare tells whether any changed
};
struct BlendState {
  BlendDesc desc;
  GlBlend gl;
};
struct DepthState { DepthStencilDesc desc; };
struct RasterState { RasterDesc desc; };

constexpr Int MaxVertexSlots = 8;
constexpr Int MaxTargets = 8;

struct InputLayout {
  UInt gen;
  InputLayout *prev, *next;  // every live layout, so that a released buffer leaves none of them
  GLuint vao;
  UInt slots;  // bit per vertex-buffer slot the layout reads
  // What the vertex array holds now, compared with the context's bindings at each draw.
  struct Bound { Buffer* buffer; Int stride, offset; } bound[MaxVertexSlots];
  Buffer* index;
};

struct Shader {
  UInt gen;
  GLuint program;
  Stage stage;
  UInt outputs;  // a pixel stage's colour outputs, bit i for location i
};

struct Pipeline {
  UInt gen;
  GLuint name;
  UInt outputs;  // its pixel stage's
};

struct Fence {
  UInt gen;
  GLsync sync;
};

/******************************************************************************/
// The state cache: what GL holds now. Values a cache entry cannot know yet
// (after creation) are forced by `ResetCache`, which applies a known state.

constexpr Int MaxUnits = 192;
constexpr Int MaxUniformBindings = 96;

struct FramebufferEntry {
  TargetView* targets[MaxTargets];
  DepthView* depth;
  GLuint fbo;
  UInt used;      // the cache's clock at the last use
  UInt attached;  // colour attachments, bit i for attachment i
  UInt drawing;   // those its draw buffers name now
};

struct StateCache {
  // Fixed-function state as GL holds it.
  Bool blend = false, alpha_to_coverage = false;
  ULong blend_funcs = ULong(GL_ONE) | ULong(GL_ZERO) << 16 | ULong(GL_ONE) << 32 | ULong(GL_ZERO) << 48;
  UInt blend_ops = GL_FUNC_ADD | GL_FUNC_ADD << 16;
  ULong blend_rest = ~0ull;  // `GlBlend::rest` of the state applied last (none yet)
  Byte color_mask = 0xF;
  Vec4 blend_factor{0, 0, 0, 0};
  UInt sample_mask = 0xFFFFFFFF;
  Bool depth = false, depth_write = true, stencil = false;
  GLenum depth_func = GL_LESS;
  GLenum stencil_func[2] = {GL_ALWAYS, GL_ALWAYS};
  GLint stencil_ref = 0, stencil_ref_wanted = 0;
  GLuint stencil_read = 0xFF, stencil_write = 0xFF;
  GLenum stencil_op[2][3] = {{GL_KEEP, GL_KEEP, GL_KEEP}, {GL_KEEP, GL_KEEP, GL_KEEP}};
  GLenum polygon_mode = GL_FILL;
  Bool cull = false;
  GLenum cull_face = GL_BACK, front_face = GL_CCW;
  Bool offset = false;
  Flt offset_factor = 0, offset_units = 0;
  Bool depth_clamp = false, scissor = false, multisample = true, line_smooth = false;
  Viewport viewport;
  RectI scissor_rect{0, 0, 0, 0};
  GLint unpack_row = 0, unpack_height = 0, pack_row = 0, pack_height = 0;

  // What the engine set last.
  BlendState* blend_state = nullptr;
  DepthState* depth_state = nullptr;
  RasterState* raster_state = nullptr;
  Bool depth_read_only = false;  // the bound depth view allows no depth writes
  Bool stencil_read_only = false;
  Topology topology = Topology::TriangleList;
  InputLayout* layout = nullptr;
  GLuint vao = 0;
  struct VertexSlot { Buffer* buffer; Int stride, offset; } vertex[MaxVertexSlots] = {};
  Buffer* index = nullptr;
  Bool index16 = false;
  Int index_offset = 0;
  Pipeline* pipeline = nullptr;
  struct UniformSlot { Buffer* buffer; Int offset, bytes; } uniforms[MaxUniformBindings] = {};
  ShaderView* textures[MaxUnits] = {};
  Sampler* samplers[MaxUnits] = {};
  TargetView* targets[MaxTargets] = {};
  DepthView* depth_target = nullptr;
  GLuint draw_fbo = 0;
  UInt draw_attached = 0, draw_buffers = 0;  // the bound framebuffer's `attached` and `drawing`

  // Framebuffers by attachment set, oldest dropped first. A deferred frame
  // with water, shadow cascades and the post chain binds some 40 sets: a
  // smaller cache dropped and remade them every frame.
  FramebufferEntry fbos[64] = {};
  Int fbo_count = 0;
  UInt clock = 0;
  InputLayout empty = {};  // drawing without an input layout still needs a vertex array
  InputLayout* layouts = nullptr;  // every live layout
  GLuint blit_fbo[2] = {0, 0};  // read and draw sides of copies and resolves
};
extern StateCache Cache;

void ResetCache();  // forces the cache's state onto a new context
// The framebuffer of an attachment set, drawing into all of them (clears).
GLuint FramebufferFor(TargetView* const* targets, Int count, DepthView* depth);
// Before a draw: the bound framebuffer draws only into the targets the
// pipeline's pixel stage has outputs for. GL writes undefined values into a
// bound target that has none (llvmpipe whatever its stack held, NaNs
// included), while the engine binds a pass's targets once and draws
// techniques that write only some of them, the others keeping what they hold.
void PrepareDrawBuffers();
void ForgetTargets(const TargetView* target, const DepthView* depth);  // drops framebuffers using them
void ApplyDepthState();    // the depth-stencil state with the bound depth view's read-only flags
// Clears and blits ignore the scissor and the write masks, as on Direct3D:
// these switch them off around such a call and back.
struct RawWrites {
  RawWrites();
  ~RawWrites();
  Bool scissor, depth_write;
  Byte color_mask;
  GLuint stencil_write;
};
// Pixel-store rows for transfers; skips what GL already holds.
void UnpackRows(GLint row_pixels, GLint image_rows);
void PackRows(GLint row_pixels, GLint image_rows);

// Drops every context binding of an object being released.
void Unbind(const Buffer* buffer);
void Unbind(const ShaderView* view);
void Unbind(const Sampler* sampler);
void Unbind(const InputLayout* layout);
void Unbind(const Pipeline* pipeline);
void Unbind(const TargetView* view);
void Unbind(const DepthView* view);
void Unbind(const BlendState* state);
void Unbind(const DepthState* state);
void Unbind(const RasterState* state);

// Texture helpers shared by views, copies and clears.
Int TextureLayers(const Texture* texture);  // 6 for cubes, 1 otherwise
IntVec SubresourceSize(const Texture* texture, Int mip);
void ReleaseTexture(Texture* texture);  // one reference

} // namespace ZR::Gpu
