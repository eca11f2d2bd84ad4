/*
 * Hands out reference-counted render targets from one sorted pool, creating an image only when
 * every matching one is in use. A request first tries the pointer's remembered position, then
 * `findSlow` searches the pool, and failing that makes a new image of the type at the front of the
 * kind's list. Results of creation are kept per type and shared by all kinds, while each kind's
 * list is reordered as its types fail. The lists have to be filled by `RenderTargetPoolReset`
 * before the first request.
 */
#include "image/render_target.h"
#include "core/global_order.h"

#include <cstring>

#include "core/exit.h"
#include "core/sort.h"
#include "core/thread.h"
#include "core/time.h"
#include "graphics/renderer_hook.h"

namespace ZR {

// Constant-initialised, so it can be read before any constructor has run.
constinit GlobalAlive RenderTargetPoolAlive;
ImageType RenderTargetLists[2][Int(RenderTargetKind::Num)][8];

namespace {

// The constructor body runs after the base array is built and the destructor body before it is
// torn down, so the flag is up only while the elements can be touched.
struct Pool : Memx<RenderTargetImage> {
  Pool() { RenderTargetPoolAlive.set(true); }
  ~Pool() { RenderTargetPoolAlive.set(false); }
};

Pool PoolInstance ZR_GLOBAL(RenderTargets);
ZR_GLOBAL_MARK(RenderTargets);

} // namespace

Memx<RenderTargetImage>& RenderTargets = PoolInstance;

namespace {

constexpr Int Kinds = Int(RenderTargetKind::Num), Slots = 8;
using T = ImageType;

// Each kind's types in order of preference; the tails are None.
constexpr ImageType KindTypes[Kinds][Slots] = {
    {T::R8G8B8A8},
    {T::R10G10B10A2, T::R8G8B8A8},
    {T::F16_4, T::R8G8B8A8},
    {T::F16_3, T::F16_4, T::R10G10B10A2, T::R8G8B8A8},
    {T::F32, T::F16},
    {T::F16, T::F32},
    {T::R8, T::R8G8, T::R8G8B8A8},
    {T::R8G8, T::R8G8B8A8},
    {T::D24S8, T::D24X8, T::D32, T::D16},
};

// [multisampled]: per type 0 not tried, 1 failed, 2 made.
Byte Availability[2][ImageTypes];
// The same array that `takeHint` reads in the header, so a reordering made by `findSlow` counts
// for the very next request.
auto& Lists = RenderTargetLists;

// Evaluated for its side effect: it fills the lists during static initialisation, as they would
// otherwise hold nothing but None.
const GlobalStep ListsReady ZR_GLOBAL(RenderTargets) = (RenderTargetPoolReset(), true);

// The kind is not compared, so two kinds that settle on the same type share pooled images.
Bool Matches(const RenderTargetImage& e, const RenderTargetDesc& d) {
  return e.size.x == d.w && e.size.y == d.h && e.type == d.type && e.samples == d.samples;
}

// Order of the pool: width, height, type, samples.
Int Compare(const RenderTargetImage& e, const RenderTargetDesc& d) {
  // Compares the same four fields as `Matches`, so images of one description always lie side by
  // side; `findSlow` relies on that when it looks at neighbours.
  if (e.size.x != d.w) return e.size.x < d.w ? -1 : 1;
  if (e.size.y != d.h) return e.size.y < d.h ? -1 : 1;
  if (e.type != d.type) return e.type < d.type ? -1 : 1;
  if (e.samples != d.samples) return e.samples < d.samples ? -1 : 1;
  return 0;
}

// The first element not before d: found when it matches.
// (Equal elements count as after d, so that the bisection ends on the first.)
Bool Search(const RenderTargetDesc& d, Int& at) {
  Bisect(RenderTargets.elms(), at, [&](Int i) { return Compare(RenderTargets[i], d) < 0 ? -1 : 1; });
  // The position can be one past the last element, so the bound is tested before the read. Without
  // a match it is still the place where a new element keeps the order.
  return at < RenderTargets.elms() && Compare(RenderTargets[at], d) == 0;
}

Bool Create(Image& image, const RenderTargetDesc& d) {
  // Any depth bits in the table make it a depth buffer: D24S8 has 24, F16_4 has 0.
  ImageMode mode = TypeInfo(d.type).d ? ImageMode::MainDepthStencil : ImageMode::RenderTarget;
  return image.createTryEx(d.w, d.h, 1, d.type, mode, 1, d.samples, ImageType::None);
}

} // namespace

CChar8* RenderTargetKindName(RenderTargetKind kind) {
  static CChar8* const names[Kinds] = {"RGBA", "RGB", "RGBA_F", "RGB_F", "F32", "F16", "ONE", "TWO", "DS"};
  return InRange(Int(kind), Kinds) ? names[Int(kind)] : "";
}

void RenderTargetPoolReset() {
  for (Int ms = 0; ms < 2; ms++) {
    // Source and destination are both [Kinds][Slots], so one copy restores all kinds. Pooled
    // images are left alone.
    std::memcpy(Lists[ms], KindTypes, sizeof(KindTypes));
    std::memset(Availability[ms], 0, sizeof(Availability[ms]));
  }
}

void RenderTargetPoolRelease() {
  MutexLocker lock(DisplayLock);
  // Going backwards, a removal cannot move an element that is still to be visited. Hints held by
  // pointers may go stale, which is why users of a hint compare the whole description.
  for (Int i = RenderTargets.elms() - 1; i >= 0; i--)
    if (!RenderTargets[i].ref_count) RenderTargets.removeValid(i, true);
}

Byte RenderTargetAvailability(ImageType type, Bool multisampled) {
  return InRange(Int(type), ImageTypes) ? Availability[multisampled][Int(type)] : 0;
}

const ImageType* RenderTargetTypes(RenderTargetKind kind, Bool multisampled) {
  // This points into the live list, whose order can change with a later request or reset.
  return Lists[multisampled][InRange(Int(kind), Kinds) ? Int(kind) : 0];
}

/******************************************************************************/
// References

RenderTargetPtr::RenderTargetPtr(const RenderTargetPtr& p) : _data(p._data), _index(p._index) {
  if (_data) _data->ref_count++;
}

RenderTargetPtr::RenderTargetPtr(RenderTargetImage* image) : _data(image) {
  if (_data) _data->ref_count++;
}

RenderTargetPtr& RenderTargetPtr::operator=(const RenderTargetPtr& p) {
  // Assigning the image already held skips the release and leaves the index as it was.
  if (p._data != _data) {
    clear();
    if ((_data = p._data)) _data->ref_count++;
    _index = p._index;
  }
  return *this;
}

RenderTargetPtr& RenderTargetPtr::operator=(RenderTargetImage* image) {
  if (image != _data) {
    clear();
    if ((_data = image)) _data->ref_count++;
  }
  // After a lent image the old index stays as a hint for the next pooled request; assigning null
  // drops it.
  if (!_data) _index = -1;
  return *this;
}

/******************************************************************************/
// Requests

Bool RenderTargetPtr::findSlow(RenderTargetDesc& desc) {
  Bool ms = desc.samples > 1;
  ImageType* list = Lists[ms][InRange(Int(desc.kind), Kinds) ? Int(desc.kind) : 0];
  Byte* avail = Availability[ms];
  // Overwrites `_data` without releasing it, relying on `takeHint` having cleared the pointer just
  // before.
  auto take = [&](Int i) {
    _data = &RenderTargets[i];
    _data->ref_count++;
    _index = i;
    return true;
  };
  // Each pass tries the front type of the list and either returns or moves that type to the back.
  for (;;) {
    desc.type = list[0];
    Int at;
    Bool found;
    // The hinted element may be in use, yet its position still serves as the start of the
    // neighbour scan and as the place to insert.
    if (InRange(_index, RenderTargets.elms()) && Matches(RenderTargets[_index], desc)) {
      at = _index;
      found = true;
    } else {
      found = Search(desc, at);
    }
    if (found) {
      if (!RenderTargets[at].ref_count) return take(at);
      // The hint can land in the middle of a run of equal elements, so both sides are scanned:
      // with 4 to 6 equal and 5 taken, 4 is tried, then 6.
      for (Int i = at - 1; i >= 0 && Matches(RenderTargets[i], desc); i--)
        if (!RenderTargets[i].ref_count) return take(i);
      for (Int i = at + 1; i < RenderTargets.elms() && Matches(RenderTargets[i], desc); i++)
        if (!RenderTargets[i].ref_count) return take(i);
    }
    Byte& a = avail[Int(desc.type)];
    // This type has been made before, so a failure now is fatal instead of a reason to fall back
    // to another type.
    if (a == 2) {
      MutexLocker lock(DisplayLock);
      if (!Create(RenderTargets.NewAt(at), desc)) Exit("Can't create Render Target");
      Time.skipUpdate(1);
      return take(at);
    }
    // Not tried yet: made on the side, so that a failure leaves the pool as
    // it was. A type another kind already saw fail (the kinds share what is
    // learnt) is passed over like one failing now: the kind still has its
    // later types.
    if (a == 0) {
      MutexLocker lock(DisplayLock);
      Image image;
      Bool ok = Create(image, desc);
      a = ok ? 2 : 1;
      if (ok) {
        Time.skipUpdate(1);
        Swap(RenderTargets.NewAt(at), image);
        return take(at);
      }
    }
    // Leaving before the rotation keeps None at the front once all types have failed; rotating it
    // away would in time bring the failed ones round again.
    if (desc.type == ImageType::None) return false;
    ImageType first = list[0];
    // RGB starts as R10G10B10A2, R8G8B8A8 and six None; after the first fails, R8G8B8A8 leads and
    // R10G10B10A2 sits in slot 7. The ranges overlap, hence memmove.
    std::memmove(list, list + 1, sizeof(ImageType) * (Slots - 1));
    list[Slots - 1] = first;
    if (list[0] == ImageType::None) return false;
  }
}

void RenderTargetPtr::fail(const RenderTargetDesc& d) {
  Exit(Str(u"Can't create Render Target ") + d.w + u"x" + d.h + u" " + RenderTargetKindName(d.kind) +
       u", samples:" + Int(d.samples));
}

RenderTargetPtr& RenderTargetPtr::getDS(Int w, Int h, Byte samples) {
  auto fits = [&](Image* image) { return image && image->w() == w && image->h() == h && image->samples == samples; };
  // A lent depth buffer may already be in use elsewhere, so the caller shares its contents.
  if (fits(RendererSeam.main_depth)) return *this = RendererSeam.main_depth;
  // Only targets with a reference count can be lent: the renderer's own and the pool's.
  Image* current = RendererSeam.cur_ds;
  // Being found in the pool is what makes the downcast valid, as a plain Image has no reference
  // count.
  if (fits(current) && RenderTargets.validIndex(current) >= 0) return *this = static_cast<RenderTargetImage*>(current);
  return get(RenderTargetDesc(w, h, RenderTargetKind::DS, samples));
}

} // namespace ZR
