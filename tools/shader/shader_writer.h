#pragma once
// Our shader tool: builds "SHDR" shader files from GLSL 4.50 sources through
// the GPU layer, and writes such files from plain records for tests.
//
// A technique names one source per stage (vertex, hull, domain, pixel) with
// the defines it is compiled with. Each distinct source text becomes one
// code blob, shared by every technique that uses it; each blob is compiled
// once and each technique linked once, and a compiler or linker message
// fails the build. Buffer and parameter records come from the std140 layout
// GL reports for the blobs, texture slots from their units.
//
// What a source sees (the tool's prelude, after "#version 450"):
//   BUFFER(k)   layout of the stage's constant buffer k: "BUFFER(1) uniform
//               Colors { vec4 Color[4]; };" (k 0..15). GLSL reserves a
//               block's name: a buffer named like its parameter is declared
//               with a trailing underscore ("MatrixOC_"), which the file drops.
//   IMAGE(k)    layout of the stage's texture k: "IMAGE(0) uniform sampler2D Col;"
//   Sample(t, s, uv), SampleLod(t, s, uv, lod), SampleCmp(t, s, uvz),
//   SampleGrad(t, s, uv, dx, dy): read texture t with the stage's sampler
//               slot s (an integer 0..15); other reads of a texture are
//               refused, except texelFetch, which takes no sampler. A
//               texture read with two samplers is refused.
//   POSITION, NORMAL, TANGENT, BINORMAL, POSITION1, TEXCOORD0..2,
//   BLENDINDICES, BLENDWEIGHT, PSIZE, COLOR0, COLOR1: attribute locations
//               (vertex stage), as in "layout(location = TEXCOORD0) in vec2 uv;"
//   STAGE_VERTEX, STAGE_HULL, STAGE_DOMAIN, STAGE_PIXEL: the stage compiled.
// `#include "file"` inserts a file named relative to the including one.
//
// The list file the build reads has one technique per line:
//   Draw2DTexC  vs=draw2d.vs:TEX  ps=draw.ps:TEX,COLORED
// (stages vs, hs, ds, ps; after ':' defines, NAME or NAME=VALUE); '#' starts
// a comment.

#include "core/mem_c.h"
#include "core/str.h"
#include "graphics/shader.h"

namespace ZR {

class File;

namespace ShaderTool {

/******************************************************************************/
// The file as records, written as they stand (tests make damaged and edge
// files with them). Techniques are written in the order given.

struct ParamDesc {
  Str8 name;
  Int cpu_size = 0, gpu_size = 0, elements = 1;
  Int gpu_stride = 0, cpu_stride = 0;  // elements > 1
  Memc<ShaderTranslation> runs;        // all (elements <= 1) or element 0's; gpu offsets from the buffer's start
  Memc<Byte> default_bytes;            // empty: none
};
} // namespace ShaderTool
template <> struct IsRelocatable<ShaderTool::ParamDesc> : std::true_type {};
namespace ShaderTool {
struct BufferDesc {
  Str8 name;
  Int size = 0;
  Memc<ParamDesc> params;
};
} // namespace ShaderTool
template <> struct IsRelocatable<ShaderTool::BufferDesc> : std::true_type {};
namespace ShaderTool {
struct BindDesc {
  UInt slot = 0;
  Str8 name;
};
} // namespace ShaderTool
template <> struct IsRelocatable<ShaderTool::BindDesc> : std::true_type {};
namespace ShaderTool {
struct TechDesc {
  Str8 name;
  UInt code[ShaderStages] = {~0u, ~0u, ~0u, ~0u};
  Memc<BindDesc> images[ShaderStages], buffers[ShaderStages];
};
} // namespace ShaderTool
template <> struct IsRelocatable<ShaderTool::TechDesc> : std::true_type {};
namespace ShaderTool {
struct FileDesc {
  UInt version = 1, reserved = 0;
  Memc<BufferDesc> buffers;
  Memc<Str8> images;
  Memc<Str8> codes[ShaderStages];
  Memc<TechDesc> techs;
};

void WriteFile(const FileDesc& desc, File& f);

/******************************************************************************/
// Building from sources

struct StageSource {
  Str8 file;           // in the source folder; also the name in messages
  Str8 text;           // when set, the source itself (file then only names it)
  Memc<Str8> defines;  // "NAME" or "NAME=VALUE"

  Bool is() const { return file.is() || text.is(); }
};
} // namespace ShaderTool
template <> struct IsRelocatable<ShaderTool::StageSource> : std::true_type {};
namespace ShaderTool {
struct Technique {
  Str8 name;
  StageSource stages[ShaderStages];
};
} // namespace ShaderTool
template <> struct IsRelocatable<ShaderTool::Technique> : std::true_type {};
namespace ShaderTool {
struct Build {
  Str8 name;          // of the file, for messages
  Str8 folder;        // where sources and includes are read ("" or ending in '/')
  Memc<Technique> techs;
  Memc<Str8> params;  // parameters the file must declare: stubs stand in for those the sources lack
  Bool pairs = true;  // refuse a technique with a hull stage and no domain stage, or the reverse
};

// The list file into build (its folder becomes the source folder).
Bool ReadList(CChar8* path, Build& build, Str8& error);
// Compiles, links, reflects: the file's records. Needs the GPU device (made
// on EGL when there is none).
Bool Compile(const Build& build, FileDesc& out, Str8& error);
Bool Write(const Build& build, File& out, Str8& error);
Bool Write(const Build& build, CChar8* path, Str8& error);
// Several files at once (builds[i] into paths[i]): a source they share is
// compiled once, and a combination of stages linked once.
Bool Write(const Build* builds, CChar8* const* paths, Int n, Str8& error);

// The pass files of mesh parts, in the order of `ShaderPassFiles`
// ("Simple" .. "Blend Light"): every technique name the selection can build
// (graphics/shader_pass.h), each with "mesh.vs" and "mesh.ps" of folder and
// the defines of what each stage reads of the name's digits (listed at the
// top of those sources), so that names share the codes of their stages.
void PassBuilds(CChar8* folder, Build (&builds)[12]);

} // namespace ShaderTool

} // namespace ZR
