// The shape union's file form, and what loaders then do with a shape read:
// bounds, placement, transforms and intersection tests.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "math/matrix.h"
#include "math/shape.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  File f(data, Int(size));
  Shape a, b;
  if (!a.load(f)) return;
  Box bounds(a);
  Matrix placed = a.asMatrix();
  Shape moved = a * placed;
  moved *= Vec(2, 0.5f, -1);
  moved *= 3.0f;
  if (b.load(f)) Intersect(a, b);
  Intersect(a, moved);
  File out;
  out.writeMem();
  a.save(out);
}

ZR_FUZZ_SEEDS(seeds) {
  const Shape shapes[] = {
      Shape(Vec(1, 2, 3)),
      Shape(Box(Vec(-1, -2, -3), Vec(4, 5, 6))),
      Shape(Ball(2, Vec(0, 1, 0))),
      Shape(Capsule(0.5f, 3, Vec(1, 1, 1), Vec(0, 1, 0))),
      Shape(Tube(1, 2, Vec(0, 0, 0), Vec(0, 0, 1))),
  };
  for (Int i = 0; i + 1 < Int(sizeof(shapes) / sizeof(shapes[0])); i++) {
    File f;
    f.writeMem();
    shapes[i].save(f);
    shapes[i + 1].save(f);
    seeds.add(("pair" + std::to_string(i)).c_str(), f);
  }
}
