// Image records: creation, deletion, the level bookkeeping and locking. The
// device side of each step is in image_device.cpp.

#include "image/image.h"
#include "core/global_order.h"

#include "image/display_images.h"
#include "app/video_seam.h"
#include "core/exit.h"
#include "core/memory.h"
#include "core/thread.h"
#include "graphics/image_seam.h"
#include "graphics/shader.h"
#include "graphics/shader_bind.h"

namespace ZR {

// A deleted image leaves the shader runtime's bindings: the named shader
// images that hold it, and the bound-view cache.
ImageReleaseHooks ImageReleaseHook{UnbindShaderImages, ForgetBoundView};

// What the shader runtime and the batcher read of an image, and the image
// cache for the fur layers they load.
static const GlobalStep ImageSeamFilled ZR_GLOBAL(ImageSeams) = [] {
  ImageSeam.view = [](const Image& image) { return image.srv; };
  ImageSeam.info = [](const Image& image, ImageDrawInfo& out) {
    out.hw_size.set(image.hw_size.x, image.hw_size.y);
    out.partial = image.partial;
    out.partial_uv.set(image.partial_uv.x, image.partial_uv.y);
    out.rtv = image.rtv;
    out.dsv = image.dsv;
    out.stencil = TypeInfo(image.type).s > 0;
  };
  ImageSeam.get = [](CChar* name) -> const Image* { return Images.get(name); };
  ImageSeam.release = [](const Image* image) { Images.decRef(image); };
  InstallDisplayImageSteps();  // palettes, screen fade, eye adaptation
  return true;
}();

Image::Image(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mip_maps) {
  create(w, h, d, type, mode, mip_maps, true);
}

Image& Image::create(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mip_maps, Bool alt_rgba) {
  if (!createTry(w, h, d, type, mode, mip_maps, alt_rgba)) {
    CChar* name = TypeInfo(type).name;
    Str english = Str(u"Can't create texture ") + w + u"x" + h + u"x" + d + u", type " + name + u", mode " +
                  Int(mode) + u".";
    Str polish = Str(u"Nie można utworzyć tekstury ") + w + u"x" + h + u"x" + d + u", typ " + name + u", tryb " +
                 Int(mode) + u".";
    Exit(LanguageText(english, LANG_POLISH, polish));
  }
  return *this;
}

Bool Image::createTry(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mip_maps, Bool alt_rgba) {
  return createTryEx(w, h, d, type, mode, mip_maps, 1, alt_rgba ? ImageType::R8G8B8A8 : ImageType::None);
}

Bool Image::createTryEx(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mip_maps, Byte samples,
                        ImageType alt_type) {
  if (w <= 0 || h <= 0 || d <= 0 || type == ImageType::None) {
    del();
    return !w && !h && !d;
  }
  if (Int(type) >= ImageTypes || (d != 1 && mode != ImageMode::Tex3D && mode != ImageMode::Soft)) {
    del();
    return false;
  }
  if (alt_type == type || IsCompressed(alt_type)) alt_type = ImageType::None;
  if (samples < 1) samples = 1;
  Int mips = TotalMipMaps(w, h, d, type);
  if (mip_maps > 0) mips = Min(mips, mip_maps);

  // Nothing changes: keep the resources (a new owner starts unlocked).
  if (size == IntVec(w, h, d) && this->type == type && this->mode == mode && this->mip_maps == mips &&
      this->samples == samples) {
    unlock();
    return true;
  }

  del();
  hw_size.set(PaddedWidth(w, h, 0, type), PaddedHeight(w, h, 0, type), d);
  IntVec2 alt(PaddedWidth(w, h, 0, alt_type), PaddedHeight(w, h, 0, alt_type));
  if (TotalMipMaps(alt.x, alt.y, d, alt_type) < mips) alt.set(hw_size.x, hw_size.y);

  if (mode == ImageMode::Soft) {
    // Sizes come from files too: memory beyond an allocation's reach fails
    // instead of wrapping into a small block.
    Long bytes = MulSat(ImageFaceSizeLong(hw_size.x, hw_size.y, 0, type), hw_size.z);
    if (bytes > INT32_MAX) {
      del();
      return false;
    }
    hw_type = type;
    setInfo(w, h, d, type, mode);
    lock_size = size;
    pitch = ImagePitch(hw_size.x, hw_size.y, 0, hw_type);
    slice_pitch = pitch * ImageRows(hw_size.x, hw_size.y, 0, hw_type);
    data = static_cast<Byte*>(Alloc(memUsage()));
    return true;
  }
  if (deviceCreate(w, h, d, type, mode, mips, samples, alt_type, alt)) return true;
  del();
  return false;
}

Image& Image::del() {
  // Every lock level ends without an upload: nested locks must not leave
  // their level memory behind.
  if (lock_count > 0) deviceEndLock();
  if (!soft() && (tex2d || tex3d || srv || rtv || dsv || read_only_dsv)) {
    if (type != ImageType::None && ImageReleaseHook.unbindShaderImages) ImageReleaseHook.unbindShaderImages(*this);
    if (srv && ImageReleaseHook.forgetBoundView) ImageReleaseHook.forgetBoundView(srv);
    deviceRelease();
  }
  if (soft()) Free(data);
  // Back to the empty record. Every field is plain data, and the class has
  // no virtual table: zero bytes are exactly the default record.
  Zero(this, Int(sizeof(Image)));
  return *this;
}

Bool Image::depthTexture() const {
  return (mode == ImageMode::DepthStencil || mode == ImageMode::MainDepthStencil) && srv;
}

Int Image::memUsage() const {
  if (soft()) return hw_size.z * slice_pitch;
  if (Int(mode) > Int(ImageMode::ShadowMap)) return 0;
  Long total = 0;
  for (Int i = 0; i < mip_maps; i++) {
    Long level = ImageFaceSizeLong(hw_size.x, hw_size.y, i, hw_type);
    if (mode == ImageMode::Tex3D) level *= MipSide(hw_size.z, i);
    total += level;
  }
  if (cube()) total *= 6;
  return Int(Min<Long>(total, INT32_MAX));
}

void Image::setInfo(Int w, Int h, Int d, ImageType type, ImageMode mode) {
  this->mode = mode;  // the views depend on it
  if (tex2d || tex3d) deviceInfo();
  size.set(w > 0 ? w : hw_size.x, h > 0 ? h : hw_size.y, d > 0 ? d : hw_size.z);
  this->type = (type != ImageType::None) ? type : hw_type;
  byte_pp = TypeInfo(hw_type).byte_pp;
  if (this->type != ImageType::None) {
    mip_maps = Max<Byte>(mip_maps, 1);
    samples = Max<Byte>(samples, 1);
  }
  setPartial();
}

void Image::setPartial() {
  partial = (size != hw_size);
  if (partial)
    partial_uv.set(Flt(size.x) / hw_size.x, Flt(size.y) / hw_size.y, Flt(size.z) / hw_size.z);
  else
    partial_uv.set(1, 1, 1);
}

/******************************************************************************/
// Locking

Bool Image::lock(LockMode lock, Int mip, Int face) {
  if (soft()) return true;
  if (lock == LockMode::None || !InRange(mip, mip_maps) || !InRange(face, 6)) return false;
  MutexLocker locker(DisplayLock);
  if (lock_mode != LockMode::None) {
    if (!CompatibleLock(lock_mode, lock) || mip != lock_mip || (cube() ? face : 0) != lock_face) return false;
    lock_count++;
    return true;
  }
  return deviceLock(lock, mip, face);
}

Image& Image::unlock() {
  if (lock_count <= 0) return *this;
  MutexLocker locker(DisplayLock);
  if (--lock_count == 0) deviceUnlock();
  return *this;
}

// A shader image bound to either now reads the other's texture.
void Swap(Image& a, Image& b) {
  Swap(static_cast<Ptr>(&a), static_cast<Ptr>(&b), Int(sizeof(Image)));
  ShaderBindEpoch++;
}

/******************************************************************************/
// Video planes
// A video (app/video.h) sits below this library and keeps its planes in
// images through its seam; they are filled here, where every program that
// has images links them.

static Bool FillVideoImageHook() {
  VideoImageHooks& h = VideoImageHook;
  h.newImage = [] { return new Image; };
  h.deleteImage = [](Image* image) { delete image; };
  h.size = [](const Image& image) { return IntVec2(image.w(), image.h()); };
  h.createPlane = [](Image& image, Int w, Int h) {
    return image.createTry(w, h, 1, ImageType::R8, ImageMode::Tex2D, 1, false);
  };
  h.createTarget = [](Image& image, Int w, Int h) {
    image.create(w, h, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1, true);
  };
  h.lockWrite = [](Image& image, Int& pitch) -> Byte* {
    if (!image.lock(LockMode::Write, 0, 0)) return nullptr;
    pitch = image.pitch;
    return image.data;
  };
  h.unlock = [](Image& image) { image.unlock(); };
  h.hasTexture = [](const Image& image) { return image.srv != nullptr; };
  return true;
}
static const GlobalStep VideoImagesHooked ZR_GLOBAL(ImageSeams) = FillVideoImageHook();
ZR_GLOBAL_MARK(ImageSeams);

} // namespace ZR
