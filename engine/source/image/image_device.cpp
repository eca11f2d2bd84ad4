// The device side of images: textures and views of the GPU layer, the read
// back and upload of locked levels, and the back buffer.
//
// Every step runs under DisplayLock (the layer takes it too; holding it
// around a group of calls keeps the group together). Formats are the table's
// DXGI numbers; the layer maps them to GL. GL holds every format the table
// names, so only types without a device format (R8G8B8, L8, the integer
// types ...) fall back to the alternative type.
//
// Sections: display | creation | views | locking | release

#include "core/memory.h"
#include "core/thread.h"
#include "graphics/display.h"
#include "image/image.h"
#include "image/image_internal.h"

namespace ZR {

/******************************************************************************/
// Display

namespace ImagePrivate {
Int DeviceMaxTexSize() { return Display.maxTexSize; }
Bool DevicePow2(Int kind) { return Display.levelNineLimits[kind]; }
} // namespace ImagePrivate

namespace {

using namespace ImagePrivate;

Bool DepthMode(ImageMode mode) { return Int(mode) >= Int(ImageMode::DepthStencil) && Int(mode) <= Int(ImageMode::ShadowMap); }
Bool TargetMode(ImageMode mode) { return mode == ImageMode::RenderTarget || mode == ImageMode::RenderTargetCube; }

// Depth textures are made typeless, so that shaders may read them too.
Gpu::Format Typeless(Gpu::Format format) {
  switch (format) {
    case Gpu::Format::D24_UNORM_S8_UINT: return Gpu::Format::R24G8_TYPELESS;
    case Gpu::Format::D32_FLOAT: return Gpu::Format::R32_TYPELESS;
    case Gpu::Format::D16_UNORM: return Gpu::Format::R16_TYPELESS;
    default: return format;
  }
}

// The depth view format of a typeless depth texture; Unknown for the others.
Gpu::Format DepthViewFormat(Gpu::Format format) {
  switch (format) {
    case Gpu::Format::R24G8_TYPELESS: return Gpu::Format::D24_UNORM_S8_UINT;
    case Gpu::Format::R32_TYPELESS: return Gpu::Format::D32_FLOAT;
    case Gpu::Format::R16_TYPELESS: return Gpu::Format::D16_UNORM;
    default: return Gpu::Format::Unknown;
  }
}

Gpu::TextureDesc Description(ImageMode mode, const IntVec& size, Int mips, Byte samples) {
  Gpu::TextureDesc d;
  d.width = size.x;
  d.height = size.y;
  d.mips = mips;
  switch (mode) {
    case ImageMode::Tex3D:
      d.kind = Gpu::TexKind::Tex3D;
      d.depth = size.z;
      break;
    case ImageMode::Cube: d.kind = Gpu::TexKind::Cube; break;
    case ImageMode::RenderTarget:
      d.samples = samples;
      d.bind = Gpu::BIND_SHADER_RESOURCE | Gpu::BIND_RENDER_TARGET;
      break;
    case ImageMode::RenderTargetCube:
      d.kind = Gpu::TexKind::Cube;
      d.samples = samples;
      d.bind = Gpu::BIND_SHADER_RESOURCE | Gpu::BIND_RENDER_TARGET;
      break;
    case ImageMode::DepthStencil:
    case ImageMode::MainDepthStencil:
    case ImageMode::ShadowMap:
      d.samples = samples;
      d.bind = Gpu::BIND_DEPTH_STENCIL | Gpu::BIND_SHADER_RESOURCE;
      break;
    default:
      if (StagingMode(mode)) {
        d.usage = Gpu::Usage::Staging;
        d.bind = 0;
        d.cpu = Gpu::CPU_READ | Gpu::CPU_WRITE;
      }
      break;
  }
  return d;
}

} // namespace

/******************************************************************************/
// Creation

Bool Image::deviceCreate(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mips, Byte samples,
                         ImageType alt_type, IntVec2 alt) {
  if (Int(mode) > Int(ImageMode::ShadowMap) || mode == ImageMode::Soft) return false;
  // Small devices take only power-of-two sides for the shader-readable kinds.
  Int pow2 = (mode == ImageMode::Tex2D) ? 0 : (mode == ImageMode::Tex3D) ? 1 : (mode == ImageMode::Cube) ? 2 : -1;
  MutexLocker lock(DisplayLock);
  if (pow2 >= 0 && DevicePow2(pow2)) {
    hw_size.set(CeilPow2(hw_size.x), CeilPow2(hw_size.y), pow2 == 1 ? Int(CeilPow2(hw_size.z)) : hw_size.z);
    alt.set(CeilPow2(alt.x), CeilPow2(alt.y));
  }
  if (!Gpu::created()) return false;
  Gpu::TextureDesc desc = Description(mode, hw_size, mips, samples);
  Gpu::Texture* tex = nullptr;
  Gpu::Format format = TypeInfo(type).format;
  if (DepthMode(mode)) {
    desc.format = Typeless(format);
    if (format != Gpu::Format::Unknown && !(tex = Gpu::createTexture(desc))) {
      desc.bind = Gpu::BIND_DEPTH_STENCIL;  // a device that cannot read this depth format in shaders
      tex = Gpu::createTexture(desc);
    }
  } else {
    desc.format = format;
    if (format != Gpu::Format::Unknown) tex = Gpu::createTexture(desc);
    if (!tex && alt_type != ImageType::None && TypeInfo(alt_type).format != Gpu::Format::Unknown) {
      hw_size.set(alt.x, alt.y, hw_size.z);
      desc.width = alt.x;
      desc.height = alt.y;
      desc.format = TypeInfo(alt_type).format;
      tex = Gpu::createTexture(desc);
    }
  }
  if (!tex) return false;
  (mode == ImageMode::Tex3D ? tex3d : tex2d) = tex;
  setInfo(w, h, d, type, mode);
  if (TargetMode(mode) && rtv) Gpu::clear(rtv, Vec4(0, 0, 0, 0));
  return true;
}

Bool Image::createBackBuffer() {
  del();
  MutexLocker lock(DisplayLock);
  if (!(tex2d = Gpu::backBuffer())) return false;
  setInfo(0, 0, 0, ImageType::None, ImageMode::RenderTarget);
  return true;
}

/******************************************************************************/
// Views: made from the texture's description; one that fails stays null.

void Image::deviceInfo() {
  MutexLocker lock(DisplayLock);
  Gpu::Texture* tex = tex2d ? tex2d : tex3d;
  const Gpu::TextureDesc& d = *Gpu::textureDesc(tex);
  mip_maps = Byte(d.mips);
  samples = Byte(tex2d ? d.samples : 1);
  hw_size.set(d.width, d.height, tex3d ? d.depth : 1);
  hw_type = ImageTypeFromFormat(d.format);
  if (d.usage == Gpu::Usage::Staging) return;  // memory only: no views
  Gpu::Format depth = DepthViewFormat(d.format);
  if (depth != Gpu::Format::Unknown) {
    Gpu::ViewDesc shader;
    shader.kind = samples > 1 ? Gpu::ViewKind::Tex2DMS : Gpu::ViewKind::Tex2D;
    shader.mips = 1;
    srv = Gpu::createShaderView(tex, &shader);
    Gpu::ViewDesc target;
    target.format = depth;
    dsv = Gpu::createDepthView(tex, &target);
    // The read-only view: the same attachment with its writes forced off.
    target.read_only_depth = true;
    target.read_only_stencil = (depth == Gpu::Format::D24_UNORM_S8_UINT);
    read_only_dsv = Gpu::createDepthView(tex, &target);
    return;
  }
  srv = Gpu::createShaderView(tex);
  if (TargetMode(mode)) rtv = Gpu::createTargetView(tex);
  if (DepthMode(mode)) dsv = Gpu::createDepthView(tex);
}

/******************************************************************************/
// Locking. Owned memory holds the level at the hardware size, read back in
// one call unless the lock only writes; a staging texture's memory is the
// layer's own, mapped.

Bool Image::deviceLock(LockMode lock, Int mip, Int face) {
  if (!Gpu::created()) return false;
  // depth: slices in use; hw_depth: slices the level holds on the device
  // (more when small devices round volumes up to powers of two), which the
  // owned memory must hold for the read-back and the upload.
  Int depth = 1, hw_depth = 1;
  Gpu::Texture* tex;
  switch (mode) {
    case ImageMode::Tex2D:
    case ImageMode::RenderTarget:
    case ImageMode::Cube: tex = tex2d; break;
    case ImageMode::Tex3D:
      tex = tex3d;
      depth = MipSide(size.z, mip);
      hw_depth = MipSide(hw_size.z, mip);
      break;
    default:
      if (!StagingMode(mode) || !tex2d) return false;
      {
        Gpu::Mapped m;
        Gpu::MapMode map = (lock == LockMode::Read) ? Gpu::MapMode::Read
                           : (lock == LockMode::Write) ? Gpu::MapMode::Write
                                                       : Gpu::MapMode::ReadWrite;
        if (!Gpu::map(tex2d, mip, map, m)) return false;
        data = static_cast<Byte*>(m.data);
        pitch = m.pitch;
        slice_pitch = m.slice_pitch;
      }
      tex = nullptr;
      break;
  }
  if (!tex && !StagingMode(mode)) return false;
  if (tex) {
    Int rows = ImageRows(hw_size.x, hw_size.y, mip, hw_type), row_pitch = ImagePitch(hw_size.x, hw_size.y, mip, hw_type);
    Long bytes = Long(row_pitch) * rows * hw_depth;
    if (bytes > INT32_MAX) return false;
    Byte* level = static_cast<Byte*>(Alloc(Int(bytes)));
    // One read-back, straight into our memory.
    if (lock != LockMode::Write &&
        !Gpu::read(tex, Subresource(*this, mip, face), Gpu::Mapped{level, row_pitch, row_pitch * rows})) {
      Free(level);
      return false;
    }
    data = level;
    pitch = row_pitch;
    slice_pitch = row_pitch * rows;
  }
  lock_count = 1;
  lock_mip = Byte(mip);
  lock_face = Byte(cube() ? face : 0);
  lock_size.set(MipSide(size.x, mip), MipSide(size.y, mip), depth);
  lock_mode = lock;
  return true;
}

// The last lock ends: owned memory goes up (one upload unless the lock only
// read) and is freed; a staging texture is unmapped. Staging modes 6 and 7
// end like 5.
void Image::deviceUnlock() {
  if (StagingMode(mode)) {
    Gpu::unmap(tex2d, lock_mip);
    data = nullptr;
  } else {
    Gpu::Texture* tex = (mode == ImageMode::Tex3D) ? tex3d : tex2d;
    if (lock_mode != LockMode::Read && Gpu::created())
      Gpu::update(tex, Subresource(*this, lock_mip, lock_face), nullptr, Gpu::SubresourceData{data, pitch, slice_pitch});
    Free(data);
  }
  lock_size.zero();
  lock_mip = lock_face = 0;
  lock_mode = LockMode::None;
  pitch = slice_pitch = 0;
}

// Every lock level ends at once and nothing goes up (the image is deleted).
void Image::deviceEndLock() {
  MutexLocker lock(DisplayLock);
  if (StagingMode(mode)) {
    if (tex2d) Gpu::unmap(tex2d, lock_mip);
    data = nullptr;
  } else {
    Free(data);
  }
  lock_count = 0;
  lock_mode = LockMode::None;
}

/******************************************************************************/
// Release: the views, then the textures. After the device is gone the layer
// only frees its records.

void Image::deviceRelease() {
  MutexLocker lock(DisplayLock);
  Gpu::release(read_only_dsv);
  Gpu::release(dsv);
  Gpu::release(rtv);
  Gpu::release(srv);
  Gpu::release(tex2d);
  Gpu::release(tex3d);
}

} // namespace ZR
