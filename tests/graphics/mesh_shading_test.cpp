// The shading of the repository's shaders on llvmpipe, with the files the
// build wrote: every constant buffer read back by a shader as the engine's
// setters wrote it (the tool's offsets against GL's), a mesh part of each
// digit family drawn with the technique its name picks in each pass file
// (float targets read back: no GL error, no NaN, colour and normal as
// predicted), and the main shader's lasers, cube faces and text in depth.
//
// Sections: the scene | buffer layouts | mesh passes | main techniques

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "build_paths.h"
#include "gl_checks.h"
#include "graphics/shader_pass.h"
#include "graphics/vertex_format.h"
#include "image/display_images.h"
#include "image/image.h"
#include "screenshot.h"
#include "shader_fixture.h"

using namespace ZR;
using GlPeer::GlError;
using GlPeer::HasNan;

namespace {

/******************************************************************************/
// The scene
// An 8 x 8 view looking along +z through a 90 degree perspective; parts are
// quads at z = 2 that cover it. The view's own matrix is the identity, so
// object, view and world space agree.

constexpr Int Size = 8;
constexpr Flt Near = 1, Far = 10, QuadZ = 2;

Matrix4 Perspective() {
  Matrix4 m{};
  m.m[0][0] = m.m[1][1] = 1;
  m.m[2][2] = Far / (Far - Near);
  m.m[2][3] = 1;
  m.m[3][2] = -m.m[2][2] * Near;
  return m;
}
// The depth the projection gives a point at view z.
Flt DepthAt(Flt z) { return (z * Far / (Far - Near) - Far * Near / (Far - Near)) / z; }

// One vertex with every component a part may carry.
struct Vertex {
  Vec pos, nrm{0, 0, -1}, tan{1, 0, 0}, bin{0, 1, 0}, helper{0, 0, QuadZ};
  Vec2 uv{0, 0}, uv1{0, 0};
  ByteVec4 bones{0, 0, 0, 0}, weights{255, 0, 0, 0}, mtrl{255, 0, 0, 0}, color{255, 255, 255, 255};
  Flt size = 1;
};

// The bytes of a packing (graphics/vertex_format.h) of one vertex.
void Pack(const Vertex& v, MeshComponent flags, VertexCompress compress, Byte* out) {
  VertexElement e[13];
  Int n = VertexLayoutElements(flags, compress, e);
  for (Int i = 0; i < n; i++) {
    if (!e[i].data) continue;
    Byte* at = out + e[i].offset;
    auto put = [&](const void* p, Int bytes) { std::memcpy(at, p, size_t(bytes)); };
    std::string s = e[i].semantic;
    Bool packed = e[i].format == Gpu::Format::R8G8B8A8_SNORM;
    if (s == "POSITION") put(e[i].index ? &v.helper : &v.pos, 12);
    else if (s == "NORMAL") {
      VecSB4 p = PackNormal(v.nrm);
      packed ? put(&p, 4) : put(&v.nrm, 12);
    } else if (s == "TANGENT") {
      VecSB4 p = PackTangent(&v.tan, &v.bin, &v.nrm);
      packed ? put(&p, 4) : put(&v.tan, 12);
    } else if (s == "BINORMAL") put(&v.bin, 12);
    else if (s == "TEXCOORD") put(e[i].index ? &v.uv1 : &v.uv, 8);
    else if (s == "BLENDINDICES") put(&v.bones, 4);
    else if (s == "BLENDWEIGHT") put(&v.weights, 4);
    else if (s == "PSIZE") put(&v.size, 4);
    else if (s == "COLOR") put(e[i].index ? &v.color : &v.mtrl, 4);
  }
}

// A 1 x 1 texture of one colour, or a cube of six.
void Solid(Image& img, const Color& c) {
  ASSERT_TRUE(img.createTry(1, 1, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
  ASSERT_TRUE(img.lock(LockMode::Write));
  img.color(0, 0, c);
  img.unlock();
}
// Faces of 4 x 4, so that filtering near a face's centre stays on it.
void Cube(Image& img, const Color (&faces)[6]) {
  ASSERT_TRUE(img.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode::Cube, 1));
  for (Int f = 0; f < 6; f++) {
    ASSERT_TRUE(img.lock(LockMode::Write, 0, f));
    for (Int y = 0; y < 4; y++)
      for (Int x = 0; x < 4; x++) img.color(x, y, faces[f]);
    img.unlock();
  }
}

template <typename T> void Set(CChar8* name, const T& v) {
  ShaderParam* p = FindShaderParam(name);
  ASSERT_TRUE(p) << name;
  p->set(v);
}
void Bind(CChar8* name, const Image* img) { ShaderImages(Str8(name)).set(img); }

class Shading : public ShaderTest::Fixture {
 protected:
  void SetUp() override {
    ShaderTest::Fixture::SetUp();
    InstallDisplayImageSteps();
    for (CChar8* file : ShaderPassFiles)
      std::filesystem::copy_file(BuildPath("/Shader/4/") + file, std::string("Shader/4/") + file);
  }
  void TearDown() override {
    for (Image* i : {&color_, &normal_, &depth_, &probe_}) i->del();
    ShaderTest::Fixture::TearDown();
  }

  // The display with the built "Main" (and stubs for what later issues
  // bring), the G-buffer and the view.
  Bool begin(Int size = Size) {
    if (!startWithMain()) return false;
    size_ = size;
    EXPECT_TRUE(color_.createTry(size, size, 1, ImageType::F32_4, ImageMode::RenderTarget, 1));
    EXPECT_TRUE(normal_.createTry(size, size, 1, ImageType::F32_4, ImageMode::RenderTarget, 1));
    EXPECT_TRUE(depth_.createTry(size, size, 1, ImageType::F32, ImageMode::RenderTarget, 1));
    return color_.rtv && normal_.rtv && depth_.rtv;
  }

  static ShaderTech* tech(CChar8* file, CChar8* name) {
    ShaderFile* f = Shaders.require(Str(file)());
    return f ? f->findTech(name) : nullptr;
  }

  // A view with the identity camera, and the part's matrix.
  static void view(const Matrix& object) {
    Set("MatrixProj", Perspective());
    Set("MatrixCam", MatrixIdentity);
    Set("MatrixOC[0]", object);
  }

  // The two triangles of a quad covering the view, from one vertex's values.
  static std::vector<Vertex> Quad(const Vertex& corner) {
    std::vector<Vertex> v(6, corner);
    const Vec2 corners[6] = {{-3, 3}, {3, 3}, {-3, -3}, {-3, -3}, {3, 3}, {3, -3}};
    for (Int i = 0; i < 6; i++) {
      v[i].pos = Vec(corners[i].x, corners[i].y, QuadZ);
      v[i].uv = Vec2(corner.uv.x + corners[i].x / 6, corner.uv.y - corners[i].y / 6);
    }
    return v;
  }

  // Clears the targets as the renderer's solid stage does (colour to
  // transparent black, the normal facing the camera, depth to the far
  // plane), binds them and draws the triangles with the technique. With
  // gbuffer the normal and depth targets are bound too (a pixel stage
  // leaves the targets it does not write undefined); with a depth image,
  // depth is tested and written (cleared to 1).
  void draw(ShaderTech& t, MeshComponent flags, const std::vector<Vertex>& vertexes, VertexCompress compress,
            Bool gbuffer, Image* depth = nullptr) {
    Int stride = VertexSize(flags, compress), n = Int(vertexes.size());
    std::vector<Byte> bytes(size_t(stride * n));
    for (Int i = 0; i < n; i++) Pack(vertexes[size_t(i)], flags, compress, bytes.data() + i * stride);
    MutexLocker lock(DisplayLock);
    Gpu::BufferDesc d;
    d.bytes = Int(bytes.size());
    d.bind = Gpu::BIND_VERTEX;
    Gpu::Buffer* vb = Gpu::createBuffer(d, bytes.data());
    Gpu::clear(color_.rtv, Vec4(0, 0, 0, 0));
    Gpu::clear(normal_.rtv, Vec4(0.5f, 0.5f, 0, 0));
    Gpu::clear(depth_.rtv, Vec4(-1, -1, -1, -1));
    Gpu::TargetView* targets[4] = {color_.rtv, gbuffer ? normal_.rtv : nullptr, nullptr, gbuffer ? depth_.rtv : nullptr};
    if (depth) Gpu::clear(depth->dsv, Gpu::CLEAR_DEPTH | Gpu::CLEAR_STENCIL, 1, 0);
    Gpu::setTargets(targets, gbuffer ? 4 : 1, depth ? depth->dsv : nullptr);
    Gpu::Viewport vp;
    vp.w = vp.h = Flt(size_);
    Gpu::setViewport(vp);
    Display.alpha(AlphaMode::Off);
    Display.depth(depth != nullptr);
    Display.depthWrite(true);
    Display.cull(false);
    Display.setInputLayout(GetVertexFormat(flags, compress)->layout);
    t.begin();
    Gpu::setVertexBuffer(0, vb, stride);
    Gpu::setTopology(Gpu::Topology::TriangleList);
    Gpu::draw(n, 0);
    Gpu::release(vb);
  }

  // Every pixel of a target, as floats.
  static std::vector<Vec4> pixels(const Image& img) {
    std::vector<Vec4> out;
    if (!img.lockRead()) return out;
    for (Int y = 0; y < Size; y++)
      for (Int x = 0; x < Size; x++) out.push_back(img.floatColor(x, y));
    img.unlock();
    return out;
  }

  Image color_, normal_, depth_, probe_;
  Int size_ = Size;
};

// Within 1.5 steps of an 8-bit image.
constexpr Flt Near8 = 1.5f / 255;

MATCHER_P2(NearVec, expected, tolerance, "") {
  Vec4 e = expected;
  for (Int i = 0; i < 4; i++)
    if (!(std::fabs((&arg.x)[i] - (&e.x)[i]) <= tolerance)) {
      *result_listener << "is (" << arg.x << ", " << arg.y << ", " << arg.z << ", " << arg.w << ")";
      return false;
    }
  return true;
}

} // namespace

/******************************************************************************/
// Buffer layouts
// Every parameter of the blocks written here gets distinct values through
// its setter (the engine's layout, as the tool's runs place it); a probe
// shader reads each value of the first, a middle and the last element back
// by its GLSL name, one value a pixel.

namespace {

struct Member {
  CChar8* name;
  CChar8* type;  // float, vec2, vec3, vec4, mat4x3 and mat4 (row-major)
  Int elements;
};

// The GLSL read of value k of an element (the engine's order: row-major
// matrices row by row), and the values an element holds.
std::string Read(const Member& m, Int element, Int k) {
  std::string name = m.name;
  if (m.elements > 1) name += "[" + std::to_string(element) + "]";
  std::string type = m.type;
  if (type == "float") return name;
  if (type.rfind("mat", 0) == 0) return name + "[" + std::to_string(k % 4) + "][" + std::to_string(k / 4) + "]";
  return name + "[" + std::to_string(k) + "]";
}
Int Values(const Member& m) {
  std::string type = m.type;
  return type == "float" ? 1 : type == "mat4x3" ? 12 : type == "mat4" ? 16 : type[3] - '0';
}

const struct {
  CChar8* buffer;
  Int size;
  std::vector<Member> members;
} Blocks[] = {
    {"Frame", 48, {{"Coords", "vec4", 1}, {"PixSize", "vec2", 1}, {"Step", "float", 1}, {"RTSizeI", "vec2", 1}}},
    {"Camera", 128, {{"MatrixProj", "mat4", 1}, {"MatrixCam", "mat4x3", 1}, {"ClipPlane", "vec4", 1}}},
    {"MatrixOC", 12288, {{"MatrixOC", "mat4x3", 256}}},
    {"MatrixVel", 4096, {{"MatrixVel", "vec3", 256}}},
    {"MaterialParams", 64, {{"Material", "vec4", 4}}},
    {"MultiMaterials", 1152,
     {{"MultiMaterial0", "float", 18}, {"MultiMaterial1", "float", 18}, {"MultiMaterial2", "float", 18},
      {"MultiMaterial3", "float", 18}}},
    {"MeshDraw", 48,
     {{"Highlight", "vec4", 1}, {"BendFactor", "vec4", 1}, {"VtxSkinning", "float", 1}, {"VtxHeightmap", "float", 1},
      {"AllowBackFlip", "float", 1}}},
    {"Lights", 64, {{"AmbColor", "vec4", 1}, {"Light_dir", "vec3", 3}}},
    {"Velocities", 32, {{"MatrixAngVel", "vec3", 1}, {"MatrixAngVelCam", "vec3", 1}}},
};

} // namespace

TEST_F(Shading, EveryBlockReadsWhatItsSettersWrote) {
  ASSERT_TRUE(begin());
  for (CChar8* file : ShaderPassFiles) ASSERT_TRUE(Shaders.require(Str(file)())) << file;  // declared alike everywhere
  std::vector<std::string> reads;  // GLSL expressions
  std::vector<Flt> expected;
  for (const auto& block : Blocks) {
    ConstantBuffer* b = ConstantBuffers.find(Str8(block.buffer));
    ASSERT_TRUE(b) << block.buffer;
    EXPECT_EQ(b->size, block.size) << block.buffer;
    for (const Member& m : block.members) {
      ShaderParam* p = FindShaderParam(m.name);
      ASSERT_TRUE(p) << m.name;
      ASSERT_TRUE(p->data >= b->data && p->data < b->data + b->size) << m.name << " outside " << block.buffer;
      Int values = Values(m);
      ASSERT_EQ(p->cpu_size, values * m.elements * 4) << m.name;
      std::vector<Flt> data(size_t(values * m.elements));
      Flt base = Flt(expected.size() * 16);
      for (size_t i = 0; i < data.size(); i++) data[i] = base + Flt(i) + 1;
      p->set(data.data());
      std::vector<Int> elements = {0};
      if (m.elements / 2) elements.push_back(m.elements / 2);
      if (m.elements - 1 > m.elements / 2) elements.push_back(m.elements - 1);
      for (Int e : elements)
        for (Int k = 0; k < values; k++) {
          reads.push_back(Read(m, e, k));
          expected.push_back(data[size_t(e * values + k)]);
        }
    }
  }

  // One probe per 32 values (llvmpipe miscompiles longer chains of
  // branches), each drawing its values into an 8 x 4 target.
  constexpr Int Batch = 32;
  ShaderTool::Build b;
  b.folder = ShaderSourcePath("/").c_str();
  for (size_t first = 0; first < reads.size(); first += Batch) {
    // A pixel stage declares the per-object blocks only when it asks.
    std::string ps = "#define USE_MATRIX_OC\n#define USE_MATRIX_VEL\n#include \"common.glsl\"\n"
                     "layout(location = 0) out vec4 result;\nfloat Value(int i) {\n";
    for (size_t i = first; i < Min(reads.size(), first + Batch); i++)
      ps += "  if (i == " + std::to_string(i - first) + ") return " + reads[i] + ";\n";
    ps += "  return -1.0;\n}\nvoid main() { result = vec4(Value(int(gl_FragCoord.y) * 8 + int(gl_FragCoord.x))); }\n";
    ShaderTool::Technique& t = b.techs.New();
    t.name = (Str8("Probe") += Int(first / Batch));
    t.stages[0].file = "probe.vs";
    t.stages[0].text = "void main() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0); }\n";
    t.stages[3].file = "probe.ps";
    t.stages[3].text = ps.c_str();
  }
  ASSERT_TRUE(build("Probe", b));
  ASSERT_TRUE(probe_.createTry(8, Batch / 8, 1, ImageType::F32, ImageMode::RenderTarget, 1));
  Int wrong = 0;
  for (size_t first = 0; first < reads.size(); first += Batch) {
    ShaderTech* probe = tech("Probe", (Str8("Probe") += Int(first / Batch))());
    ASSERT_TRUE(probe);
    {
      MutexLocker lock(DisplayLock);
      Gpu::setTargets(&probe_.rtv, 1, nullptr);
      Gpu::Viewport vp;
      vp.w = 8;
      vp.h = Batch / 8;
      Gpu::setViewport(vp);
      Display.alpha(AlphaMode::Off);
      Display.depth(false);
      Display.setInputLayout(nullptr);
      probe->begin();
      Gpu::setTopology(Gpu::Topology::TriangleList);
      Gpu::draw(3, 0);
    }
    EXPECT_EQ(GlError(), 0u);
    ASSERT_TRUE(probe_.lockRead());
    for (size_t i = first; i < Min(reads.size(), first + Batch); i++) {
      Int at = Int(i - first);
      Flt read = probe_.floatColor(at % 8, at / 8).x;
      if (read != expected[i] && ++wrong <= 8)
        ADD_FAILURE() << reads[i] << ": the shader reads " << read << ", the setter wrote " << expected[i];
    }
    probe_.unlock();
  }
  EXPECT_EQ(wrong, 0);
}

/******************************************************************************/
// Mesh passes
// One material for every case, with every image: what a technique reads of
// it is what its name says. At the quad's centre:
//   colour image (0.8, 0.4, 0.2, 1) times the material's 0.5: (0.4, 0.2, 0.1)
//   normal image: specular 0.5 of 0.25, glow 0.4 of 0.75, normal x 0.6, y 0
//   detail 0.75 at power 0.4: +0.1; macro 0.25: times 0.5; light map 0.5
//   reflection: the cube's -Z face (1, 0.5, 0) at 0.2
//   vertex colour (0.5, 1, 1); blended materials 1/4 red, 3/4 green
//   light: ambient 0.2 and a directional 0.5 from the camera: times 0.7

namespace {

constexpr MeshComponent N = COMP_NORMAL, UV = COMP_TEXCOORD0, TB = COMP_TANGENT | COMP_BINORMAL, UV1 = COMP_TEXCOORD1,
                        BONES = COMP_BONE_INDICES | COMP_BONE_WEIGHTS, WEIGHTS = COMP_MATERIAL_WEIGHTS, VC = COMP_COLOR,
                        HELPER = COMP_HELPER_POSITION, SIZE = COMP_SIZE;

enum Setup : UInt {
  Packed = 1,       // normals and tangents packed into four bytes
  Skinned = 2,      // placed by two bones, the object's own matrix far away
  SeeThrough = 4,   // the colour image's alpha 0.25, under the material's 0.5
  Highlighted = 8,  // "Highlight" 0.1
  Translucent = 16, // the colour image's alpha 0.75: over the material's 0.5, but not times it
};

constexpr Flt B = 1.0f / 255;
const Vec4 Discarded(-9, -9, -9, -9);  // the pixel keeps what the clear left

struct PartCase {
  CChar8 *what, *file, *name;
  MeshComponent flags;  // beside the position
  Vec4 color;           // the colour target (rgb, glow) or the pass's output
  Vec4 normal{0, 0, 0, 0};  // the normal target (rgb, specular); deferred passes only
  UInt setup = 0;
};

const Vec4 Facing(0.5f, 0.5f, 0, 0.25f);        // the vertex normal, the material's specular
const Vec4 Bumped(0.8f, 0.5f + 0.5f * B, 0.1f, 128 * B * 0.25f);  // the normal image's
const Vec4 Plain(0.4f, 0.2f, 0.1f, 0.75f);       // colour image times the material; its glow

const PartCase Cases[] = {
    {"plain", "Deferred", "T011100000000", N | UV, Plain, Facing},
    {"no normals", "Deferred", "T010000000000", 0, {0.5f, 0.5f, 0.5f, 0.75f}, Facing},
    {"vertex colour", "Deferred", "T011100000100", N | UV | VC, {128 * B * 0.4f, 0.2f, 0.1f, 0.75f}, Facing},
    {"normal image", "Deferred", "T012200000000", N | TB | UV, {0.4f, 0.2f, 0.1f, 0.3f}, Bumped, Packed},
    {"normal image, unpacked", "Deferred", "T012200000000", N | TB | UV, {0.4f, 0.2f, 0.1f, 0.3f}, Bumped},
    {"parallax", "Deferred", "T012300000000", N | TB | UV, {0.4f, 0.2f, 0.1f, 0.3f}, Bumped, Packed},
    {"parallax in 3 steps", "Deferred", "T012400000000", N | TB | UV, {0.4f, 0.2f, 0.1f, 0.3f}, Bumped, Packed},
    {"relief", "Deferred", "T012500000000", N | TB | UV, {0.4f, 0.2f, 0.1f, 0.3f}, Bumped, Packed},
    {"alpha test", "Deferred", "T011110000000", N | UV, Plain, Facing},
    {"alpha test, below", "Deferred", "T011110000000", N | UV, Discarded, Discarded, SeeThrough},
    {"detail", "Deferred", "T011100100000", N | UV, {0.4f + 0.1f, 0.3f, 0.2f, 0.75f}, Facing},
    {"macro", "Deferred", "T011100010000", N | UV, {0.2f, 0.1f, 0.05f, 0.75f}, Facing},
    {"reflection", "Deferred", "T011100001000", N | UV, {0.6f, 0.3f, 0.1f, 0.75f}, Facing},
    {"light map", "Deferred", "T011101000000", N | UV | UV1, {0.2f, 0.1f, 0.05f, 0.75f}, Facing},
    {"skinned", "Deferred", "T111100000000", N | UV | BONES, Plain, Facing, Skinned},
    {"two materials", "Deferred", "T021100000000", N | UV | WEIGHTS, {0.2f, 0.75f, 0, 0.625f}, {0.5f, 0.5f, 0, 0.2f}},
    {"three materials", "Deferred", "T032200000000", N | TB | UV | WEIGHTS, {0.2f, 0.75f, 0, 0.625f},
     {0.5f, 0.5f, 0, 0.2f}},
    {"grass", "Deferred", "T011110000010", N | UV, Plain, Facing},
    {"leaves", "Deferred", "T011110000030", N | UV | HELPER | SIZE, Plain, Facing},
    {"highlight", "Deferred", "T011100000000", N | UV, {0.5f, 0.3f, 0.2f, 0.75f}, Facing, Highlighted},
    {"fur's skin", "Fur", "Base01", N | UV, {0.2f, 0.1f, 0.05f, 0.75f}, Facing},

    {"lit", "Simple", "T01110000000", N | UV, {0.28f, 0.14f, 0.07f, 0.75f}},
    {"unlit without normals", "Simple", "T01000000000", 0, {0.5f, 0.5f, 0.5f, 0.75f}},
    {"skinned", "Simple", "T11110000000", N | UV | BONES, {0.28f, 0.14f, 0.07f, 0.75f}, {}, Skinned},
    {"vertex colour", "Simple", "T01110001000", N | UV | VC, {0.14f, 0.14f, 0.07f, 0.75f}},
    {"reflection", "Simple", "T01110010000", N | UV, {0.48f, 0.24f, 0.07f, 0.75f}},
    {"light map", "Simple", "T01110100000", N | UV | UV1, {0.14f, 0.07f, 0.035f, 0.75f}},
    {"alpha test, below", "Simple", "T01111000000", N | UV, Discarded, {}, SeeThrough},
    {"two materials", "Simple", "T02110000000", N | UV | WEIGHTS, {0.14f, 0.525f, 0, 0.625f}},

    {"ambient", "Ambient", "T00", N, {0.3f, 0.2f, 0.1f, 0}},
    {"skinned", "Ambient", "T10", N | BONES, {0.3f, 0.2f, 0.1f, 0}, {}, Skinned},
    {"alpha test", "Ambient", "T01", N | UV, {0.3f, 0.2f, 0.1f, 0}},
    {"alpha test, below", "Ambient", "T01", N | UV, Discarded, {}, SeeThrough},

    // shells: the colour in the fur's light (0.5, 1, 1), as dense as the layer (0.5) of the material's alpha
    {"shell", "Fur", "Soft001", N | UV, {0.2f, 0.2f, 0.1f, 0.25f}},
    {"shell without colour image", "Fur", "Soft000", N | UV, {0.25f, 0.5f, 0.5f, 0.25f}},
    {"shell by size", "Fur", "Soft011", N | UV | SIZE, {0.2f, 0.2f, 0.1f, 0.25f}},
    {"skinned shell", "Fur", "Soft101", N | UV | BONES, {0.2f, 0.2f, 0.1f, 0.25f}, {}, Skinned},
};

// The material of every case, its images kept by the fixture.
struct Material8 {
  Image col, see_through, translucent, nrm, det, mac, lum, rfl, col1, nrm1, fur_base, fur_layer, fur_light;
};

} // namespace

class MeshPasses : public Shading {
 protected:
  void TearDown() override {
    for (Image* i : {&m_.col, &m_.see_through, &m_.translucent, &m_.nrm, &m_.det, &m_.mac, &m_.lum, &m_.rfl, &m_.col1, &m_.nrm1,
                     &m_.fur_base, &m_.fur_layer, &m_.fur_light})
      i->del();
    Shading::TearDown();
  }

  void material() {
    Solid(m_.col, Color(204, 102, 51, 255));
    Solid(m_.see_through, Color(204, 102, 51, 64));
    Solid(m_.translucent, Color(204, 102, 51, 191));
    Solid(m_.nrm, Color(128, 128, 102, 204));
    Solid(m_.det, Color(191, 191, 191));
    Solid(m_.mac, Color(64, 64, 64));
    Solid(m_.lum, Color(128, 128, 128));
    const Color black(0, 0, 0), minus_z(255, 128, 0);
    Cube(m_.rfl, {black, black, black, black, black, minus_z});
    Solid(m_.col1, Color(255, 255, 255));
    Solid(m_.nrm1, Color(128, 128, 128, 128));
    Solid(m_.fur_base, Color(128, 128, 128));
    Solid(m_.fur_layer, Color(128, 128, 128));
    Solid(m_.fur_light, Color(128, 255, 255));
    const Flt block[16] = {0.5f, 0.5f, 0.5f, 0.5f,  0.3f, 0.2f, 0.1f, 0.25f,  0, 0.75f, 1, 0.05f,  1, 4, 0.4f, 0.2f};
    Set("Material", block);
    // Blended: red then green; the red one with the colour image and no
    // normal image, so its specular 0.5 and glow 0.25 come from the add
    // vector; the green one's 0.1 and 0.75 likewise.
    const Flt red[18] = {1, 0, 0, 1,  0, 0, 0, 0,  0.5f, 0, 0.25f, 0,  1, 4, 0, 0, 0, 0};
    const Flt green[18] = {0, 1, 0, 1,  0, 0, 0, 0,  0.1f, 0, 0.75f, 0,  1, 4, 0, 0, 0, 0};
    Set("MultiMaterial0", red);
    Set("MultiMaterial1", green);
    Set("MultiMaterial2", green);
    Bind("Nrm", &m_.nrm);
    Bind("Det", &m_.det);
    Bind("Mac", &m_.mac);
    Bind("Lum", &m_.lum);
    Bind("Rfl", &m_.rfl);
    Bind("Col1", &m_.col1);
    Bind("Col2", &m_.col1);
    Bind("Nrm1", &m_.nrm1);
    Bind("Nrm2", &m_.nrm1);
    Bind("FurBase", &m_.fur_base);
    Bind("FurLayer", &m_.fur_layer);
    Bind("FurLight", &m_.fur_light);
    Set("AmbColor", Vec4(0.2f, 0.2f, 0.2f, 1));
    const Vec light[3] = {{0, 0, -1}, {0.5f, 0.5f, 0.5f}, {0, 1, 0.5f}};
    Set("Light_dir", light);
    Set("AllowBackFlip", -1.0f);
    Set("RTSizeI", Vec2(Size, Size));
    Set("Step", 0.05f);
  }

  // The case's object matrices, images and vertex.
  Vertex prepare(UInt setup) {
    Matrix far_away = MatrixIdentity;
    far_away.pos = Vec(100, 0, 0);
    view(setup & Skinned ? far_away : MatrixIdentity);
    Set("MatrixOC[1]", MatrixIdentity);
    Set("MatrixOC[2]", MatrixIdentity);
    Set("VtxSkinning", setup & Skinned ? 1.0f : 0.0f);
    Set("Highlight", setup & Highlighted ? Vec4(0.1f, 0.1f, 0.1f, 0) : Vec4(0, 0, 0, 0));
    Bind("Col", setup & SeeThrough ? &m_.see_through : setup & Translucent ? &m_.translucent : &m_.col);
    Vertex v;
    v.bones = ByteVec4(1, 2, 0, 0);
    v.weights = ByteVec4(128, 127, 0, 0);
    v.mtrl = ByteVec4(64, 191, 0, 0);
    v.color = ByteVec4(128, 255, 255, 255);
    return v;
  }

  Material8 m_;
};

TEST_F(MeshPasses, EachDigitFamilyShadesAsPredicted) {
  ASSERT_TRUE(begin());
  material();
  for (const PartCase& c : Cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.name + ": " + c.what);
    ShaderTech* t = tech(c.file, c.name);
    ASSERT_TRUE(t);
    Vertex v = prepare(c.setup);
    Bool deferred = !std::strcmp(c.file, "Deferred") || !std::strncmp(c.name, "Base", 4);
    draw(*t, COMP_POSITION | c.flags, Quad(v), c.setup & Packed ? VertexCompress(VTX_COMPRESS_NRM_TAN) : 0u, deferred);
    EXPECT_EQ(GlError(), 0u);

    std::vector<Vec4> color = pixels(color_), normal = pixels(normal_), depth = pixels(depth_);
    ASSERT_EQ(color.size(), size_t(Size * Size));
    for (const std::vector<Vec4>* target : {&color, &normal, &depth})
      for (const Vec4& p : *target)
        ASSERT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z) || std::isnan(p.w));
    const Int centre = Size / 2 * Size + Size / 2;
    if (c.color.x == Discarded.x) {
      EXPECT_THAT(color[centre], NearVec(Vec4(0, 0, 0, 0), 0));
      EXPECT_THAT(normal[centre], NearVec(Vec4(0.5f, 0.5f, 0, 0), 0));
      continue;
    }
    EXPECT_THAT(color[centre], NearVec(c.color, Near8));
    if (deferred) {
      EXPECT_THAT(normal[centre], NearVec(c.normal, Near8));
      EXPECT_NEAR(depth[centre].x, QuadZ, 0.25f);  // grass and leaves bend
    }
  }
}

// Back faces of two-sided parts turn their normal towards the viewer,
// unless the view is mirrored (where the faces GL calls front are the
// back ones); what lies below the clip plane is not drawn.
TEST_F(MeshPasses, BackFacesAndTheClipPlane) {
  ASSERT_TRUE(begin());
  material();
  ShaderTech* t = tech("Deferred", "T011100000000");
  ASSERT_TRUE(t);
  Matrix mirrored = MatrixIdentity;
  mirrored.x = Vec(-1, 0, 0);  // turns the quad's back to the view
  const struct {
    CChar8* what;
    Bool back;
    Flt allow_back_flip;
    Vec4 clip_plane;
    Vec4 normal;
  } cases[] = {
      {"front", false, -1, {0, 0, 0, 1}, {0.5f, 0.5f, 0, 0.25f}},
      {"back", true, -1, {0, 0, 0, 1}, {0.5f, 0.5f, 1, 0.25f}},
      {"back in a mirror", true, 1, {0, 0, 0, 1}, {0.5f, 0.5f, 0, 0.25f}},
      {"front in a mirror", false, 1, {0, 0, 0, 1}, {0.5f, 0.5f, 1, 0.25f}},
      {"clipped", false, -1, {0, 0, 1, -3}, {0.5f, 0.5f, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Vertex v = prepare(0);
    view(c.back ? mirrored : MatrixIdentity);
    Set("AllowBackFlip", c.allow_back_flip);
    Set("ClipPlane", c.clip_plane);
    draw(*t, COMP_POSITION | N | UV, Quad(v), 0, true);
    EXPECT_EQ(GlError(), 0u);
    EXPECT_THAT(pixels(normal_)[Size / 2 * Size + Size / 2], NearVec(c.normal, Near8));
  }
  Set("ClipPlane", Vec4(0, 0, 0, 1));
  Set("AllowBackFlip", -1.0f);
}

// A sphere drawn in the simple pass and into the G-buffer, each saved under
// the build folder's screenshots/graphics/: the side facing the light is the lit
// one, and the normals point out of the sphere (x to the right, y up,
// towards the viewer at the centre).
TEST_F(MeshPasses, SphereFacesItsLightAndItsNormalsPointOut) {
  constexpr Int Picture = 128, Rings = 16, Segments = 32;
  ASSERT_TRUE(begin(Picture));
  material();
  Image checker;
  ASSERT_TRUE(checker.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
  ASSERT_TRUE(checker.lock(LockMode::Write));
  for (Int y = 0; y < 8; y++)
    for (Int x = 0; x < 8; x++) checker.color(x, y, (x + y) & 1 ? Color(230, 200, 120) : Color(120, 160, 230));
  checker.unlock();
  Bind("Col", &checker);
  Image depth;  // the far side stays behind
  ASSERT_TRUE(depth.createTry(Picture, Picture, 1, ImageType::D32, ImageMode::DepthStencil, 1));
  const Vec light[3] = {Vec(-1, 1, -1) / std::sqrt(3.0f), {0.9f, 0.9f, 0.9f}, {0, 1, 0.5f}};
  Set("Light_dir", light);
  Set("AmbColor", Vec4(0.1f, 0.1f, 0.1f, 1));
  view(MatrixIdentity);

  // A unit sphere at z = 2, where the view is 4 units wide.
  std::vector<Vertex> sphere;
  auto at = [](Int ring, Int segment) {
    Flt a = PI * ring / Rings, b = 2 * PI * segment / Segments;
    Vertex v;
    v.nrm = Vec(std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b));
    v.pos = v.nrm + Vec(0, 0, QuadZ);
    v.uv = Vec2(Flt(segment) / Segments, Flt(ring) / Rings);
    return v;
  };
  for (Int r = 0; r < Rings; r++)
    for (Int s = 0; s < Segments; s++)
      for (IntVec2 c : {IntVec2(0, 0), IntVec2(1, 0), IntVec2(0, 1), IntVec2(0, 1), IntVec2(1, 0), IntVec2(1, 1)})
        sphere.push_back(at(r + c.y, s + c.x));


  // Points 20 pixels from the sphere's centre, which lies at the picture's
  // (its radius is about 37 pixels).
  const Int mid = Picture / 2, out = 20;
  auto colour = [](const Image& target, Int x, Int y) {
    EXPECT_TRUE(target.lockRead());
    Vec4 c = target.floatColor(x, y);
    target.unlock();
    return c;
  };

  ShaderTech* simple = tech("Simple", "T01110000000");
  ASSERT_TRUE(simple);
  draw(*simple, COMP_POSITION | N | UV, sphere, 0, false, &depth);
  EXPECT_EQ(GlError(), 0u);
  EXPECT_TRUE(SaveOpaqueScreenshot(color_, "graphics", "mesh_simple_sphere"));
  Vec4 lit = colour(color_, mid - out, mid - out), dark = colour(color_, mid + out, mid + out);
  EXPECT_GT(lit.x + lit.y + lit.z, 3 * (dark.x + dark.y + dark.z));

  ShaderTech* deferred = tech("Deferred", "T011100000000");
  ASSERT_TRUE(deferred);
  draw(*deferred, COMP_POSITION | N | UV, sphere, 0, true, &depth);
  EXPECT_EQ(GlError(), 0u);
  EXPECT_TRUE(SaveOpaqueScreenshot(normal_, "graphics", "mesh_deferred_sphere_normals"));
  EXPECT_LT(colour(normal_, mid - out, mid).x, 0.35f);  // left: x < 0
  EXPECT_GT(colour(normal_, mid, mid - out).y, 0.65f);  // top: y > 0
  EXPECT_THAT(colour(normal_, mid, mid), NearVec(Vec4(0.5f, 0.5f, 0, 0.25f), 0.05f));
  checker.del();
  depth.del();
}

// Depth only: early depth and shadow maps write the part's depth, where the
// alpha test lets them. Blended alpha-tested materials (the variant digit)
// test their image's alpha times the material's at one half.
TEST_F(MeshPasses, DepthPassesWriteTheirDepth) {
  ASSERT_TRUE(begin());
  material();
  Image depth;
  ASSERT_TRUE(depth.createTry(Size, Size, 1, ImageType::D32, ImageMode::DepthStencil, 1));
  const struct {
    CChar8 *what, *file, *name;
    MeshComponent flags;
    Bool drawn;
    UInt setup;
  } cases[] = {
      {"plain", "Early Z", "T0", N, true, 0},
      {"skinned", "Early Z", "T1", N | BONES, true, Skinned},
      {"plain", "Position", "T00000", N, true, 0},
      {"skinned", "Position", "T10000", N | BONES, true, Skinned},
      {"alpha test", "Position", "T01000", N | UV, true, Translucent},
      {"alpha test, below", "Position", "T01000", N | UV, false, SeeThrough},
      {"blended alpha test", "Position", "T01100", N | UV, true, 0},
      {"blended alpha test, below", "Position", "T01100", N | UV, false, Translucent},
      {"grass", "Position", "T01010", N | UV, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.name + ": " + c.what);
    ShaderTech* t = tech(c.file, c.name);
    ASSERT_TRUE(t);
    draw(*t, COMP_POSITION | c.flags, Quad(prepare(c.setup)), 0, false, &depth);
    EXPECT_EQ(GlError(), 0u);
    std::vector<Flt> zs(Size * Size, -1);
    Gpu::Mapped m;
    m.data = zs.data();
    ASSERT_TRUE(Gpu::read(depth.tex2d, 0, m));
    Flt z = zs[Size / 2 * Size + Size / 2];
    if (c.drawn) EXPECT_NEAR(z, DepthAt(QuadZ), std::strcmp(c.what, "grass") ? 1e-5f : 0.05f);  // grass bends
    else EXPECT_EQ(z, 1.0f);
  }
  depth.del();
}

/******************************************************************************/
// Main techniques

namespace {

// Binds the colour target (and a depth image) for the batcher's draws.
void BindColor(Image& color, Image* depth = nullptr) {
  MutexLocker lock(DisplayLock);
  Gpu::clear(color.rtv, Vec4(0, 0, 0, 0));
  Gpu::setTargets(&color.rtv, 1, depth ? depth->dsv : nullptr);
  Gpu::Viewport vp;
  vp.w = vp.h = Flt(Size);
  Gpu::setViewport(vp);
  Display.alpha(AlphaMode::Off);
}

Vec4 Centre(const Image& img) {
  EXPECT_TRUE(img.lockRead());
  Vec4 c = img.floatColor(Size / 2, Size / 2);
  img.unlock();
  return c;
}

} // namespace

// A lit tube is its colour at the sides and its addend where it faces the
// viewer; the unlit one is its colour.
TEST_F(Shading, LasersShadeByFacing) {
  ASSERT_TRUE(begin());
  view(MatrixIdentity);
  Set("Step", 0.5f);
  Batcher.color(Color(255, 0, 0, 255));
  Batcher.colorAdd(Color(0, 0, 255, 128));
  const struct {
    CChar8 *what, *tech;
    Vec normal;
    Vec4 expected;
  } cases[] = {
      {"facing", "LaserN", {0, 0, -1}, {0, 0, 1, 128 * B}},
      {"sideways", "LaserN", {1, 0, 0}, {1, 0, 0, 1}},
      {"unlit", "Laser", {0, 0, -1}, {1, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bool lit = !std::strcmp(c.tech, "LaserN");
    BindColor(color_);
    Batcher.shader(MainShader.getTech(c.tech));
    Batcher.setType(lit ? 13 : 7);
    Display.depth(false);
    const Vec2 corners[6] = {{-3, 3}, {3, 3}, {-3, -3}, {-3, -3}, {3, 3}, {3, -3}};
    Byte* v = static_cast<Byte*>(Batcher.addVtx(6));
    ASSERT_TRUE(v);
    for (const Vec2& p : corners) {
      Vec pos(p.x, p.y, QuadZ);
      std::memcpy(v, &pos, 12);
      if (lit) std::memcpy(v + 12, &c.normal, 12);
      v += lit ? 24 : 12;
    }
    Batcher.end();
    EXPECT_EQ(GlError(), 0u);
    EXPECT_THAT(Centre(color_), NearVec(c.expected, 0.05f));  // the centre pixel looks 2 degrees off the axis
  }
}

// Each face of the cube "Cub" fills the quad; the quad's top left is the
// face's top left. The faces are as large as the target, so that each
// pixel reads one texel: the face number in red, the right half in green,
// the bottom half in blue.
TEST_F(Shading, CubeFacesDrawTheFaceOfStep) {
  ASSERT_TRUE(begin());
  Image cube;
  ASSERT_TRUE(cube.createTry(Size, Size, 1, ImageType::R8G8B8A8, ImageMode::Cube, 1));
  for (Int f = 0; f < 6; f++) {
    ASSERT_TRUE(cube.lock(LockMode::Write, 0, f));
    for (Int y = 0; y < Size; y++)
      for (Int x = 0; x < Size; x++)
        cube.color(x, y, Color(Byte(40 * f), x < Size / 2 ? 0 : 100, y < Size / 2 ? 0 : 100, 255));
    cube.unlock();
  }
  Bind("Cub", &cube);
  for (Int f = 0; f < 6; f++) {
    SCOPED_TRACE(f);
    Set("Step", Flt(f));
    BindColor(color_);
    Batcher.shader(MainShader.techs.DrawCubeFace);
    Batcher.setType(3, 2);  // clip-space positions and texture coordinates, a strip
    const Flt quad[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
    Ptr v = Batcher.addVtx(4);
    ASSERT_TRUE(v);
    std::memcpy(v, quad, sizeof(quad));
    Batcher.end();
    EXPECT_EQ(GlError(), 0u);
    ASSERT_TRUE(color_.lockRead());
    EXPECT_THAT(color_.floatColor(1, 1), NearVec(Vec4(40 * f * B, 0, 0, 1), Near8));  // top left texel
    EXPECT_THAT(color_.floatColor(Size - 2, Size - 2), NearVec(Vec4(40 * f * B, 100 * B, 100 * B, 1), Near8));
    color_.unlock();
  }
  Bind("Cub", nullptr);
  cube.del();
}

// Text drawn with "FontD" stands at "FontDepth": hidden behind what is
// nearer, shown in front of what is farther.
TEST_F(Shading, DepthTextStandsAtFontDepth) {
  ASSERT_TRUE(begin());
  Image glyph, depth;
  Solid(glyph, Color(255, 255, 255, 255));
  ASSERT_TRUE(depth.createTry(Size, Size, 1, ImageType::D32, ImageMode::DepthStencil, 1));
  Set("Coords", Vec4(1, 1, 0, 0));  // screen units are clip space
  Set("FontContrast", 1.0f);         // the white glyph's coverage as it stands
  Batcher.color(Color(0, 255, 0, 255));
  for (Flt font_depth : {0.25f, 0.75f}) {
    SCOPED_TRACE(font_depth);
    Set("FontDepth", font_depth);
    BindColor(color_, &depth);
    {
      MutexLocker lock(DisplayLock);
      Gpu::clear(depth.dsv, Gpu::CLEAR_DEPTH, 0.5f, 0);
    }
    Batcher.shader(MainShader.techs.FontD);
    Batcher.image(&glyph);
    Batcher.setType(6, 2);
    Display.depth(true);
    Display.depthWrite(false);
    const Flt quad[4][5] = {{-1, 1, 0, 0, 1}, {1, 1, 1, 0, 1}, {-1, -1, 0, 1, 1}, {1, -1, 1, 1, 1}};
    Ptr v = Batcher.addVtx(4);
    ASSERT_TRUE(v);
    std::memcpy(v, quad, sizeof(quad));
    Batcher.end();
    EXPECT_EQ(GlError(), 0u);
    EXPECT_THAT(Centre(color_), NearVec(font_depth < 0.5f ? Vec4(0, 1, 0, 1) : Vec4(0, 0, 0, 0), Near8));
  }
  Display.depthWrite(true);
  glyph.del();
  depth.del();
}

/******************************************************************************/
// Lights, shadows and the frame's passes
// Each technique of the lights' sources ("Main" and "Volumetric Lights":
// light.ps, shadow.ps, frame.ps, decal.ps, volumetric.ps, stencil.vs) and
// one forward and lit-blend technique of each light and shadow-map count
// draws once over 64 x 64 with what the renderer binds: no GL error, no
// NaN in the float target.

namespace {

constexpr Int Big = 64;

Bool Is(const Str8& s, CChar8* text) { return !std::strcmp(s(), text); }

// The lights' sources, as the lists name them.
Bool OfTheLights(const ShaderTool::Technique& t) {
  for (CChar8* file : {"light.ps", "shadow.ps", "frame.ps", "decal.ps", "volumetric.ps"})
    if (Is(t.stages[3].file, file)) return true;
  return Is(t.stages[0].file, "stencil.vs");
}

} // namespace

class LightPasses : public Shading {
 protected:
  void TearDown() override {
    for (Image* i : {&source_, &nrm_, &pos_, &white_, &atlas_}) i->del();
    Shading::TearDown();
  }

  // The images and values a lit frame has bound by the time its lights
  // draw: a surface 2 units ahead facing the camera, lights in front of it,
  // an empty shadow atlas.
  void frame() {
    std::filesystem::copy_file(BuildPath("/Shader/4/Volumetric Lights"), "Shader/4/Volumetric Lights");
    ASSERT_TRUE(Shaders.require(u"Volumetric Lights"));
    view(MatrixIdentity);
    Vec2 vp[12] = {{Near, Far - Near}};
    vp[8] = Vec2(2, -2), vp[9] = Vec2(-1, 1);  // texture coordinates to view x, y at depth 1
    Set("Viewport", vp);
    Set("RTSizeI", Vec2(Big, Big));
    Set("AmbColor", Vec4(0.2f, 0.2f, 0.2f, 1));
    const Vec dir[3] = {{0, 0, -1}, {0.5f, 0.5f, 0.5f}, {1, 2, 0.1f}};
    const Vec point[3] = {{1, 0.5f, 1}, {0, 0, 1.5f}, {1, 0.8f, 0.6f}};
    const Vec sqr[3] = {{3, 0.5f, 1}, {0, 0, 1.5f}, {1, 0.8f, 0.6f}};
    const Vec cone[7] = {{0, 0, 0}, {0, 0, 1}, {1, 1, 1}, {1, 5, 0.5f}, {-2, 2, 1}, {0, 1, 0}, {1, 0, 0}};
    Set("Light_dir", dir);
    Set("Light_point", point);
    Set("Light_sqr", sqr);
    Set("Light_cone", cone);
    Set("LightMapScale", 1.0f);
    Set("LightMapSpecular", 1.0f);
    Set("Light_point_range", 2.0f);
    Set("VolMax", Vec(1, 1, 1));
    Matrix4 atlas{};  // view space to the atlas: u, v across it, depth from z
    atlas.m[0][0] = 0.1f, atlas.m[1][1] = -0.1f, atlas.m[2][2] = 0.05f;
    atlas.m[3][0] = 0.5f, atlas.m[3][1] = 0.5f, atlas.m[3][3] = 1;
    const CChar8* matrixes[6] = {"ShdMatrix4[0]", "ShdMatrix4[1]", "ShdMatrix4[2]",
                                 "ShdMatrix4[3]", "ShdMatrix4[4]", "ShdMatrix4[5]"};
    const CChar8* steps[6] = {"ShdStep[0]", "ShdStep[1]", "ShdStep[2]", "ShdStep[3]", "ShdStep[4]", "ShdStep[5]"};
    for (Int i = 0; i < 6; i++) Set(matrixes[i], atlas), Set(steps[i], Flt(1 << i));
    Set("ShdMatrix", MatrixIdentity);
    Set("ShdOpacity", Vec2(1, 0));
    Set("ShdRangeMulAdd", Vec2(0, 0));
    Set("ShdRange", 10.0f);
    Set("ShdStencilVec", Vec4(0, -1, 1, 0));
    Set("ShdStencilRange", 5.0f);
    Set("DecalParams", Vec(-5.0000005f, 5.0000005f, 1));
    Set("Color[0]", Vec4(1, 1, 1, 1));
    const Flt material[16] = {0.5f, 0.5f, 0.5f, 1, 0.3f, 0.2f, 0.1f, 0.25f, 0, 0.75f, 1, 0.05f, 1, 4, 0.4f, 0.2f};
    Set("Material", material);

    auto filled = [](Image& img, ImageType type, const Vec4& v) {
      ASSERT_TRUE(img.createTry(Big, Big, 1, type, ImageMode::RenderTarget, 1));
      MutexLocker lock(DisplayLock);
      Gpu::clear(img.rtv, v);
    };
    filled(source_, ImageType::F32_4, Vec4(0.4f, 0.3f, 0.2f, 0.5f));
    filled(nrm_, ImageType::F32_4, Vec4(0.5f, 0.5f, 0, 0.25f));
    filled(pos_, ImageType::F32, Vec4(2, 2, 2, 2));
    Solid(white_, Color(255, 255, 255, 255));
    ASSERT_TRUE(atlas_.createTry(Big, Big, 1, ImageType::D32, ImageMode::ShadowMap, 1));
    {
      MutexLocker lock(DisplayLock);
      Gpu::clear(atlas_.dsv, Gpu::CLEAR_DEPTH, 1, 0);
    }
    for (CChar8* name : {"Nrm", "Lum"}) Bind(name, &nrm_);
    Bind("Pos", &pos_);
    Bind("ShdMap", &atlas_);
    for (CChar8* name : {"Col1", "ShdMap1"}) Bind(name, &white_);
  }

  // One draw of t over the target: a quad in clip space (with texture
  // coordinates) or, for the box and volume sources, a quad of positions
  // (and normals) 2 units ahead.
  void drawOver(ShaderTech& t, Bool clip, Bool normals) {
    {
      MutexLocker lock(DisplayLock);
      Gpu::clear(color_.rtv, Vec4(0, 0, 0, 0));
      Gpu::clear(normal_.rtv, Vec4(0.5f, 0.5f, 0, 0));
      Gpu::TargetView* targets[2] = {color_.rtv, normal_.rtv};
      Gpu::setTargets(targets, 2, nullptr);
      Gpu::Viewport vp;
      vp.w = vp.h = Flt(Big);
      Gpu::setViewport(vp);
    }
    Display.alpha(AlphaMode::Off);
    Display.depth(false);
    Display.cull(false);
    Bind("Col", &source_);
    Batcher.shader(&t);
    if (clip) {
      Batcher.setType(3, 2);  // clip-space positions and texture coordinates, a strip
      const Flt quad[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
      Ptr v = Batcher.addVtx(4);
      ASSERT_TRUE(v);
      std::memcpy(v, quad, sizeof(quad));
    } else {
      Batcher.setType(normals ? 13 : 7);
      const Vec2 corners[6] = {{-3, 3}, {3, 3}, {-3, -3}, {-3, -3}, {3, 3}, {3, -3}};
      Byte* v = static_cast<Byte*>(Batcher.addVtx(6));
      ASSERT_TRUE(v);
      const Vec facing(0, 0, -1);
      for (const Vec2& p : corners) {
        Vec pos(p.x, p.y, QuadZ);
        std::memcpy(v, &pos, 12);
        if (normals) std::memcpy(v + 12, &facing, 12);
        v += normals ? 24 : 12;
      }
    }
    Batcher.end();
  }

  Image source_, nrm_, pos_, white_, atlas_;
};

TEST_F(LightPasses, EveryTechniqueOfTheLightsDrawsWithoutErrorOrNan) {
  ASSERT_TRUE(begin(Big));
  frame();
  Int drawn = 0;
  for (CChar8* list : {"Main.list", "volumetric.list"}) {
    ShaderTool::Build b;
    Str8 error;
    ASSERT_TRUE(ShaderTool::ReadList((ShaderSourcePath("/") + list).c_str(), b, error)) << error();
    ShaderFile* file = Shaders.require(std::strcmp(list, "Main.list") ? u"Volumetric Lights" : u"Main");
    ASSERT_TRUE(file);
    for (const ShaderTool::Technique& t : b.techs) {
      if (!OfTheLights(t)) continue;
      SCOPED_TRACE(t.name());
      ShaderTech* tech = file->findTech(t.name);
      ASSERT_TRUE(tech);
      Bool clip = Is(t.stages[0].file, "draw2d.vs");
      for (const Str8& d : t.stages[0].defines) clip |= Is(d, "FULL");
      drawOver(*tech, clip, Is(t.stages[0].file, "stencil.vs"));
      EXPECT_EQ(GlError(), 0u);
      EXPECT_FALSE(HasNan(color_));
      drawn++;
    }
  }
  EXPECT_GE(drawn, 74);  // every section of both lists
}

// One name of each light and shadow-map count (and alpha switch) of the
// forward and lit-blend passes, on the plainest lit surface: a colour
// image and vertex normals.
TEST_F(LightPasses, ForwardAndBlendLightOfEachLightDrawWithoutErrorOrNan) {
  ASSERT_TRUE(begin(Big));
  frame();
  Bind("Col", &white_);
  Set("AllowBackFlip", -1.0f);
  Set("VtxSkinning", 0.0f);
  struct Pick {
    std::string file, name;
    Bool normals;
  };
  std::map<std::string, Pick> picks;  // by file, normals, light, shadow maps and alpha
  ShaderPassNames(
      [](CChar8* file, CChar8* name, const ShaderShading& s, Ptr user) {
        if (std::strcmp(file, "Forward") && std::strcmp(file, "Blend Light")) return;
        if (s.skin || s.materials > 1 || s.textures != 1 || s.bump > 1 || s.alpha_test || s.light_map || s.detail ||
            s.macro || s.reflect || s.vertex_color || s.group)
          return;
        std::string key = std::string(file) + " " + char('0' + s.bump) + char('0' + s.light) +
                          char('0' + s.shadow_maps) + char('0' + s.alpha);
        static_cast<std::map<std::string, Pick>*>(user)->emplace(key, Pick{file, name, s.bump > 0});
      },
      &picks);
  EXPECT_GE(picks.size(), 14u + 14u);  // each forward light with and without normals; lit blending of 0..6 maps
  for (const auto& [key, pick] : picks) {
    SCOPED_TRACE(key + ": " + pick.name);
    ShaderTech* t = tech(pick.file.c_str(), pick.name.c_str());
    ASSERT_TRUE(t);
    Vertex v;
    draw(*t, COMP_POSITION | UV | (pick.normals ? N : 0), Quad(v), 0, false);
    EXPECT_EQ(GlError(), 0u);
    EXPECT_FALSE(HasNan(color_));
  }
}
