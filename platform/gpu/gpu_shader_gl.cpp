// Stage shaders as separable GLSL programs, pipelines joining them, and what
// a linked stage declares (for the shader tool, which writes the engine's
// buffer and parameter records from GL's own layout).

#include <cstring>

#include "platform/gpu/gpu_gl.h"

namespace ZR::Gpu {

// Maps the engine's stage to the GL shader type. Pixel takes the default branch, and so would a
// value outside the enum, which is why createShader checks the range before it gets here.
static GLenum GlStage(Stage stage) {
  switch (stage) {
    case Stage::Vertex: return GL_VERTEX_SHADER;
    case Stage::Hull: return GL_TESS_CONTROL_SHADER;
    case Stage::Domain: return GL_TESS_EVALUATION_SHADER;
    default: return GL_FRAGMENT_SHADER;
  }
}

// The same mapping as GlStage, in the bit form that UseProgramStages takes. The two switches must
// agree: a program is built for the type from one and attached under the bit from the other.
static GLbitfield GlStageBit(Stage stage) {
  switch (stage) {
    case Stage::Vertex: return GL_VERTEX_SHADER_BIT;
    case Stage::Hull: return GL_TESS_CONTROL_SHADER_BIT;
    case Stage::Domain: return GL_TESS_EVALUATION_SHADER_BIT;
    default: return GL_FRAGMENT_SHADER_BIT;
  }
}

// Counts the active resources of one interface; valid indices for the per-resource queries run
// from 0 to the result minus one. If the query fails, n stays 0 and the callers' loops do nothing.
static Int Resources(GLuint program, GLenum interface) {
  GLint n = 0;
  gl.GetProgramInterfaceiv(program, interface, GL_ACTIVE_RESOURCES, &n);
  return n;
}

// The colour locations a pixel stage writes (arrays take one per element).
static UInt ColorOutputs(GLuint program) {
  // Bit i stands for location i. An array of two at location 1 sets bits 1 and 2, giving 0x6.
  // PrepareDrawBuffers later ands this mask with the bound attachments.
  UInt mask = 0;
  for (Int i = 0, n = Resources(program, GL_PROGRAM_OUTPUT); i < n; i++) {
    const GLenum props[] = {GL_LOCATION, GL_ARRAY_SIZE};
    GLint v[2] = {};
    gl.GetProgramResourceiv(program, GL_PROGRAM_OUTPUT, i, 2, props, 2, nullptr, v);
    // The lower limit of 1 makes the loop test the base location once even when the reported array
    // size is 0.
    for (Int k = 0; k < Max(v[1], 1); k++)
      if (InRange(v[0] + k, MaxTargets)) mask |= 1u << (v[0] + k);  // built-ins (gl_FragDepth) are at -1
  }
  return mask;
}

// Compiles and links one stage into its own separable program. A null result means failure; log,
// when given, is emptied first and then receives GL's text.
Shader* createShader(Stage stage, CChar8* source, Str8* log) {
  MutexLocker lock(DisplayLock);
  if (log) log->clear();
  if (!created() || !source || !InRange(Int(stage), Int(Stage::Num))) return nullptr;
  // A source that does not compile still yields a program name, with the link status false and the
  // compiler's messages in the program's log. Zero means that no program object was made, so there
  // is no log to read.
  GLuint program = gl.CreateShaderProgramv(GlStage(stage), 1, &source);
  if (!program) {
    CheckGl("Shader creation");
    return nullptr;
  }
  GLint linked = 0, length = 0;
  gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
  gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  Str8 text;
  // GL's length counts the closing zero, so a length of 1 is an empty log.
  if (length > 1) {
    Memc<Char8> buffer;
    buffer.setNum(length);
    gl.GetProgramInfoLog(program, length, nullptr, buffer.data());
    text = buffer.data();
  }
  // The log is handed over before the link test, so warnings from a successful build reach the
  // caller too.
  if (log) *log = text;
  if (!linked) {
    SetError((Str8("Shader compilation failed: ") += text)());
    gl.DeleteProgram(program);
    return nullptr;
  }
  // Only a pixel stage has colour outputs to record; the others store 0. Generation marks the
  // context that owns the program name.
  return new Shader{Generation, program, stage, stage == Stage::Pixel ? ColorOutputs(program) : 0};
}

// The GL program is deleted only while its context generation is live, since the same number could
// name something else in a newer context. The CPU record is freed either way and the caller's
// pointer nulled.
void release(Shader*& shader) {
  if (!shader) return;
  MutexLocker lock(DisplayLock);
  if (Live(shader->gen)) gl.DeleteProgram(shader->program);
  delete shader;
  shader = nullptr;
}

Stage shaderStage(const Shader* shader) { return shader ? shader->stage : Stage::Num; }

// True for a shader that exists, belongs to the live generation and was built for the stage asked
// for. The generation test keeps a stale program name out of a new pipeline.
static Bool StageOk(const Shader* s, Stage stage) { return s && Live(s->gen) && s->stage == stage; }

Pipeline* createPipeline(Shader* vertex, Shader* hull, Shader* domain, Shader* pixel) {
  MutexLocker lock(DisplayLock);
  if (!created()) return nullptr;
  // The two negations turn the pointers into booleans, so the inequality holds when exactly one of
  // hull and domain is given. Checking hull is then enough to know that both are there.
  if (!StageOk(vertex, Stage::Vertex) || !StageOk(pixel, Stage::Pixel) || (!hull != !domain) ||
      (hull && (!StageOk(hull, Stage::Hull) || !StageOk(domain, Stage::Domain)))) {
    SetError("Pipeline creation: a vertex and a pixel stage are needed, and hull and domain go together");
    return nullptr;
  }
  GLuint name = 0;
  gl.CreateProgramPipelines(1, &name);
  for (Shader* s : {vertex, hull, domain, pixel})
    if (s) gl.UseProgramStages(name, GlStageBit(s->stage), s->program);
  if (!CheckGl("Pipeline creation")) {
    gl.DeleteProgramPipelines(1, &name);
    return nullptr;
  }
  // The pixel stage's output mask is copied, so PrepareDrawBuffers can read it from the pipeline
  // without going back to the shader.
  return new Pipeline{Generation, name, pixel->outputs};
}

// Unbind comes before the delete so that the cache does not keep a pointer to freed memory or a
// deleted GL name.
void release(Pipeline*& pipeline) {
  if (!pipeline) return;
  MutexLocker lock(DisplayLock);
  if (Live(pipeline->gen)) {
    Unbind(pipeline);
    gl.DeleteProgramPipelines(1, &pipeline->name);
  }
  delete pipeline;
  pipeline = nullptr;
}

/******************************************************************************/
// Reflection

static ShaderType TypeOf(GLenum t) {
  // A GL type that the switch does not list leaves r as default-constructed, so the caller gets a
  // plain default record and no error.
  ShaderType r;
  // The base codes used below are 0 float, 1 int, 2 unsigned, 3 bool, 4 double and 5 sampler;
  // reflect tests for 5.
  auto vec = [&](Byte base, Byte rows, Byte columns = 1) {
    r.base = base;
    r.rows = rows;
    r.columns = columns;
  };
  auto sampler = [&](TexKind kind, Bool shadow = false, Bool ms = false) {
    vec(5, 1);
    r.tex = kind;
    r.shadow = shadow;
    r.multisample = ms;
  };
  switch (t) {
    case GL_FLOAT: vec(0, 1); break;
    case GL_FLOAT_VEC2: vec(0, 2); break;
    case GL_FLOAT_VEC3: vec(0, 3); break;
    case GL_FLOAT_VEC4: vec(0, 4); break;
    case GL_INT: vec(1, 1); break;
    case GL_INT_VEC2: vec(1, 2); break;
    case GL_INT_VEC3: vec(1, 3); break;
    case GL_INT_VEC4: vec(1, 4); break;
    case GL_UNSIGNED_INT: vec(2, 1); break;
    case GL_UNSIGNED_INT_VEC2: vec(2, 2); break;
    case GL_UNSIGNED_INT_VEC3: vec(2, 3); break;
    case GL_UNSIGNED_INT_VEC4: vec(2, 4); break;
    case GL_BOOL: vec(3, 1); break;
    case GL_BOOL_VEC2: vec(3, 2); break;
    case GL_BOOL_VEC3: vec(3, 3); break;
    case GL_BOOL_VEC4: vec(3, 4); break;
    case GL_DOUBLE: vec(4, 1); break;
    case GL_FLOAT_MAT2: vec(0, 2, 2); break;
    case GL_FLOAT_MAT3: vec(0, 3, 3); break;
    case GL_FLOAT_MAT4: vec(0, 4, 4); break;
    // GLSL names matrices columns first: mat2x3 has two columns of three rows, hence rows 3 and
    // columns 2.
    case GL_FLOAT_MAT2x3: vec(0, 3, 2); break;
    case GL_FLOAT_MAT2x4: vec(0, 4, 2); break;
    case GL_FLOAT_MAT3x2: vec(0, 2, 3); break;
    case GL_FLOAT_MAT3x4: vec(0, 4, 3); break;
    case GL_FLOAT_MAT4x2: vec(0, 2, 4); break;
    case GL_FLOAT_MAT4x3: vec(0, 3, 4); break;
    case GL_SAMPLER_2D: case GL_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_2D: sampler(TexKind::Tex2D); break;
    case GL_SAMPLER_2D_ARRAY: sampler(TexKind::Tex2D); break;
    case GL_SAMPLER_2D_SHADOW: sampler(TexKind::Tex2D, true); break;
    case GL_SAMPLER_2D_MULTISAMPLE: case GL_INT_SAMPLER_2D_MULTISAMPLE: case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE:
      sampler(TexKind::Tex2D, false, true);
      break;
    case GL_SAMPLER_3D: sampler(TexKind::Tex3D); break;
    case GL_SAMPLER_CUBE: sampler(TexKind::Cube); break;
    case GL_SAMPLER_CUBE_SHADOW: sampler(TexKind::Cube, true); break;
    default: break;
  }
  return r;
}

// Asks for the name's length first, then fetches it into a buffer of that size. The length
// includes the closing zero, so 1 or less gives an empty string.
static Str8 ResourceName(GLuint program, GLenum interface, GLuint index) {
  GLint length = 0;
  const GLenum prop = GL_NAME_LENGTH;
  gl.GetProgramResourceiv(program, interface, index, 1, &prop, 1, nullptr, &length);
  if (length <= 1) return Str8();
  Memc<Char8> buffer;
  buffer.setNum(length);
  gl.GetProgramResourceName(program, interface, index, length, nullptr, buffer.data());
  return Str8(buffer.data());
}

// Fills out from the linked program. The lists are emptied before the shader is checked, so a
// failed call leaves no entries from an earlier shader.
Bool reflect(const Shader* shader, ShaderReflection& out) {
  MutexLocker lock(DisplayLock);
  out.blocks.clear();
  out.uniforms.clear();
  out.inputs.clear();
  if (!shader || !Live(shader->gen)) return false;
  GLuint p = shader->program;

  for (Int i = 0, n = Resources(p, GL_UNIFORM_BLOCK); i < n; i++) {
    const GLenum props[] = {GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE};
    GLint v[2] = {};
    gl.GetProgramResourceiv(p, GL_UNIFORM_BLOCK, i, 2, props, 2, nullptr, v);
    ShaderBlockInfo& b = out.blocks.New();
    b.name = ResourceName(p, GL_UNIFORM_BLOCK, i);
    b.binding = v[0];
    b.size = v[1];
  }
  for (Int i = 0, n = Resources(p, GL_UNIFORM); i < n; i++) {
    const GLenum props[] = {GL_BLOCK_INDEX, GL_OFFSET,     GL_ARRAY_SIZE, GL_ARRAY_STRIDE,
                            GL_MATRIX_STRIDE, GL_IS_ROW_MAJOR, GL_TYPE,       GL_LOCATION};
    GLint v[8] = {};
    gl.GetProgramResourceiv(p, GL_UNIFORM, i, 8, props, 8, nullptr, v);
    ShaderUniformInfo& u = out.uniforms.New();
    u.name = ResourceName(p, GL_UNIFORM, i);
    // GL gives -1 as block index and offset for a uniform outside any block, such as a sampler;
    // for the rest the index matches the order of out.blocks.
    u.block = v[0];
    u.offset = v[1];
    u.array_size = v[2];
    u.array_stride = v[3];
    u.matrix_stride = v[4];
    u.row_major = v[5] != 0;
    u.type = TypeOf(v[6]);
    // A sampler uniform's value is the texture unit it reads, so the unit is fetched as the
    // uniform's current integer. Without a location there is nothing to fetch.
    if (u.type.base == 5 && v[7] >= 0) gl.GetUniformiv(p, v[7], &u.unit);
  }
  // Inputs are listed for the vertex stage alone, where they are the attributes fed from vertex
  // buffers; in later stages they come from the stage before.
  if (shader->stage == Stage::Vertex)
    for (Int i = 0, n = Resources(p, GL_PROGRAM_INPUT); i < n; i++) {
      const GLenum props[] = {GL_LOCATION, GL_TYPE};
      GLint v[2] = {};
      gl.GetProgramResourceiv(p, GL_PROGRAM_INPUT, i, 2, props, 2, nullptr, v);
      if (v[0] < 0) continue;  // built-in inputs
      ShaderInputInfo& in = out.inputs.New();
      in.name = ResourceName(p, GL_PROGRAM_INPUT, i);
      in.location = v[0];
      in.type = TypeOf(v[1]);
    }
  return CheckGl("Shader reflection");
}

} // namespace ZR::Gpu
