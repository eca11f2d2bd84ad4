// Textures and views: creation with immutable storage, uploads, staging
// textures in CPU memory, copies between any two of them, clears and the
// multisample resolve.
//
// Sections: textures | uploads and staging | views | copies | clears and resolve

#include <cstring>

#include "core/memory.h"
#include "platform/gpu/gpu_gl.h"

namespace ZR::Gpu {

/******************************************************************************/
// Textures

static Int FullMips(Int w, Int h, Int d) {
  // Halves the largest side until it reaches zero, counting steps: 5 goes 5, 2, 1 and gives 3
  // levels, and 256 gives 9. A size of 0 gives 0.
  Int m = Max(w, h, d), n = 0;
  for (; m >= 1; m >>= 1) n++;
  return n;
}

// Subresources are numbered level first, then layer, so a cube with 4 levels has 24 of them and
// face 2 starts at number 8.
Int TextureLayers(const Texture* texture) { return texture->desc.kind == TexKind::Cube ? 6 : 1; }

// Each level halves and rounds down but never goes below 1: a 100 by 30 texture is 12 by 3 at
// level 3 and 3 by 1 at level 5. Depth shrinks only for 3D textures.
IntVec SubresourceSize(const Texture* texture, Int mip) {
  const TextureDesc& d = texture->desc;
  return IntVec(Max(1, d.width >> mip), Max(1, d.height >> mip),
                d.kind == TexKind::Tex3D ? Max(1, d.depth >> mip) : 1);
}

// The product is formed in Long, so a large 3D level does not overflow before createTexture
// compares the total with its limit.
static Long SubresourceBytes(const Texture* t, Int sub) {
  IntVec s = SubresourceSize(t, sub % t->desc.mips);
  return Long(slicePitch(t->desc.format, s.x, s.y)) * s.z;
}

// Staging memory holds the subresources one after another, so the offset is the sum of the sizes
// before it. If the first two take 256 and 64 bytes, number 2 starts at 320. Passing the
// subresource count gives the total size.
static Long StagingOffset(const Texture* t, Int sub) {
  Long offset = 0;
  for (Int i = 0; i < sub; i++) offset += SubresourceBytes(t, i);
  return offset;
}

// Turns bind flags and sample count into the use bits that Refusal checks against the format's
// support. More than one sample counts as a use of its own.
static UInt UsesOf(const TextureDesc& d) {
  UInt uses = 0;
  if (d.bind & BIND_SHADER_RESOURCE) uses |= USE_TEXTURE;
  if (d.bind & BIND_RENDER_TARGET) uses |= USE_RENDER_TARGET;
  if (d.bind & BIND_DEPTH_STENCIL) uses |= USE_DEPTH_STENCIL;
  if (d.samples > 1) uses |= USE_MULTISAMPLE;
  return uses;
}

// Caller mistakes and what the device cannot hold; null when the
// description is sound.
static CChar8* Refusal(const TextureDesc& d, const GlFormat* g) {
  const Caps& c = caps();
  // The order matters: the format is tested before g is read further down, and the sizes are known
  // to be positive before the mip count is worked out.
  if (!g) return "Texture creation: format not held by this device";
  if (d.width < 1 || d.height < 1 || d.depth < 1 || d.mips < 1 || d.samples < 1) return "Texture creation: empty size";
  Int max = d.kind == TexKind::Tex3D ? c.max_tex_3d_size : d.kind == TexKind::Cube ? c.max_cube_size : c.max_tex_size;
  if (d.width > max || d.height > max || (d.kind == TexKind::Tex3D && d.depth > max))
    return "Texture creation: larger than the device allows";
  // Depth counts towards the longest mip chain only for a 3D texture; other kinds pass 1, so a
  // stray depth value cannot allow extra levels.
  if (d.mips > FullMips(d.width, d.height, d.kind == TexKind::Tex3D ? d.depth : 1)) return "Texture creation: too many mip levels";
  if (d.kind == TexKind::Cube && d.width != d.height) return "Texture creation: cube faces must be square";
  if (d.samples > 1 && (d.kind != TexKind::Tex2D || d.mips != 1 || d.samples > c.max_samples))
    return "Texture creation: multisampling needs a one-level 2D texture within the device's sample count";
  // Staging textures live in CPU memory and get no GL storage, so the checks on what GL can do
  // with the format do not apply to them. The size limits above still do.
  if (d.usage == Usage::Staging) return nullptr;
  // Each requested use must be supported by the format and not refused separately; a single
  // failing bit refuses the texture.
  UInt uses = UsesOf(d);
  if ((g->info.support & uses) != uses || (RefusedUses(d.format) & uses)) return "Texture creation: format refused for this use";
  if (g->info.block > 1 && d.kind == TexKind::Tex3D) return "Texture creation: no 3D block-compressed textures";
  return nullptr;
}

static void SetSwizzle(GLuint name, const GlFormat* g) {
  static const GLint identity[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  // An all-zero swizzle in the format table means that none is given, so the identity is sent.
  // Sent as it stands, it would make the four channels read as zero, as GL_ZERO is 0.
  Bool swizzled = g->swizzle[0] || g->swizzle[1] || g->swizzle[2] || g->swizzle[3];  // all zero: none
  gl.TextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, swizzled ? g->swizzle : identity);
}

// Checks the description, then makes either zeroed CPU memory or immutable GL storage. Initial
// data, when given, must hold one entry per subresource, in the same level-first order.
Texture* createTexture(const TextureDesc& desc, const SubresourceData* initial) {
  MutexLocker lock(DisplayLock);
  if (!created()) return nullptr;
  const GlFormat* g = FindGlFormat(desc.format);
  if (CChar8* why = Refusal(desc, g)) {
    SetError(why);
    return nullptr;
  }
  // The count of 1 is the caller's own reference; each view adds another. The staging and mapped
  // pointers start as null, so a non-null staging pointer is what tells the two kinds apart later
  // on.
  auto* t = new Texture{Generation, 0, 0, desc, g, 1, nullptr, 0, nullptr};
  t->subresources = desc.mips * TextureLayers(t);
  if (desc.usage == Usage::Staging) {
    Long bytes = StagingOffset(t, t->subresources);
    // The allocator takes an Int, so a total beyond its range must be refused before the cast
    // would cut it short.
    if (bytes > 0x7FFFFFFF) {
      SetError("Texture creation: staging texture too large");
      delete t;
      return nullptr;
    }
    t->staging = static_cast<Byte*>(AllocZero(Int(bytes)));
    // One byte per subresource records whether it is mapped.
    t->mapped = static_cast<Byte*>(AllocZero(t->subresources));
  } else {
    t->target = desc.kind == TexKind::Tex3D ? GL_TEXTURE_3D
                : desc.kind == TexKind::Cube ? GL_TEXTURE_CUBE_MAP
                : desc.samples > 1           ? GL_TEXTURE_2D_MULTISAMPLE
                                             : GL_TEXTURE_2D;
    gl.CreateTextures(t->target, 1, &t->name);
    if (desc.kind == TexKind::Tex3D)
      gl.TextureStorage3D(t->name, desc.mips, g->internal, desc.width, desc.height, desc.depth);
    else if (desc.samples > 1)
      gl.TextureStorage2DMultisample(t->name, desc.samples, g->internal, desc.width, desc.height, GL_TRUE);
    else
      gl.TextureStorage2D(t->name, desc.mips, g->internal, desc.width, desc.height);
    if (desc.samples == 1) SetSwizzle(t->name, g);
    if (!CheckGl("Texture creation")) {
      gl.DeleteTextures(1, &t->name);
      delete t;
      return nullptr;
    }
  }
  // update takes DisplayLock again on the same thread, so the lock has to be re-entrant; copy
  // relies on this as well.
  if (initial)
    for (Int sub = 0; sub < t->subresources; sub++) update(t, sub, nullptr, initial[sub]);
  return t;
}

// Gives up one reference and frees the texture with the last one. The caller must hold
// DisplayLock, as the count is a plain integer. A GL name from a dead generation is not deleted,
// but the CPU memory is freed in either case.
void ReleaseTexture(Texture* t) {
  if (--t->refs > 0) return;
  if (t->name && Live(t->gen)) gl.DeleteTextures(1, &t->name);
  Free(t->staging);
  Free(t->mapped);
  delete t;
}

// Drops the caller's reference and nulls its pointer; the texture itself lives on while views
// still refer to it.
void release(Texture*& texture) {
  if (!texture) return;
  MutexLocker lock(DisplayLock);
  ReleaseTexture(texture);
  texture = nullptr;
}

void addRef(Texture* texture) {
  MutexLocker lock(DisplayLock);
  if (texture) texture->refs++;
}

const TextureDesc* textureDesc(const Texture* texture) { return texture ? &texture->desc : nullptr; }

/******************************************************************************/
// Uploads and staging

// A region of one subresource, in pixels; z is the slice of a 3D texture.
struct Region {
  Int mip, layer;
  Int x, y, z, w, h, d;
};

// Turns a subresource number and an optional box into a checked region. A null box means the whole
// level. False means that the region is not usable, and r may then be partly filled.
static Bool RegionOf(const Texture* t, Int sub, const Box* box, Region& r) {
  if (!InRange(sub, t->subresources)) return false;
  // With 4 levels, subresource 9 is level 1 of layer 2.
  r.mip = sub % t->desc.mips;
  r.layer = sub / t->desc.mips;
  IntVec s = SubresourceSize(t, r.mip);
  if (!box) {
    r.x = r.y = r.z = 0;
    r.w = s.x;
    r.h = s.y;
    r.d = s.z;
    return true;
  }
  r.x = box->left;
  r.y = box->top;
  r.z = box->front;
  r.w = box->right - box->left;
  r.h = box->bottom - box->top;
  r.d = box->back - box->front;
  if (r.x < 0 || r.y < 0 || r.z < 0 || r.w <= 0 || r.h <= 0 || r.d <= 0) return false;
  // Written as a subtraction from the level's size so that origin plus extent is not formed here,
  // where it could overflow. In a 64-wide level, x 60 with width 8 fails because 8 is more than 4.
  if (r.w > s.x - r.x || r.h > s.y - r.y || r.d > s.z - r.z) return false;
  if (t->fmt->info.block > 1 && ((r.x | r.y) & 3)) return false;  // blocks start on block edges
  return true;
}

// Rows as stored in memory: a block-compressed format has one per four pixel rows, rounded up, so
// heights 10 and 2 give 3 and 1.
static Int Rows(const GlFormat* g, Int h) { return g->info.block > 1 ? (h + 3) / 4 : h; }

// GL's depth-stencil word holds depth in the high 24 bits, DXGI's in the low.
static void SwapDepthStencil(UInt* words, Long n, Bool to_gl) {
  // A rotation by 8 bits, done in place. DXGI's 0x80ABCDEF, stencil 0x80 over depth 0xABCDEF,
  // becomes 0xABCDEF80 for GL, and the other direction brings it back.
  for (Long i = 0; i < n; i++) words[i] = to_gl ? (words[i] << 8) | (words[i] >> 24) : (words[i] >> 8) | (words[i] << 24);
}

// Zero tells GL to take the row length or image height from the upload itself, which is what tight
// data needs. Other code must change these settings through here, or the cached values go stale
// and a needed call is skipped.
void UnpackRows(GLint row_pixels, GLint image_rows) {
  if (Cache.unpack_row != row_pixels) gl.PixelStorei(GL_UNPACK_ROW_LENGTH, Cache.unpack_row = row_pixels);
  if (Cache.unpack_height != image_rows) gl.PixelStorei(GL_UNPACK_IMAGE_HEIGHT, Cache.unpack_height = image_rows);
}

void PackRows(GLint row_pixels, GLint image_rows) {
  if (Cache.pack_row != row_pixels) gl.PixelStorei(GL_PACK_ROW_LENGTH, Cache.pack_row = row_pixels);
  if (Cache.pack_height != image_rows) gl.PixelStorei(GL_PACK_IMAGE_HEIGHT, Cache.pack_height = image_rows);
}

// Copies a region's rows between two layouts.
static void CopyRows(Byte* dest, Int dest_pitch, Int dest_slice, const Byte* src, Int src_pitch, Int src_slice,
                     Int row_bytes, Int rows, Int slices) {
  // Pitches are in bytes and are widened to Long before multiplying, so offsets in large textures
  // do not overflow. Only row_bytes of each row are copied, so padding in the destination is left
  // as it was.
  for (Int z = 0; z < slices; z++)
    for (Int y = 0; y < rows; y++)
      std::memcpy(dest + Long(z) * dest_slice + Long(y) * dest_pitch, src + Long(z) * src_slice + Long(y) * src_pitch,
                  row_bytes);
}

// Address of pixel (x, y, z) of a staging subresource.
static Byte* StagingAt(Texture* t, const Region& r, Int sub) {
  IntVec s = SubresourceSize(t, r.mip);
  Int pitch = rowPitch(t->desc.format, s.x), slice = slicePitch(t->desc.format, s.x, s.y);
  const FormatInfo& f = t->fmt->info;
  // For compressed formats bytes is the size of one block. With 8-byte blocks, x 12 lies 3 blocks
  // or 24 bytes in, and y 8 is stored row 2. RegionOf has made sure that both are multiples of 4.
  Long x_bytes = f.block > 1 ? Long(r.x / 4) * f.bytes : Long(r.x) * f.bytes;
  return t->staging + StagingOffset(t, sub) + Long(r.z) * slice + Long(Rows(t->fmt, r.y)) * pitch + x_bytes;
}

// Tightly packed region bytes into a GL texture.
static void UploadTight(Texture* t, const Region& r, const Byte* data) {
  const GlFormat* g = t->fmt;
  // A cube's faces are addressed through the z offset of GL's 3D call, so the layer takes the
  // place of the slice; the region's depth is 1 there.
  Int zoff = t->desc.kind == TexKind::Cube ? r.layer : r.z;
  if (g->info.block > 1) {
    GLsizei bytes = slicePitch(t->desc.format, r.w, r.h) * r.d;
    if (t->desc.kind == TexKind::Tex2D)
      gl.CompressedTextureSubImage2D(t->name, r.mip, r.x, r.y, r.w, r.h, g->internal, bytes, data);
    else
      gl.CompressedTextureSubImage3D(t->name, r.mip, r.x, r.y, zoff, r.w, r.h, r.d, g->internal, bytes, data);
    return;
  }
  // Needed before an uncompressed upload, as an earlier one may have left another row length set.
  // Depth-stencil words must already be in GL's order here.
  UnpackRows(0, 0);
  if (t->desc.kind == TexKind::Tex2D)
    gl.TextureSubImage2D(t->name, r.mip, r.x, r.y, r.w, r.h, g->transfer, g->type, data);
  else
    gl.TextureSubImage3D(t->name, r.mip, r.x, r.y, zoff, r.w, r.h, r.d, g->transfer, g->type, data);
}

// Region bytes from a GL texture, tightly packed.
static void DownloadTight(Texture* t, const Region& r, Byte* data) {
  const GlFormat* g = t->fmt;
  Int zoff = t->desc.kind == TexKind::Cube ? r.layer : r.z;
  GLsizei bytes = slicePitch(t->desc.format, r.w, r.h) * r.d;
  if (g->info.block > 1) {
    gl.GetCompressedTextureSubImage(t->name, r.mip, r.x, r.y, zoff, r.w, r.h, r.d, bytes, data);
    return;
  }
  // Same precaution for reading: without it a row length left by other code would spread the rows
  // out beyond the tight layout that the callers sized their memory for.
  PackRows(0, 0);
  gl.GetTextureSubImage(t->name, r.mip, r.x, r.y, zoff, r.w, r.h, r.d, g->transfer, g->type, bytes, data);
  // Turns the words into DXGI's order in place, so the callers get data in the same layout that
  // update accepts.
  if (g->swap_24_8) SwapDepthStencil(reinterpret_cast<UInt*>(data), bytes / 4, false);
}

void update(Texture* texture, Int subresource, const Box* box, const SubresourceData& data) {
  MutexLocker lock(DisplayLock);
  Region r;
  // Unusable calls are dropped silently, with no error set. Multisampled textures are among them,
  // since GL has no upload for them.
  if (!texture || !Live(texture->gen) || !data.data || texture->desc.samples > 1) return;
  if (!RegionOf(texture, subresource, box, r)) return;
  Format f = texture->desc.format;
  Int tight_pitch = rowPitch(f, r.w), rows = Rows(texture->fmt, r.h);
  // A pitch of zero or less means tightly packed. The slice default builds on the pitch in use, so
  // rows with padding but no slice pitch still step correctly from slice to slice.
  Int pitch = data.pitch > 0 ? data.pitch : tight_pitch;
  Int slice = data.slice_pitch > 0 ? data.slice_pitch : pitch * rows;
  auto src = static_cast<const Byte*>(data.data);
  // Staging memory keeps DXGI's layout, so depth-stencil words go in unchanged; they are turned
  // when the data later moves to a GL texture.
  if (texture->staging) {
    IntVec s = SubresourceSize(texture, r.mip);
    CopyRows(StagingAt(texture, r, subresource), rowPitch(f, s.x), slicePitch(f, s.x, s.y), src, pitch, slice,
             tight_pitch, rows, r.d);
    return;
  }
  // Tightly packed data in the DXGI layout goes straight up; anything else is
  // packed (and its depth-stencil words turned) first.
  if (pitch == tight_pitch && (slice == pitch * rows || r.d == 1) && !texture->fmt->swap_24_8) {
    UploadTight(texture, r, src);
    return;
  }
  Long bytes = Long(tight_pitch) * rows * r.d;
  auto* tight = static_cast<Byte*>(Alloc(Int(bytes)));
  if (!tight) return;
  CopyRows(tight, tight_pitch, tight_pitch * rows, src, pitch, slice, tight_pitch, rows, r.d);
  if (texture->fmt->swap_24_8) SwapDepthStencil(reinterpret_cast<UInt*>(tight), bytes / 4, true);
  UploadTight(texture, r, tight);
  Free(tight);
}

// Reads a whole subresource of a GL texture into the caller's memory, laid out by its pitches.
// Staging textures are refused, as map gives direct access to them.
Bool read(Texture* texture, Int subresource, const Mapped& dest) {
  MutexLocker lock(DisplayLock);
  Region r;
  if (!texture || !Live(texture->gen) || texture->staging || !dest.data || texture->desc.samples > 1 ||
      !RegionOf(texture, subresource, nullptr, r))
    return false;
  Int tight_pitch = rowPitch(texture->desc.format, r.w), rows = Rows(texture->fmt, r.h);
  Int pitch = dest.pitch > 0 ? dest.pitch : tight_pitch;
  Int slice = dest.slice_pitch > 0 ? dest.slice_pitch : pitch * rows;
  // Matching layouts are read straight into the caller's memory. Otherwise the data goes through a
  // tight buffer, and the caller's padding bytes stay untouched.
  if (pitch == tight_pitch && (slice == pitch * rows || r.d == 1)) {
    DownloadTight(texture, r, static_cast<Byte*>(dest.data));
    return true;
  }
  auto* tight = static_cast<Byte*>(Alloc(tight_pitch * rows * r.d));
  DownloadTight(texture, r, tight);
  CopyRows(static_cast<Byte*>(dest.data), pitch, slice, tight, tight_pitch, tight_pitch * rows, tight_pitch, rows, r.d);
  Free(tight);
  return true;
}

// Hands out a pointer straight into the staging memory, so nothing has to be copied back at unmap.
// out is cleared first, so after a failure it holds no old pointer.
Bool map(Texture* texture, Int subresource, MapMode mode, Mapped& out) {
  MutexLocker lock(DisplayLock);
  out = Mapped();
  if (!texture || !texture->staging || !InRange(subresource, texture->subresources)) return false;
  Bool read = mode == MapMode::Read || mode == MapMode::ReadWrite;
  Bool write = mode == MapMode::Write || mode == MapMode::ReadWrite;
  // The mode must match the CPU access given at creation, and ReadWrite needs both flags.
  if ((!read && !write) || (read && !(texture->desc.cpu & CPU_READ)) || (write && !(texture->desc.cpu & CPU_WRITE)))
    return false;
  // A subresource can be mapped once at a time; a second call fails until unmap clears the flag.
  // Other subresources of the same texture are independent.
  if (texture->mapped[subresource]) return false;
  texture->mapped[subresource] = 1;
  IntVec s = SubresourceSize(texture, subresource % texture->desc.mips);
  out.data = texture->staging + StagingOffset(texture, subresource);
  out.pitch = rowPitch(texture->desc.format, s.x);
  out.slice_pitch = slicePitch(texture->desc.format, s.x, s.y);
  Count(Call::Map);
  return true;
}

void unmap(Texture* texture, Int subresource) {
  MutexLocker lock(DisplayLock);
  // A call without a matching map has no effect and is not counted.
  if (texture && texture->staging && InRange(subresource, texture->subresources) && texture->mapped[subresource]) {
    texture->mapped[subresource] = 0;
    Count(Call::Map);
  }
}

/******************************************************************************/
// Views

static GLenum ViewTarget(const Texture* t, ViewKind kind) {
  // The view's kind picks the GL target, which lets one texture be seen as another kind, such as
  // cube faces as a 2D array. The default keeps the texture's own target.
  switch (kind) {
    case ViewKind::Tex2D: return GL_TEXTURE_2D;
    case ViewKind::Tex2DMS: return GL_TEXTURE_2D_MULTISAMPLE;
    case ViewKind::Tex3D: return GL_TEXTURE_3D;
    case ViewKind::Cube: return GL_TEXTURE_CUBE_MAP;
    case ViewKind::Tex2DArray: return GL_TEXTURE_2D_ARRAY;
    default: return t->target;
  }
}

// A view reads the texture in another format of the same size class; a
// depth texture is read as its depth whatever typeless name the view gives.
static const GlFormat* ViewFormat(const Texture* t, Format format) {
  if (format == Format::Unknown || t->fmt->info.depth_bits) return t->fmt;
  const GlFormat* g = FindGlFormat(format);
  // Equal bytes and block size are required because a view reinterprets the same storage without
  // converting it.
  if (!g || g->info.bytes != t->fmt->info.bytes || g->info.block != t->fmt->info.block || g->info.depth_bits) return nullptr;
  return g;
}

ShaderView* createShaderView(Texture* texture, const ViewDesc* desc) {
  MutexLocker lock(DisplayLock);
  if (!texture || !Live(texture->gen) || texture->staging) return nullptr;
  ViewDesc d = desc ? *desc : ViewDesc();
  const GlFormat* g = ViewFormat(texture, d.format);
  Int mips = texture->desc.mips, layers = TextureLayers(texture);
  // Negative counts mean everything from the first level or layer on: with 10 levels and mip 3,
  // the view gets 7. A start past the end gives a count below 1 and is refused below.
  if (d.mips < 0) d.mips = mips - d.mip;
  if (d.layers < 0) d.layers = layers - d.layer;
  if (!g || !(texture->desc.bind & BIND_SHADER_RESOURCE) || d.mip < 0 || d.mips < 1 || d.mip + d.mips > mips ||
      d.layer < 0 || d.layers < 1 || d.layer + d.layers > layers) {
    SetError("Shader view creation: format, levels or layers do not fit the texture");
    return nullptr;
  }
  GLenum target = ViewTarget(texture, d.kind);
  GLuint name = 0;
  // GenTextures and not CreateTextures: TextureView needs a name that has no target yet, and
  // CreateTextures would already have given it one.
  gl.GenTextures(1, &name);
  gl.TextureView(name, target, texture->name, g->internal, d.mip, d.mips, d.layer, d.layers);
  if (!CheckGl("Shader view creation")) {
    gl.DeleteTextures(1, &name);
    return nullptr;
  }
  if (target != GL_TEXTURE_2D_MULTISAMPLE) SetSwizzle(name, g);
  // Sampling a combined texture can return depth or stencil; this picks depth for the view.
  if (g->info.stencil_bits) gl.TextureParameteri(name, GL_DEPTH_STENCIL_TEXTURE_MODE, GL_DEPTH_COMPONENT);
  // The view keeps the texture alive, so the caller may release its own reference first. The
  // matching drop is in the view's release.
  texture->refs++;
  return new ShaderView{Generation, texture, name, d};
}

// Target and depth views name one level and layer; a cube face or 3D slice
// is attached as a layer.
template <typename View>
static View* AttachmentView(Texture* texture, const ViewDesc* desc, UInt bind, CChar8* what) {
  MutexLocker lock(DisplayLock);
  if (!texture || !Live(texture->gen) || texture->staging) return nullptr;
  ViewDesc d = desc ? *desc : ViewDesc();
  // A 3D texture has as many layers as the chosen level has slices: a depth of 16 leaves 4 at
  // level 2. The level is not range-checked until the next statement, so a negative one is raised
  // to 0 for this step.
  Int layers = texture->desc.kind == TexKind::Tex3D ? SubresourceSize(texture, Max(0, d.mip)).z : TextureLayers(texture);
  // The view's format must be absent or resolve to the texture's own. Depth textures also accept
  // another depth format, since the attachment uses the texture's storage format anyway.
  if (!(texture->desc.bind & bind) || !InRange(d.mip, texture->desc.mips) || !InRange(d.layer, layers) ||
      (d.format != Format::Unknown && FindGlFormat(d.format) != texture->fmt &&
       !(texture->fmt->info.depth_bits && FindGlFormat(d.format) && FindGlFormat(d.format)->info.depth_bits))) {
    SetError(what);
    return nullptr;
  }
  texture->refs++;
  // No GL object is made here. The view is a record of what to attach, and its address serves as
  // the key for the framebuffers built from it later.
  auto* v = new View{};
  v->gen = Generation;
  v->texture = texture;
  v->mip = d.mip;
  v->layer = d.layer;
  v->layered = texture->desc.kind != TexKind::Tex2D;
  // Only a view type that has read-only fields gets them filled in; the test is made at compile
  // time, so one template serves both kinds of view.
  if constexpr (requires { v->read_only_depth; }) {
    v->read_only_depth = d.read_only_depth;
    v->read_only_stencil = d.read_only_stencil;
  }
  return v;
}

TargetView* createTargetView(Texture* texture, const ViewDesc* desc) {
  return AttachmentView<TargetView>(texture, desc, BIND_RENDER_TARGET, "Target view creation: not a render target, or level or layer outside it");
}

DepthView* createDepthView(Texture* texture, const ViewDesc* desc) {
  return AttachmentView<DepthView>(texture, desc, BIND_DEPTH_STENCIL, "Depth view creation: not a depth target, or level or layer outside it");
}

// The view's GL name goes first and its hold on the texture after that, since this may be the last
// reference and free the texture.
void release(ShaderView*& view) {
  if (!view) return;
  MutexLocker lock(DisplayLock);
  if (Live(view->gen)) {
    Unbind(view);
    gl.DeleteTextures(1, &view->name);
  }
  ReleaseTexture(view->texture);
  delete view;
  view = nullptr;
}

// Unbind drops the framebuffers that were built from this view. They are found by address, so one
// left behind could be taken for that of a new view allocated at the same place.
template <typename View> static void ReleaseAttachment(View*& view) {
  if (!view) return;
  MutexLocker lock(DisplayLock);
  if (Live(view->gen)) Unbind(view);
  ReleaseTexture(view->texture);
  delete view;
  view = nullptr;
}
void release(TargetView*& view) { ReleaseAttachment(view); }
void release(DepthView*& view) { ReleaseAttachment(view); }

Texture* viewTexture(const ShaderView* view) { return view ? view->texture : nullptr; }
Texture* viewTexture(const TargetView* view) { return view ? view->texture : nullptr; }
Texture* viewTexture(const DepthView* view) { return view ? view->texture : nullptr; }

/******************************************************************************/
// Copies

void copy(Texture* dest, Int dest_sub, Int x, Int y, Int z, Texture* src, Int src_sub, const Box* src_box) {
  MutexLocker lock(DisplayLock);
  Region s, d;
  if (!dest || !src || !Live(dest->gen) || !Live(src->gen) || !RegionOf(src, src_sub, src_box, s)) return;
  // Formats need not be equal, only of the same element and block size, because bytes are copied
  // without conversion.
  if (dest->fmt->info.bytes != src->fmt->info.bytes || dest->fmt->info.block != src->fmt->info.block) return;
  if (dest->desc.samples != src->desc.samples) return;
  // The target box takes its size from the source region, so a copy that would stick out of the
  // target is refused as a whole, not trimmed.
  Box db{x, y, z, x + s.w, y + s.h, z + s.d};
  if (!RegionOf(dest, dest_sub, &db, d)) return;
  Format f = src->desc.format;
  Int tight_pitch = rowPitch(f, s.w), rows = Rows(src->fmt, s.h);

  if (!src->staging && !dest->staging) {
    // As in the uploads, the z argument carries the face for a cube and the slice for a 3D
    // texture, chosen for each side separately. This allows copying between a cube face and a 2D
    // texture.
    gl.CopyImageSubData(src->name, src->target, s.mip, s.x, s.y, src->desc.kind == TexKind::Cube ? s.layer : s.z,
                        dest->name, dest->target, d.mip, d.x, d.y, dest->desc.kind == TexKind::Cube ? d.layer : d.z,
                        s.w, s.h, s.d);
    return;
  }
  if (src->staging && dest->staging) {
    IntVec ss = SubresourceSize(src, s.mip), ds = SubresourceSize(dest, d.mip);
    // Each side steps by the pitch of its own level, while the row length and count come from the
    // copied region.
    CopyRows(StagingAt(dest, d, dest_sub), rowPitch(dest->desc.format, ds.x), slicePitch(dest->desc.format, ds.x, ds.y),
             StagingAt(src, s, src_sub), rowPitch(f, ss.x), slicePitch(f, ss.x, ss.y), tight_pitch, rows, s.d);
    return;
  }
  if (src->staging) {  // upload the staging rows
    IntVec ss = SubresourceSize(src, s.mip);
    // The pointer is already at the region's first pixel, and the pitches are those of the full
    // level, so update steps over the rest of each staging row.
    SubresourceData data{StagingAt(src, s, src_sub), rowPitch(f, ss.x), slicePitch(f, ss.x, ss.y)};
    update(dest, dest_sub, &db, data);
    return;
  }
  // Read back into the staging rows.
  IntVec ds = SubresourceSize(dest, d.mip);
  Int dest_pitch = rowPitch(dest->desc.format, ds.x), dest_slice = slicePitch(dest->desc.format, ds.x, ds.y);
  Byte* at = StagingAt(dest, d, dest_sub);
  // The direct read works only if the region's rows lie back to back in the staging level, which
  // is so when it spans the full width. A narrower region goes through a tight buffer, or the read
  // would overwrite its neighbours.
  if (dest_pitch == tight_pitch && (dest_slice == tight_pitch * rows || s.d == 1)) {
    DownloadTight(src, s, at);
    return;
  }
  auto* tight = static_cast<Byte*>(Alloc(tight_pitch * rows * s.d));
  if (!tight) return;
  DownloadTight(src, s, tight);
  CopyRows(at, dest_pitch, dest_slice, tight, tight_pitch, tight_pitch * rows, tight_pitch, rows, s.d);
  Free(tight);
}

void copy(Texture* dest, Texture* src) {
  MutexLocker lock(DisplayLock);
  // The shapes must match exactly, so subresource numbers mean the same level and layer on both
  // sides. The format is compared in the copy of each subresource.
  if (!dest || !src || dest == src) return;
  const TextureDesc &a = dest->desc, &b = src->desc;
  if (a.kind != b.kind || a.width != b.width || a.height != b.height || a.depth != b.depth || a.mips != b.mips ||
      a.samples != b.samples)
    return;
  for (Int sub = 0; sub < src->subresources; sub++) copy(dest, sub, 0, 0, 0, src, sub, nullptr);
}

/******************************************************************************/
// Clears and resolve

void clear(TargetView* view, const Vec4& color) {
  MutexLocker lock(DisplayLock);
  if (!view || !Live(view->gen)) return;
  // Clears through a framebuffer holding this view alone, so the view need not be bound and the
  // current targets are not changed for it.
  GLuint fbo = FramebufferFor(&view, 1, nullptr);
  // Declared before the clear and destroyed after it: GL clears obey the scissor and write masks,
  // while a Direct3D clear covers the whole view.
  RawWrites raw;
  const Flt c[4] = {color.x, color.y, color.z, color.w};
  gl.ClearNamedFramebufferfv(fbo, GL_COLOR, 0, c);
}

void clear(DepthView* view, UInt flags, Flt depth, Byte stencil) {
  MutexLocker lock(DisplayLock);
  if (!view || !Live(view->gen) || !(flags & (CLEAR_DEPTH | CLEAR_STENCIL))) return;
  GLuint fbo = FramebufferFor(nullptr, 0, view);
  RawWrites raw;
  Bool has_stencil = view->texture->fmt->info.stencil_bits != 0;
  // Depth and stencil are cleared in one call when both are asked for and present. With both flags
  // on a format without stencil, the depth branch below runs; a stencil clear on such a format
  // does nothing.
  if ((flags & CLEAR_DEPTH) && (flags & CLEAR_STENCIL) && has_stencil) {
    gl.ClearNamedFramebufferfi(fbo, GL_DEPTH_STENCIL, 0, depth, stencil);
  } else if (flags & CLEAR_DEPTH) {
    gl.ClearNamedFramebufferfv(fbo, GL_DEPTH, 0, &depth);
  } else if (has_stencil) {
    GLint s = stencil;
    gl.ClearNamedFramebufferiv(fbo, GL_STENCIL, 0, &s);
  }
}

// Averages a multisampled colour texture into one level and layer of a single-sampled one. Depth
// formats are refused, and so is any source subresource but 0, as a multisampled texture has a
// single level.
void resolve(Texture* dest, Int dest_sub, Texture* src, Int src_sub) {
  MutexLocker lock(DisplayLock);
  if (!dest || !src || !Live(dest->gen) || !Live(src->gen) || dest->staging || src->desc.samples < 2 ||
      dest->desc.samples != 1 || src->fmt->info.depth_bits || !InRange(src_sub, 1) ||
      !InRange(dest_sub, dest->subresources))
    return;
  Int mip = dest_sub % dest->desc.mips, layer = dest_sub / dest->desc.mips;
  IntVec size = SubresourceSize(dest, mip);
  // GL does not scale while resolving, so the target level must have exactly the source's size. A
  // 512-wide source fits level 1 of a 1024-wide target.
  if (size.x != src->desc.width || size.y != src->desc.height) return;
  // The scissor would cut the blit to its rectangle, so it is lifted until the function returns.
  RawWrites raw;
  GLuint read = Cache.blit_fbo[0], draw = Cache.blit_fbo[1];
  gl.NamedFramebufferTexture(read, GL_COLOR_ATTACHMENT0, src->name, 0);
  gl.NamedFramebufferReadBuffer(read, GL_COLOR_ATTACHMENT0);
  if (dest->desc.kind == TexKind::Tex2D)
    gl.NamedFramebufferTexture(draw, GL_COLOR_ATTACHMENT0, dest->name, mip);
  else
    gl.NamedFramebufferTextureLayer(draw, GL_COLOR_ATTACHMENT0, dest->name, mip, layer);
  gl.BlitNamedFramebuffer(read, draw, 0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // The two framebuffers are shared by all resolves. Detaching matters because GL does not detach
  // a deleted texture from a framebuffer that is not bound, and its storage would stay allocated.
  gl.NamedFramebufferTexture(read, GL_COLOR_ATTACHMENT0, 0, 0);
  gl.NamedFramebufferTexture(draw, GL_COLOR_ATTACHMENT0, 0, 0);
}

} // namespace ZR::Gpu
