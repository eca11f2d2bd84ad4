// Sections: writing records | sources | reflection | compiling | list files
// | pass files | stubs of the main shader

#include "tools/shader/shader_writer.h"

#include <cstdlib>
#include <cstring>

#include "core/file.h"
#include "core/thread.h"
#include "graphics/main_shader.h"
#include "graphics/shader_pass.h"
#include "platform/gpu/gpu.h"

namespace ZR::ShaderTool {

/******************************************************************************/
// Writing records

static void PutBindings(File& f, const Memc<BindDesc>& list) {
  f.putVarUInt(UInt(list.elms()));
  for (const BindDesc& b : list) {
    f.put(b.slot);
    f.putStr(Str(b.name));
  }
}

// The order of the writes is the file format. A technique refers to its code by position in
// d.codes, so those lists go out in the order in which compile() filled them.
void WriteFile(const FileDesc& d, File& f) {
  f.put("SHDR", 4);
  f.put(d.version);
  f.putVarUInt(d.reserved);
  f.putVarUInt(UInt(d.buffers.elms()));
  for (const BufferDesc& b : d.buffers) {
    f.putStr(Str(b.name));
    f.put(UInt(b.size));
    f.putVarUInt(UInt(b.params.elms()));
    for (const ParamDesc& p : b.params) {
      f.putStr(Str(p.name));
      f.put(UInt(p.cpu_size));
      f.put(UInt(p.gpu_size));
      f.put(UInt(p.elements));
      // Plain values and arrays have different records: a plain one has just a run count of
      // variable length, an array has both strides and a 16-bit run count. The element count
      // written before tells which form follows.
      if (p.elements <= 1) {
        f.putVarUInt(UInt(p.runs.elms()));
      } else {
        f.put(UShort(p.gpu_stride));
        f.put(UShort(p.cpu_stride));
        f.put(UShort(p.runs.elms()));
      }
      for (const ShaderTranslation& t : p.runs) f.put(t);
      f.putByte(p.default_bytes.elms() ? 1 : 0);
      if (p.default_bytes.elms()) f.put(p.default_bytes.data(), p.default_bytes.elms());
    }
  }
  f.putVarUInt(UInt(d.images.elms()));
  for (const Str8& i : d.images) f.putStr(Str(i));
  for (const auto& list : d.codes) {
    f.putVarUInt(UInt(list.elms()));
    for (const Str8& code : list) {
      f.putVarUInt(UInt(code.length()));
      f.put(code(), code.length());
    }
  }
  f.putVarUInt(UInt(d.techs.elms()));
  for (const TechDesc& t : d.techs) {
    f.putStr(Str(t.name));
    for (UInt c : t.code) f.put(c);
    for (const auto& list : t.images) PutBindings(f, list);
    for (const auto& list : t.buffers) PutBindings(f, list);
  }
}

/******************************************************************************/
// Sources

namespace {

CChar8* const StageKey[ShaderStages] = {"vs", "hs", "ds", "ps"};
CChar8* const StageName[ShaderStages] = {"vertex", "hull", "domain", "pixel"};

// Text put between "#version" and the source. BUFFER(k) and IMAGE(k) turn a slot of the stage into
// GL's numbering by adding the stage's first binding or unit; Reflect() subtracts the same bases
// to get the slots back.
Str8 Prelude(Int stage) {
  static CChar8* const defines[ShaderStages] = {"STAGE_VERTEX", "STAGE_HULL", "STAGE_DOMAIN", "STAGE_PIXEL"};
  Str8 p("#define ");
  (p += defines[stage]) += " 1\n";
  (((p += "#define BUFFER(k) layout(std140, binding = ") += Gpu::UniformBinding(Gpu::Stage(stage), 0)) += " + (k))\n");
  (((p += "#define IMAGE(k) layout(binding = ") += Gpu::TextureUnit(Gpu::Stage(stage), 0)) += " + (k))\n");
  // GLSL's combined samplers take no separate sampler, so the argument is dropped; ScanSamplers()
  // reads it from the source text instead.
  p += "#define Sample(t, s, uv) texture(t, uv)\n"
       "#define SampleLod(t, s, uv, lod) textureLod(t, uv, lod)\n"
       "#define SampleCmp(t, s, uvz) texture(t, uvz)\n"
       "#define SampleGrad(t, s, uv, dx, dy) textureGrad(t, uv, dx, dy)\n";
  if (stage == 0) {
    static CChar8* const semantics[] = {"POSITION", "NORMAL", "TANGENT", "BINORMAL", "POSITION1", "TEXCOORD0",
                                        "TEXCOORD1", "TEXCOORD2", "BLENDINDICES", "BLENDWEIGHT", "PSIZE", "COLOR0",
                                        "COLOR1"};
    // A semantic's name becomes its place in the list, POSITION 0 and TEXCOORD0 5, so reordering
    // the list changes the numbers the sources see.
    for (Int i = 0; i < Elms(semantics); i++) ((((p += "#define ") += semantics[i]) += " ") += i) += "\n";
    p += "out gl_PerVertex { vec4 gl_Position; };\n";
  }
  return p;
}

Bool ReadText(const Str8& path, Str8& text) {
  File f;
  if (!f.readStdTry(Str(path)())) return false;
  Memc<Char8> buffer;
  // One more byte for the closing zero. The text is then taken as a C string, so it ends at the
  // first zero byte.
  buffer.setNum(Int(f.size()) + 1);
  f.get(buffer.data(), Int(f.size()));
  buffer.last() = 0;
  text = buffer.data();
  return f.ok();
}

// A source with its includes expanded; files lists every file read, its
// position being the source-string number of the "#line" directives.
struct Source {
  Str8 text;
  Memc<Str8> files;
};

Bool Expand(const Str8& folder, const Str8& name, const Str8& text, Source& out, Int depth, Str8& error) {
  // Taken before the includes below add their own files, so that the later "#line" directives
  // still name this one. A file included twice is listed twice.
  Int index = out.files.elms();
  out.files.New() = name;
  ((out.text += "#line 1 ") += index) += "\n";
  CChar8* p = text();
  for (Int line = 1; *p; line++) {
    CChar8* end = p;
    while (*end && *end != '\n') end++;
    CChar8* s = p;
    while (s < end && (*s == ' ' || *s == '\t')) s++;
    static const char key[] = "#include";
    if (end - s > 8 && !std::strncmp(s, key, 8)) {
      // strchr() searches past the end of the line, so both quotes are checked against end.
      CChar8* q0 = std::strchr(s, '"');
      CChar8* q1 = q0 && q0 < end ? std::strchr(q0 + 1, '"') : nullptr;
      // The top source has depth 0, so includes nest at most eight deep; a file that includes
      // itself ends here with an error instead of recursing on.
      if (!q1 || q1 >= end || depth >= 8) {
        ((((error = name) += ":") += line) += ": a broken or too deep #include");
        return false;
      }
      // Relative to the including file.
      Str8 include = name;
      // Clipped to its folder part, with the separator: in "a/mesh.vs" the include "b.h" becomes
      // "a/b.h".
      Int dir = include.length();
      while (dir > 0 && include[dir - 1] != '/' && include[dir - 1] != '\\') dir--;
      include.clip(dir);
      for (CChar8* c = q0 + 1; c < q1; c++) include += *c;
      Str8 body;
      if (!ReadText(folder + include(), body)) {
        (((((error = name) += ":") += line) += ": can't read ") += include);
        return false;
      }
      if (!Expand(folder, include, body, out, depth + 1, error)) return false;
      ((((out.text += "\n#line ") += line + 1) += " ") += index) += "\n";
    } else {
      for (CChar8* c = p; c < end; c++) out.text += *c;
      out.text += '\n';
    }
    p = *end ? end + 1 : end;
  }
  return true;
}

Bool Same(const Str8& a, const Str8& b) { return !std::strcmp(a(), b()); }
Bool Same(const Str8& a, CChar8* b) { return !std::strcmp(a(), b); }

Bool IsIdentStart(Char8 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
Bool IsIdent(Char8 c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

struct SamplerUse {
  Str8 texture;
  Int sampler;
};

} // namespace
} // namespace ZR::ShaderTool
namespace ZR {
// A specialization has to stand in a namespace that encloses the template, so the tool's
// namespaces are closed and reopened around it. It must also come before the first use that would
// instantiate the general template.
template <> struct IsRelocatable<ShaderTool::SamplerUse> : std::true_type {};
template <> struct IsRelocatable<ShaderTool::Source> : std::true_type {};
} // namespace ZR
namespace ZR::ShaderTool {
namespace {

// The sampler slot each texture is read with, from the Sample* calls; other
// reads of a texture are refused (their sampler would be whatever the unit
// holds).
Bool ScanSamplers(const Str8& text, Memc<SamplerUse>& uses, Str8& error) {
  // A plain text scan without preprocessing: calls inside an inactive #if count too, and the
  // macros of Prelude() must not be in the text, since their own texture() calls would be refused.
  CChar8* p = text();
  auto skip_space = [&] {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
  };
  while (*p) {
    if (p[0] == '/' && p[1] == '/') {
      while (*p && *p != '\n') p++;
      continue;
    }
    if (p[0] == '/' && p[1] == '*') {
      CChar8* e = std::strstr(p + 2, "*/");
      p = e ? e + 2 : p + std::strlen(p);
      continue;
    }
    if (!IsIdentStart(*p)) {
      p++;
      continue;
    }
    Str8 word;
    while (IsIdent(*p)) word += *p++;
    CChar8* after = p;
    skip_space();
    if (*p != '(') {
      p = after;
      continue;
    }
    Bool sample = Same(word, "Sample") || Same(word, "SampleLod") || Same(word, "SampleCmp") || Same(word, "SampleGrad");
    if (!sample) {
      // The test goes by prefix, so textureLod() and a source's own function whose name starts
      // with "texture" are refused alike. The three exceptions ask for a texture's properties and
      // use no sampler.
      Bool read = !std::strncmp(word(), "texture", 7) && std::strcmp(word(), "textureSize") &&
                  std::strcmp(word(), "textureSamples") && std::strcmp(word(), "textureQueryLevels");
      if (read) {
        ((error = "read textures through Sample, SampleLod, SampleCmp or SampleGrad, not ") += word) += "()";
        return false;
      }
      // p stays at the bracket, so calls within the arguments are scanned next.
      continue;
    }
    p++;
    skip_space();
    Str8 texture;
    while (IsIdent(*p)) texture += *p++;
    skip_space();
    // -1 stands for no number and fails the range check. The digit loop stops once the value
    // reaches 100, so a long number can't overflow and is refused as well.
    Int sampler = -1;
    if (*p == ',') {
      p++;
      skip_space();
      if (*p >= '0' && *p <= '9')
        for (sampler = 0; *p >= '0' && *p <= '9' && sampler < 100; p++) sampler = sampler * 10 + (*p - '0');
      skip_space();
    }
    if (!texture.is() || !InRange(sampler, ShaderSamplerSlots) || *p != ',') {
      ((error = word) += "(): name the texture, then a sampler slot 0..15");
      return false;
    }
    Bool known = false;
    // A texture keeps one sampler for the whole source, because Blob holds a single sampler per
    // image slot.
    for (const SamplerUse& u : uses)
      if (!Compare(u.texture(), texture(), true)) {
        known = true;
        if (u.sampler != sampler) {
          ((((((error = "texture ") += texture) += " is read with samplers ") += u.sampler) += " and ") += sampler);
          return false;
        }
      }
    if (!known) uses.New() = SamplerUse{texture, sampler};
  }
  return true;
}

/******************************************************************************/
// Reflection

struct Blob {
  Int stage = 0;
  Str8 text;    // compiled as it stands; the file's code adds the "//samplers" line
  Str8 legend;  // source-string numbers and their files, for messages
  Str8 user;    // the first technique using it
  Memc<SamplerUse> uses;
  Gpu::Shader* shader = nullptr;
  Memc<BindDesc> images, buffers;
  Memc<BufferDesc> decls;  // the buffers it declares
  // Sampler by image slot, 0xFF where no sampler is known; not set before Reflect().
  Byte samplers[ShaderImageSlots];
};

} // namespace
} // namespace ZR::ShaderTool
namespace ZR {
template <> struct IsRelocatable<ShaderTool::Blob> : std::true_type {};
} // namespace ZR
namespace ZR::ShaderTool {
namespace {

Bool SameRuns(const Memc<ShaderTranslation>& a, const Memc<ShaderTranslation>& b) {
  return a.elms() == b.elms() && !std::memcmp(a.data(), b.data(), size_t(a.elms()) * sizeof(ShaderTranslation));
}

Bool SameParam(const ParamDesc& a, const ParamDesc& b) {
  return Same(a.name, b.name) && a.cpu_size == b.cpu_size && a.gpu_size == b.gpu_size && a.elements == b.elements &&
         a.gpu_stride == b.gpu_stride && a.cpu_stride == b.cpu_stride && SameRuns(a.runs, b.runs);
}

Bool SameBuffer(const BufferDesc& a, const BufferDesc& b) {
  if (a.size != b.size || a.params.elms() != b.params.elms()) return false;
  // Compared by position, so the same parameters in another order make a different buffer.
  for (Int i = 0; i < a.params.elms(); i++)
    if (!SameParam(a.params[i], b.params[i])) return false;
  return true;
}

// One uniform of a block in the engine's two layouts: on the GPU as GL laid
// it out (std140), on the CPU the same values packed tightly (a vec3 array
// element takes 12 bytes, a row-major 4x3 matrix its 48).
Bool MakeParam(const Gpu::ShaderUniformInfo& u, ParamDesc& p, Str8& error) {
  p.name = u.name;
  // The last three characters read one by one: each within the name's length.
  const Int n = p.name.length();
  // GL names an array by its first element, as in "Bones[0]". The suffix is cut off; a '[' that
  // remains belongs to an array of arrays and a '.' to a struct member, and both are refused
  // below.
  Bool array = n > 3 && p.name[n - 3] == '[' && p.name[n - 2] == '0' && p.name[n - 1] == ']';
  if (array) p.name.clip(p.name.length() - 3);
  if (std::strchr(p.name(), '.') || std::strchr(p.name(), '[') || u.type.base > 3 || !u.type.rows) {
    ((error = "parameter ") += u.name) += ": only scalars, vectors, matrices and arrays of them";
    return false;
  }
  Bool matrix = u.type.columns > 1;
  // A matrix is handled as a list of vectors in memory order. A row-major one with 4 columns and 3
  // rows gives 3 vectors of 4 components at stride 16: 48 bytes on the CPU and 2 * 16 + 16 = 48 on
  // the GPU.
  Int vectors = matrix ? (u.row_major ? u.type.rows : u.type.columns) : 1;
  Int comps = matrix ? (u.row_major ? u.type.columns : u.type.rows) : u.type.rows;
  Int vector_stride = matrix ? u.matrix_stride : comps * 4;
  Int cpu_element = vectors * comps * 4;
  Int gpu_element = (vectors - 1) * vector_stride + comps * 4;
  p.elements = array ? u.array_size : 1;
  p.cpu_size = cpu_element * p.elements;
  // The last element counts without its padding. A vec3 array of 4 has GPU stride 16 and size 3 *
  // 16 + 12 = 60, against 4 * 12 = 48 on the CPU.
  p.gpu_size = (p.elements - 1) * u.array_stride + gpu_element;
  if (p.elements > 1) {
    p.gpu_stride = u.array_stride;
    p.cpu_stride = cpu_element;
    // WriteFile() stores both strides in 16 bits.
    if (p.gpu_stride > 0xFFFF || p.cpu_stride > 0xFFFF) {
      ((error = "parameter ") += p.name) += ": array elements too large";
      return false;
    }
  }
  // Runs of one element (all of them for a plain value), joined where they
  // follow each other in both layouts.
  for (Int v = 0; v < vectors; v++) {
    // A row-major 4x3 matrix ends as a single run of 48 bytes. The columns of a column-major mat3
    // stay three runs of 12, because the GPU leaves 4 bytes between them.
    ShaderTranslation t{v * comps * 4, u.offset + v * vector_stride, comps * 4};
    if (p.runs.elms() && p.runs.last().cpu_offset + p.runs.last().size == t.cpu_offset &&
        p.runs.last().gpu_offset + p.runs.last().size == t.gpu_offset)
      p.runs.last().size += t.size;
    else
      p.runs.New() = t;
  }
  return true;
}

// GLSL reserves a block's name, so a block named like its one parameter
// ("MatrixOC") is declared with an underscore after the name, which the
// file drops.
Str8 BufferName(const Str8& block) {
  Str8 name = block;
  // A name that is just "_" is kept, and of several trailing underscores one is removed.
  if (name.length() > 1 && name[name.length() - 1] == '_') name.clip(name.length() - 1);
  return name;
}

// The blob's textures, samplers and buffers, from what GL reports.
Bool Reflect(Blob& b, Str8& error) {
  Gpu::ShaderReflection r;
  if (!Gpu::reflect(b.shader, r)) {
    error = "reflection failed";
    return false;
  }
  // 0xFF in every slot means not sampled; CodeText() leaves such slots out.
  std::memset(b.samplers, 0xFF, sizeof(b.samplers));
  for (const Gpu::ShaderUniformInfo& u : r.uniforms) {
    if (u.block >= 0 || u.type.base != 5) continue;
    // A unit outside the stage's own range, such as one that belongs to another stage, gives a
    // slot out of range and an error instead of a wrong binding.
    Int slot = u.unit - Gpu::TextureUnit(Gpu::Stage(b.stage), 0);
    if (!InRange(slot, ShaderImageSlots)) {
      ((error = "texture ") += u.name) += " has no unit of this stage: declare it with IMAGE(slot)";
      return false;
    }
    b.images.New() = BindDesc{UInt(slot), u.name};
    for (const SamplerUse& s : b.uses)
      if (Same(s.texture, u.name)) b.samplers[slot] = Byte(s.sampler);
  }
  for (Int i = 0; i < r.blocks.elms(); i++) {
    const Gpu::ShaderBlockInfo& k = r.blocks[i];
    Int slot = k.binding - Gpu::UniformBinding(Gpu::Stage(b.stage), 0);
    if (!InRange(slot, 16)) {
      ((error = "buffer ") += k.name) += " has no binding of this stage: declare it with BUFFER(slot), slot 0..15";
      return false;
    }
    BufferDesc& d = b.decls.New();
    d.name = BufferName(k.name);
    d.size = k.size;
    for (const Gpu::ShaderUniformInfo& u : r.uniforms)
      if (u.block == i && !MakeParam(u, d.params.New(), error)) return false;
    b.buffers.New() = BindDesc{UInt(slot), d.name};
  }
  return true;
}

// The blob's buffers into a file's: each once, declared alike everywhere,
// each parameter in one buffer.
Bool Declare(const Blob& b, Memc<BufferDesc>& buffers, Str8& error) {
  for (const BufferDesc& d : b.decls) {
    Bool known = false;
    for (const BufferDesc& e : buffers)
      if (Same(e.name, d.name)) {
        known = true;
        if (!SameBuffer(e, d)) {
          ((error = "buffer ") += d.name) += " is declared differently in another source";
          return false;
        }
      }
    if (known) continue;
    // The new buffer is checked against those already taken, so a name shared by two of them is
    // found whichever comes first.
    for (const BufferDesc& e : buffers)
      for (const ParamDesc& p : e.params)
        for (const ParamDesc& q : d.params)
          if (Same(p.name, q.name)) {
            (((((error = "parameter ") += q.name) += " is in two buffers, ") += e.name) += " and ") += d.name;
            return false;
          }
    BufferDesc& n = buffers.New();
    n.name = d.name;
    n.size = d.size;
    for (const ParamDesc& q : d.params) {
      ParamDesc& c = n.params.New();
      c.name = q.name;
      c.cpu_size = q.cpu_size, c.gpu_size = q.gpu_size, c.elements = q.elements;
      c.gpu_stride = q.gpu_stride, c.cpu_stride = q.cpu_stride;
      for (const ShaderTranslation& t : q.runs) c.runs.New() = t;
      for (Byte x : q.default_bytes) c.default_bytes.New() = x;
    }
  }
  return true;
}

/******************************************************************************/
// Compiling

Str8 Where(const Build& build, const Str8& tech, Int stage) {
  Str8 w = build.name.is() ? build.name : Str8("shader");
  ((((w += ": technique ") += tech) += ", ") += StageName[stage]) += " stage";
  return w;
}

Bool MakeSource(const Build& build, const StageSource& src, Int stage, Blob& out, Str8& error) {
  Str8 body = src.text;
  // Text given with the stage wins over its file; the file is not read then.
  if (!body.is() && !ReadText(build.folder + src.file(), body)) {
    ((error = "can't read ") += build.folder) += src.file;
    return false;
  }
  Source expanded;
  if (!Expand(build.folder, src.file.is() ? src.file : Str8("source"), body, expanded, 0, error)) return false;
  if (!ScanSamplers(expanded.text, out.uses, error)) return false;
  out.stage = stage;
  // GLSL wants "#version" ahead of everything but comments and blanks, and CodeText() counts on it
  // being the first line.
  out.text = "#version 450\n";
  out.text += Prelude(stage);
  for (const Str8& d : src.defines) {
    Str8 line("#define ");
    // "MATERIALS=2" becomes "#define MATERIALS 2" and "SKIN" becomes "#define SKIN".
    for (CChar8* c = d(); *c; c++) line += *c == '=' ? ' ' : *c;
    (out.text += line) += "\n";
  }
  out.text += expanded.text;
  for (Int i = 0; i < expanded.files.elms(); i++) ((((out.legend += i ? ", " : "") += i) += " = ") += expanded.files[i]);
  return true;
}

// The code as written to the file: a line such as "//samplers 0:3 2:1" after the first one says
// that image slot 0 is read with sampler 3 and slot 2 with sampler 1. It is added here and not to
// b.text, which is what blobs are compared by.
Str8 CodeText(const Blob& b) {
  Str8 samplers;
  for (Int slot = 0; slot < ShaderImageSlots; slot++)
    if (b.samplers[slot] != 0xFF) ((((samplers += " ") += slot) += ":") += Int(b.samplers[slot]));
  if (!samplers.is()) return b.text;
  Int first = Int(std::strchr(b.text(), '\n') - b.text()) + 1;
  Str8 code;
  for (Int i = 0; i < first; i++) code += b.text[i];
  ((code += "//samplers") += samplers) += "\n";
  code += b.text() + first;
  return code;
}

Int CompareTech(const Technique* const& a, const Technique* const& b) { return Compare(a->name(), b->name(), true); }

// Stub parameters: a block of what the sources lack, so that the file
// declares every name asked for. Matrices by name, arrays by index.
Str8 StubBlock(const Build& build, const Memc<BufferDesc>& buffers) {
  Memc<Str8> names;
  Memc<Int> elements;  // 0: plain
  for (const Str8& wanted : build.params) {
    Str8 base = wanted;
    Int count = 0;
    if (CChar8* b = std::strchr(wanted(), '[')) {
      base.clip(Int(b - wanted()));
      // The number in brackets is an index, so "Name[5]" asks for 6 elements.
      count = Max(1, std::atoi(b + 1) + 1);
    }
    Bool declared = false;
    for (const BufferDesc& d : buffers)
      for (const ParamDesc& p : d.params) declared |= Same(p.name, base);
    if (declared) continue;
    Int at = 0;
    while (at < names.elms() && !Same(names[at], base)) at++;
    if (at == names.elms()) names.New() = base, elements.New() = 0;
    // The largest index asked for decides: with "Name[2]" and "Name[5]" the array gets 6.
    elements[at] = Max(elements[at], count);
  }
  if (!names.elms()) return Str8();
  Str8 text("BUFFER(15) uniform StubParams {\n");
  // The stub's main() adds up one component of each parameter, so the stage reads every one and
  // does not just declare it.
  Str8 use;
  for (Int i = 0; i < names.elms(); i++) {
    CChar8* n = names[i]();
    // "ShdMatrix4" names also start with "ShdMatrix", so matrix4 is kept apart and picks mat4 over
    // mat4x3 below. Names that match none of the tests become vec4.
    Bool matrix4 = !std::strncmp(n, "ShdMatrix4", 10) || !std::strcmp(n, "MatrixProj");
    Bool matrix = matrix4 || !std::strncmp(n, "Matrix", 6) || !std::strncmp(n, "ShdMatrix", 9);
    ((((text += "  ") += matrix4 ? "layout(row_major) mat4" : matrix ? "layout(row_major) mat4x3" : "vec4") += " ") += n);
    if (elements[i]) ((text += "[") += elements[i]) += "]";
    text += ";\n";
    ((use += " + ") += n) += elements[i] ? (matrix ? "[0][0].x" : "[0].x") : (matrix ? "[0].x" : ".x");
  }
  text += "};\nlayout(location = 0) out vec4 stub_result;\nvoid main() { stub_result = vec4(0.0";
  (text += use) += "); }\n";
  return text;
}

// Sources compiled, reflected and linked once however many techniques and
// files use them: a build of thousands of techniques over a handful of
// sources costs a handful of compiles.
struct SourceEntry {
  Str8 key;  // stage, file, defines and text as given
  Int blob;
};

} // namespace
} // namespace ZR::ShaderTool
namespace ZR {
template <> struct IsRelocatable<ShaderTool::SourceEntry> : std::true_type {};
} // namespace ZR
namespace ZR::ShaderTool {
namespace {

// Holds what has been compiled and linked so far, so that several compile() calls on one object
// share it. Blobs are referred to by index and not by pointer, as the list grows. blob() and
// link() use the GPU and run while compile() holds DisplayLock.
struct Compiler {
  Memc<SourceEntry> sources;
  Memc<Blob> blobs;
  Memc<IntVec4> linked;  // blob per stage (-1 none) of each pipeline already linked

  Compiler() = default;
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;
  ~Compiler() {
    MutexLocker lock(DisplayLock);
    for (Blob& b : blobs) Gpu::release(b.shader);
  }

  // The blob of a technique's stage, compiled and reflected when new; -1
  // with error on failure.
  Int blob(const Build& build, const Str8& tech, const StageSource& src, Int stage, Str8& error) {
    Str8 key;
    (((key += Char8('0' + stage)) += src.file) += "\n");
    for (const Str8& d : src.defines) (key += d) += ",";
    (key += "\n") += src.text;
    for (const SourceEntry& e : sources)
      if (Same(e.key, key)) return e.blob;
    Blob b;
    Str8 why;
    if (!MakeSource(build, src, stage, b, why)) {
      (((error = Where(build, tech, stage)) += ": ") += why);
      return -1;
    }
    Int at = -1;
    // Different keys can give the same final text, for example two files of equal content, and
    // then share the compiled blob.
    for (Int i = 0; i < blobs.elms() && at < 0; i++)
      if (blobs[i].stage == stage && Same(blobs[i].text, b.text)) at = i;
    if (at < 0) {
      Str8 log;
      b.shader = Gpu::createShader(Gpu::Stage(stage), b.text(), &log);
      b.user = tech;
      if (!b.shader) {
        (((((error = Where(build, tech, stage)) += ":\n") += log) += "(source strings: ") += b.legend) += ")";
        return -1;
      }
      at = blobs.elms();
      // Moved into the list before reflection, so that the destructor releases the shader if
      // Reflect() fails.
      blobs.New() = static_cast<Blob&&>(b);
      if (!Reflect(blobs[at], why)) {
        (((error = Where(build, tech, stage)) += ": ") += why);
        return -1;
      }
    }
    // Also recorded when the blob was found by its text, so the next request with this key needs
    // no source work.
    SourceEntry& e = sources.New();
    e.key = key;
    e.blob = at;
    return at;
  }

  // Links a technique's stages as they will run, once per combination.
  Bool link(const Build& build, const Str8& tech, const Int (&stage)[ShaderStages], Str8& error) {
    IntVec4 k(stage[0], stage[1], stage[2], stage[3]);
    for (const IntVec4& l : linked)
      if (l == k) return true;
    auto shader = [&](Int s) { return stage[s] >= 0 ? blobs[stage[s]].shader : nullptr; };
    Bool hull = shader(1), domain = shader(2);
    if (build.pairs && hull != domain) {
      ((error = Where(build, tech, hull ? 1 : 2)) += ": hull and domain stages go together");
      return false;
    }
    if (!shader(0) || !shader(3)) {
      ((error = Where(build, tech, shader(0) ? 3 : 0)) += ": a technique needs vertex and pixel stages");
      return false;
    }
    // Hull and domain are passed as a pair or not at all; with build.pairs unset a lone one is
    // tolerated and left out of this check.
    Gpu::Pipeline* p = Gpu::createPipeline(shader(0), hull && domain ? shader(1) : nullptr,
                                           hull && domain ? shader(2) : nullptr, shader(3));
    if (!p) {
      (((error = Where(build, tech, 0)) += ": can't link: ") += Gpu::lastError());
      return false;
    }
    // The link is a test. The file holds the stages' code and nothing of the pipeline, so it is
    // released at once.
    Gpu::release(p);
    linked.New() = k;
    return true;
  }

  Bool compile(const Build& build, FileDesc& out, Str8& error);
};

Bool Compiler::compile(const Build& build, FileDesc& out, Str8& error) {
  out = FileDesc();
  // Held to the end, since blob(), link() and the stub below all use the device.
  MutexLocker lock(DisplayLock);
  if (!Gpu::created() && Gpu::create(Gpu::DeviceDesc()) != Gpu::DeviceResult::Ok) {
    (error = "no OpenGL 4.5 device: ") += Gpu::lastError();
    return false;
  }
  // Techniques by name, each once.
  Memc<const Technique*> order;
  // Pointers are sorted, so build stays untouched and the order of the file's techniques does not
  // depend on the order in the list.
  for (const Technique& t : build.techs) order.New() = &t;
  order.sort(CompareTech);
  for (Int i = 1; i < order.elms(); i++)
    if (!CompareTech(order[i - 1], order[i])) {
      ((error = Where(build, order[i]->name, 0)) += ": the name is used twice");
      return false;
    }

  Memc<Int> tech_blob;  // per technique and stage: index in blobs, -1 none
  Memc<Int> used;       // the blobs of this file, in order of first use
  for (const Technique* t : order) {
    Int stage[ShaderStages];
    for (Int s = 0; s < ShaderStages; s++) {
      stage[s] = t->stages[s].is() ? blob(build, t->name, t->stages[s], s, error) : -1;
      // -1 stands for both an absent stage and a failure; the stage's own is() tells them apart.
      if (t->stages[s].is() && stage[s] < 0) return false;
      tech_blob.New() = stage[s];
      if (stage[s] >= 0) used.include(stage[s]);
    }
    if (!link(build, t->name, stage, error)) return false;
  }
  for (Int b : used) {
    Str8 why;
    if (!Declare(blobs[b], out.buffers, why)) {
      (((error = Where(build, blobs[b].user, blobs[b].stage)) += ": ") += why);
      return false;
    }
  }
  // Runs after all sources have declared their buffers, because the stub holds just the names
  // still missing.
  Str8 stub = StubBlock(build, out.buffers);
  if (stub.is()) {
    // This blob stays out of blobs and used: its buffer goes into the file's declarations, while
    // its code is written nowhere and no technique refers to it. It is therefore released here by
    // hand, on success and failure alike.
    Blob b;
    StageSource src;
    src.text = stub;
    b.user = "(stub parameters)";
    Str8 log;
    Bool ok = MakeSource(build, src, 3, b, error) && (b.shader = Gpu::createShader(Gpu::Stage::Pixel, b.text(), &log));
    if (ok) ok = Reflect(b, error) && Declare(b, out.buffers, error);
    else if (log.is()) error = log;
    Gpu::release(b.shader);
    if (!ok) return false;
  }
  Memc<Int> code;  // per blob: its index in its stage's code list, -1 when not in this file
  code.setNum(blobs.elms());
  for (Int& c : code) c = -1;
  for (Int i : used) {
    const Blob& b = blobs[i];
    // The index is read before the text is added, so the first pixel source gets 0.
    code[i] = out.codes[b.stage].elms();
    out.codes[b.stage].New() = CodeText(b);
    for (const BindDesc& img : b.images) {
      Bool known = false;
      for (const Str8& n : out.images) known |= Same(n, img.name);
      if (!known) out.images.New() = img.name;
    }
  }
  for (Int ti = 0; ti < order.elms(); ti++) {
    TechDesc& d = out.techs.New();
    d.name = order[ti]->name;
    for (Int s = 0; s < ShaderStages; s++) {
      Int at = tech_blob[ti * ShaderStages + s];
      if (at < 0) continue;
      const Blob& b = blobs[at];
      d.code[s] = UInt(code[at]);
      for (const BindDesc& i : b.images) d.images[s].New() = i;
      for (const BindDesc& k : b.buffers) d.buffers[s].New() = k;
    }
  }
  return true;
}

Bool WriteTo(const FileDesc& d, CChar8* path, Str8& error) {
  File f;
  if (!f.writeTry(Str(path)())) {
    (error = "can't write ") += path;
    return false;
  }
  WriteFile(d, f);
  if (!f.flush() || !f.ok()) {
    (error = "can't write ") += path;
    return false;
  }
  return true;
}

} // namespace

Bool Compile(const Build& build, FileDesc& out, Str8& error) {
  // The shaders live as long as c; out keeps text and tables, so they can go on return.
  Compiler c;
  return c.compile(build, out, error);
}

Bool Write(const Build& build, File& out, Str8& error) {
  FileDesc d;
  if (!Compile(build, d, error)) return false;
  WriteFile(d, out);
  return out.ok();
}

Bool Write(const Build& build, CChar8* path, Str8& error) {
  FileDesc d;
  return Compile(build, d, error) && WriteTo(d, path, error);
}

Bool Write(const Build* builds, CChar8* const* paths, Int n, Str8& error) {
  // One compiler for all the files, so a source shared between them is compiled once. On a failure
  // the files written earlier stay.
  Compiler c;
  for (Int i = 0; i < n; i++) {
    FileDesc d;
    if (!c.compile(builds[i], d, error) || !WriteTo(d, paths[i], error)) return false;
  }
  return true;
}

/******************************************************************************/
// List files

Bool ReadList(CChar8* path, Build& build, Str8& error) {
  Str8 text;
  if (!ReadText(Str8(path), text)) {
    (error = "can't read ") += path;
    return false;
  }
  Str8 folder(path);
  // -1 for a path without a folder, which leaves an empty folder name; "dir/list.txt" gives
  // "dir/".
  Int slash = -1;
  for (Int i = 0; i < folder.length(); i++)
    if (folder[i] == '/' || folder[i] == '\\') slash = i;
  folder.clip(slash + 1);
  build.folder = folder;
  CChar8* p = text();
  for (Int line = 1; *p; line++) {
    Memc<Str8> words;
    // A '#' ends the line's content even in the middle of a word, and names can't hold blanks.
    for (; *p && *p != '\n' && *p != '#'; ) {
      while (*p == ' ' || *p == '\t' || *p == '\r') p++;
      if (!*p || *p == '\n' || *p == '#') break;
      Str8& w = words.New();
      while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != '#') w += *p++;
    }
    while (*p && *p != '\n') p++;
    if (*p) p++;
    if (!words.elms()) continue;
    Technique& t = build.techs.New();
    t.name = words[0];
    for (Int i = 1; i < words.elms(); i++) {
      CChar8* w = words[i]();
      Int s = 0;
      while (s < ShaderStages && (std::strncmp(w, StageKey[s], 2) || w[2] != '=')) s++;
      // Refuses an unknown key, a stage given twice and an empty source such as "vs=". The first
      // test must stay first, as it guards the index into stages.
      if (s == ShaderStages || t.stages[s].is() || !w[3]) {
        (((((error = path) += ":") += line) += ": expected vs=, hs=, ds= or ps=source, each once, not ") += w);
        return false;
      }
      StageSource& src = t.stages[s];
      CChar8* colon = std::strchr(w + 3, ':');
      for (CChar8* c = w + 3; *c && c != colon; c++) src.file += *c;
      // "vs=mesh.vs:SKIN,GROUP=2" gives the file mesh.vs with the defines SKIN and GROUP=2. c
      // stands on the separator at each start, and empty defines as in "A,,B" are dropped.
      for (CChar8* c = colon; c && *c;) {
        Str8& d = src.defines.New();
        for (c++; *c && *c != ','; c++) d += *c;
        if (!d.is()) src.defines.removeLast();
      }
    }
  }
  return true;
}

/******************************************************************************/
// Pass files

namespace {

// A negative value means a define without one; 0 is written as "NAME=0".
void Define(Memc<Str8>& list, CChar8* name, Int value = -1) {
  Str8& d = list.New();
  d = name;
  if (value >= 0) (d += "=") += value;
}

// The defines of a technique's two mesh stages (see mesh.vs and mesh.ps):
// each stage gets only what it reads, so that names differing in digits a
// stage does not read share its code. The varyings (V_...) go to both.
void MeshStages(CChar8* file, const ShaderShading& s, Memc<Str8>& vs, Memc<Str8>& ps) {
  auto is = [file](CChar8* name) { return !std::strcmp(file, name); };
  enum Kind {
    Simple, Deferred, FurBase, FurShell, Ambient, EarlyZ, Position, Forward, BlendLight, Blend, SetColor, Behind,
    Tattoo, Unlit
  };
  // A file name that matches none of the tests below is taken as Unlit.
  Kind kind = Unlit;
  if (is("Simple")) kind = Simple;
  else if (is("Deferred")) kind = Deferred;
  else if (is("Fur")) kind = s.fur == 1 ? FurBase : FurShell;
  else if (is("Ambient")) kind = Ambient;
  else if (is("Early Z")) kind = EarlyZ;
  else if (is("Position")) kind = Position;
  else if (is("Forward")) kind = Forward;
  else if (is("Blend Light")) kind = BlendLight;
  else if (is("Blend")) kind = Blend;
  else if (is("Set Color")) kind = SetColor;
  else if (is("Behind")) kind = Behind;
  else if (is("Tattoo")) kind = Tattoo;
  // Indexed by Kind, so both lists must keep the same order. Deferred shares its pass with
  // FurBase, and EarlyZ with Position; other defines tell them apart.
  static CChar8* const pass[] = {"PASS_SIMPLE",  "PASS_DEFERRED",    "PASS_DEFERRED", "PASS_FUR",
                                 "PASS_AMBIENT", "PASS_DEPTH",       "PASS_DEPTH",    "PASS_FORWARD",
                                 "PASS_BLEND_LIGHT", "PASS_BLEND",   "PASS_SET_COLOR", "PASS_BEHIND",
                                 "PASS_TATTOO",  "PASS_UNLIT"};
  Define(ps, pass[kind]);
  if (kind != Position) Define(ps, "CLIP");  // shadow maps are drawn without the clip plane
  // The surface's own shading.
  Bool lit = kind == Simple || kind == Deferred || kind == FurBase || kind == Forward || kind == BlendLight;
  Bool surface = lit || kind == Blend;    // the material's images over the surface
  Bool color = surface || kind == Unlit;  // colour outputs, tinted by the vertex colour
  if (kind == FurBase) Define(ps, "FUR_BASE");
  if (lit && s.materials > 1) Define(ps, "MATERIALS", s.materials);
  // Only the lit passes read the normal image; the others' digit 2 reads as 1.
  if ((surface || kind == FurShell || kind == Unlit) && s.textures) Define(ps, "TEXTURES", lit ? s.textures : 1);
  if (lit && s.bump) Define(ps, "BUMP", s.bump);
  if (s.alpha_test) Define(ps, "ALPHA_TEST");
  if (s.alpha_blend) Define(ps, "ALPHA_BLEND");
  if (surface && s.light_map) Define(ps, "LIGHT_MAP");
  if (lit && s.detail) Define(ps, "DETAIL");
  if (lit && s.macro) Define(ps, "MACRO");
  if (surface && s.reflect) Define(ps, "REFLECT");
  if (kind == BlendLight && s.alpha) Define(ps, "ALPHA");
  // The light of the forward and lit-blend passes (without normals none reads it).
  if ((kind == Forward || kind == BlendLight) && s.bump && s.light) {
    static CChar8* const light[] = {"", "LIGHT_DIR", "LIGHT_POINT", "LIGHT_SQR", "LIGHT_CONE"};
    static CChar8* const shadow[] = {"", "SHADOW_DIR", "SHADOW_POINT", "SHADOW_POINT", "SHADOW_CONE"};
    Define(ps, light[s.light]);
    // For a directional light the define carries the number of maps; for the others it is a plain
    // switch.
    if (s.light == SHADER_LIGHT_DIR && s.shadow_maps) Define(ps, shadow[s.light], s.shadow_maps);
    else if (s.shadow_maps) Define(ps, shadow[s.light]);
  }

  // Gathered once and given to both stages, so that the vertex outputs and pixel inputs can't
  // differ.
  Memc<Str8> varyings;
  Bool fur = kind == FurBase || kind == FurShell;
  if (fur || s.textures || s.alpha_test || kind == Tattoo) Define(varyings, "V_UV");
  if (surface && s.light_map) Define(varyings, "V_UV1");
  if (color) Define(varyings, "V_COL");
  if ((lit && s.bump) || (kind == Blend && s.reflect)) Define(varyings, "V_NRM");  // reflection needs a normal
  // Bump 1 passes just the normal; from 2 on the tangent is added.
  if (lit && s.bump >= 2) Define(varyings, "V_TAN");
  if (lit && s.materials > 1) Define(varyings, "V_MTRL");
  for (const Str8& v : varyings) vs.New() = v, ps.New() = v;
  if (s.skin) Define(vs, "SKIN");
  if (color && s.vertex_color) Define(vs, "VCOLOR");
  // GROUP reaches the vertex stage for the lit kinds and Position; elsewhere the digit changes
  // nothing and the code is shared.
  if (s.group && (lit || kind == Position)) Define(vs, "GROUP", s.group);
  if (kind == FurShell) Define(vs, "FUR");
  if (kind == FurShell && s.size) Define(vs, "SIZE");
}

} // namespace

void PassBuilds(CChar8* folder, Build (&builds)[12]) {
  for (Int i = 0; i < 12; i++) {
    builds[i] = Build();
    builds[i].name = ShaderPassFiles[i];
    builds[i].folder = folder;
  }
  ShaderPassNames([](CChar8* file, CChar8* name, const ShaderShading& s, Ptr user) {
    // The search starts at the first build and ends on a match, so each file name passed must be
    // one of ShaderPassFiles.
    Build* b = static_cast<Build*>(user);
    while (!Same(b->name, file)) b++;
    Technique& t = b->techs.New();
    t.name = name;
    StageSource &vs = t.stages[0], &ps = t.stages[3];
    // All techniques name the same two files and differ by their defines, which lets a Compiler
    // reuse the blobs of equal define lists.
    vs.file = "mesh.vs";
    ps.file = "mesh.ps";
    MeshStages(file, s, vs.defines, ps.defines);
  }, builds);
}

} // namespace ZR::ShaderTool
