/*
 * Runs a pool whose elements stay in their slots while their order changes. _abs holds the slots,
 * _valid maps each element index to a slot, and _invalid stacks freed slots for reuse. A slot's
 * header points back into whichever list names it, so adding, removing or swapping must update
 * list and header together.
 */
#include "core/mem_x.h"

#include <cstddef>

#include "core/memory.h"
#include "core/sort.h"

namespace ZR {

// Slots start 16-byte aligned in their blocks (heap blocks are), and every
// slot is a multiple of 16 bytes, so every body is 16-byte aligned.
static_assert(alignof(std::max_align_t) >= 16, "heap blocks must be 16-byte aligned");

static Int SlotSize(Int elm_size) {
  // The body is rounded up to 16 bytes before the header is added: 20 bytes take 32.
  return MemBytes(ULong((ULong(Max(elm_size, 0)) + 15) & ~15ull) + _Memx::HeaderSize, 1);
}

_Memx::_Memx(Int elm_size, Int block_elms, ElmFunc new_, ElmFunc del)
    : _abs(SlotSize(elm_size), block_elms, nullptr, nullptr),
      _valid(sizeof(Int), nullptr, nullptr),
      _invalid(sizeof(Int), nullptr, nullptr) {
  init(elm_size, block_elms, new_, del);
}

void _Memx::init(Int elm_size, Int block_elms, ElmFunc new_, ElmFunc del) {
  _elm_size = UInt(Max(elm_size, 0));
  _new = new_;
  _del = del;
}

void _Memx::replaceClass(Int elm_size, Int block_elms, ElmFunc new_, ElmFunc del) {
  // Runs first, while _del and the slot size still match the old elements.
  this->del();
  _abs.replaceClass(SlotSize(elm_size), block_elms, nullptr, nullptr);
  init(elm_size, block_elms, new_, del);
}

Ptr _Memx::New() {
  if (!_new && !_elm_size) MemZeroSizeFatal("Memx");
  Int abs;
  if (_invalid.elms()) {
    // Taking the last freed slot leaves the positions of the other _invalid entries unchanged.
    abs = *static_cast<Int*>(_invalid[_invalid.elms() - 1]);
    _invalid.removeLast();
  } else {
    abs = _abs.addNum(1);
  }
  Int v = _valid.elms();
  *static_cast<Int*>(_valid.New()) = abs;
  header(abs) = v;
  Byte* elm = body(abs);
  if (_new) _new(elm);
  return elm;
}

Ptr _Memx::NewAt(Int i) {
  Int old = elms();
  i = Mid(i, 0, old);
  Ptr elm = New();
  // Inserting N at 1 into A B C starts from A B C N, then gives A B N C and A N B C; only slot
  // numbers move, not bodies.
  for (Int k = old; k > i; --k) swapOrder(k - 1, k);
  return elm;
}

Int _Memx::validIndex(CPtr elm) const {
  if (!elm || !elms()) return -1;
  // Only a pointer that is the body of a slot of this pool has a header to read.
  Int abs = _abs.index(reinterpret_cast<CPtr>(UIntPtr(elm) - HeaderSize));
  if (abs < 0) return -1;
  Int v = header(abs);
  // A freed slot's header reads as a negative Int, so it fails the range test.
  return (InRange(v, elms()) && validAbs(v) == abs) ? v : -1;
}

void _Memx::removeValid(Int i, Bool keep_order) {
  if (!InRange(i, elms())) return;
  Int abs = validAbs(i);
  Int pos = _invalid.elms();
  *static_cast<Int*>(_invalid.New()) = abs;
  // The top bit marks the slot as free; the other bits keep its position in _invalid.
  header(abs) = Int(UInt(pos) | 0x80000000u);
  _valid.remove(i, keep_order);
  // Ordered removal shifts every later index down by one, so all their headers change; otherwise
  // only the entry moved into i does.
  if (keep_order) {
    for (Int k = i; k < elms(); ++k) header(validAbs(k)) = k;
  } else if (i < elms()) {
    header(validAbs(i)) = i;
  }
  if (_del) _del(body(abs));  // last, once the lists are consistent again
}

void _Memx::setNum(Int n) {
  n = Max(n, 0);
  while (elms() < n) New();
  // Going backwards removes the last index each time, so no other element is renumbered.
  for (Int k = elms() - 1; k >= n; --k) removeValid(k, false);
}

void _Memx::swapOrder(Int a, Int b) {
  if (!InRange(a, elms()) || !InRange(b, elms()) || a == b) return;
  Int& va = *static_cast<Int*>(_valid[a]);
  Int& vb = *static_cast<Int*>(_valid[b]);
  Swap(va, vb);
  // The references now see the swapped slot numbers, so va is the slot at index a.
  header(va) = a;
  header(vb) = b;
}

void _Memx::clear() {
  if (_del)
    for (Int k = elms() - 1; k >= 0; --k) _del(body(validAbs(k)));
  _abs.clear();
  _valid.clear();
  _invalid.clear();
}

void _Memx::del() {
  clear();
  _abs.del();
  _valid.del();
  _invalid.del();
}

void _Memx::copyFrom(CPtr src) {
  const Byte* from = static_cast<const Byte*>(src);
  // A null src is passed on as null for each element, never offset.
  for (Int k = 0; k < elms(); ++k) Copy((*this)[k], from ? from + size_t(k) * _elm_size : nullptr, Int(_elm_size));
}

Bool _Memx::binarySearch(CPtr value, Int& index, CompareFunc compare) const {
  return BinarySearchAt(elms(), [this](Int i) { return (*this)[i]; }, value, index, compare);
}

} // namespace ZR
