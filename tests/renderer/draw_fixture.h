#pragma once
// Drawing tests: the display on the headless device (llvmpipe) with the
// repository's "Main", a colour target of the test's size bound as the
// renderer's target (screen units map onto it through "Coords"), its pixels
// read back, and the GPU layer's draw count since a mark. DisplayLock is
// held from start to the end of the test, as a frame's drawing holds it.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "build_paths.h"
#include "core/thread.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/shader_fixture.h"
#include "image/image.h"
#include "renderer/renderer.h"
#include "renderer/text_style.h"
#include "screenshot.h"

namespace ZR::DrawTest {

const Color Black(0, 0, 0, 255), White(255, 255, 255, 255), Transparent(0, 0, 0, 0);

class Fixture : public ShaderTest::Fixture {
 protected:
  void TearDown() override {
    if (locked_) {
      Renderer.setTargets(nullptr, nullptr, nullptr, nullptr, nullptr, false);  // nothing keeps the target bound
      DisplayLock.unlock();
    }
    target.del();
    GuiSkinHook = GuiSkinHooks();
    ShaderTest::Fixture::TearDown();
  }

  // True while the fixture holds the display lock (from a good start).
  Bool displayLocked() const { return locked_; }

  // A display of w x h pixels with "Main" and a target of that size, cleared
  // to clear and bound; blending ordinary alpha.
  Bool start(Int w, Int h, const Color& clear = Black) {
    Display.modeTry(w, h, 0);
    if (!writeMain()) return false;
    InstallShaderSteps(true);
    if (!ShaderTest::Fixture::start()) return false;
    DisplayLock.lock();
    locked_ = true;
    if (!target.createTry(w, h, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1)) return false;
    bind();
    target.clearRT(clear.asVec4());
    Display.alpha(AlphaMode::Blend);
    mark();
    return true;
  }
  // The target bound through the renderer, the whole of it the viewport,
  // standing in for the main colour target (so a clip applies to it); a
  // clip placed in its pixels by the renderer (the display's fixture empties
  // the seams).
  void bind() {
    RendererSeam.screenToPixel = [](const Rect& r) { return Renderer.screenToPixel(r); };
    Renderer.setTargets(&target, nullptr, nullptr, nullptr, nullptr, false);
    Display.clipAllow(true);
  }
  void clear(const Color& c = Black) { target.clearRT(c.asVec4()); }

  Color at(Int x, Int y) {
    Batcher.end();
    EXPECT_TRUE(target.lockRead());
    Color c = target.color(x, y);
    target.unlock();
    return c;
  }
  // The target's pixels, rows top to bottom.
  Memc<Color> pixels() {
    Memc<Color> out;
    out.setNum(target.w() * target.h());
    EXPECT_TRUE(target.lockRead());
    for (Int y = 0; y < target.h(); y++)
      for (Int x = 0; x < target.w(); x++) out[y * target.w() + x] = target.color(x, y);
    target.unlock();
    return out;
  }
  ULong draws() const { return (Gpu::counters() - before_)[Gpu::Call::Draw]; }
  void mark() { before_ = Gpu::counters(); }

  // A pixel position (pixel i spans i..i+1, y down) in screen units, and a
  // rectangle of pixels (left, top inclusive; right, bottom exclusive).
  static Vec2 screen(Flt px, Flt py) { return Display.pixelToScreen(Vec2(px, py)); }
  static Rect screen(Int left, Int top, Int right, Int bottom) {
    Vec2 a = Display.pixelToScreen(Vec2(Flt(left), Flt(bottom))), b = Display.pixelToScreen(Vec2(Flt(right), Flt(top)));
    return Rect(a, b);
  }

  // A renderer's image, so that a fixture can make it the renderer's main
  // colour target too (where a frame's scene ends, as in the back buffer).
  RenderTargetImage target;

 private:
  // "Main" with its stubs compiles in seconds, and CTest runs every test in a
  // process of its own: the first compile is kept in the build folder and
  // used while it is newer than the "Main" the build writes from the same
  // sources. Written under a temporary name and renamed, so that tests
  // running at once never read half a file.
  static Bool writeMain() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path cache = fs::path(BuildPath()) / "renderer_tests_Main", built = fs::path(BuildPath()) / "Shader/4/Main";
    if (fs::exists(cache, ec) && fs::exists(built, ec) && fs::last_write_time(cache, ec) >= fs::last_write_time(built, ec))
      return fs::copy_file(cache, "Shader/4/Main", fs::copy_options::overwrite_existing, ec);
    if (!buildMain()) return false;
    fs::path temp = cache;
    temp += "." + std::to_string(getpid());
    if (fs::copy_file("Shader/4/Main", temp, fs::copy_options::overwrite_existing, ec)) fs::rename(temp, cache, ec);
    return true;
  }

  Bool locked_ = false;
  Gpu::Counters before_;
};

} // namespace ZR::DrawTest
