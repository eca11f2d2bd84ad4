// The device: capabilities, the context carried by DisplayLock across
// threads, fences, presentation through an SDL window, and records that
// outlive their device.

#include <EGL/egl.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gpu_test.h"

#include "core/thread.h"
#include "platform/os/os.h"

using namespace ZR;
using namespace ZR::GpuTest;

TEST(GpuDevice, CapsOfTheSoftwareDevice) {
  ASSERT_TRUE(Ready()) << Gpu::lastError();
  const Gpu::Caps& c = Gpu::caps();
  EXPECT_TRUE(c.software);  // the tests run on llvmpipe
  EXPECT_GE(c.max_tex_size, 16384);
  EXPECT_GE(c.max_samples, 4);
  EXPECT_GE(c.max_render_targets, 8);
  EXPECT_GE(c.max_uniform_bindings, 64);   // 16 per stage for four stages
  EXPECT_GE(c.max_texture_units, 80);      // 20 per stage for four stages
  EXPECT_GE(c.max_stage_units, 20);
  EXPECT_TRUE(c.version.is());
}

// The threading case: a loader thread creates, fills and reads back
// textures and buffers while the main thread draws and reads frames. Each
// GL call runs on whichever thread holds DisplayLock.
TEST(GpuDevice, LoaderThreadWorksWhileTheMainThreadDraws) {
  ASSERT_TRUE(Ready());
  std::atomic<Int> loader_errors{0}, loaded{0};
  std::atomic<Bool> stop{false};
  std::thread loader([&] {
    for (Int i = 0; !stop && i < 2000; i++) {
      Byte pixels[16 * 16 * 4];
      for (Int k = 0; k < Int(sizeof(pixels)); k++) pixels[k] = Byte(k * 7 + i);
      Gpu::TextureDesc d;
      d.width = d.height = 16;
      d.format = Gpu::Format::R8G8B8A8_UNORM;
      Gpu::SubresourceData data{pixels, 64, 0};
      Gpu::Texture* t = Gpu::createTexture(d, &data);
      std::vector<Byte> back = t ? ReadBack(t) : std::vector<Byte>();
      if (back.size() != sizeof(pixels) || memcmp(back.data(), pixels, sizeof(pixels))) loader_errors++;
      Gpu::release(t);

      Gpu::BufferDesc b;
      b.bytes = 256;
      b.bind = Gpu::BIND_VERTEX;
      Gpu::Buffer* vb = Gpu::createBuffer(b, pixels);
      b.usage = Gpu::Usage::Staging;
      b.bind = 0;
      b.cpu = Gpu::CPU_READ;
      Gpu::Buffer* staging = Gpu::createBuffer(b);
      Gpu::copy(staging, vb);
      auto* mapped = static_cast<Byte*>(Gpu::map(staging, Gpu::MapMode::Read));
      if (!mapped || memcmp(mapped, pixels, 256)) loader_errors++;
      Gpu::unmap(staging);
      Gpu::release(staging);
      Gpu::release(vb);
      loaded++;
    }
  });

  FlatDraw* flat;
  {
    MutexLocker lock(DisplayLock);
    flat = new FlatDraw;
  }
  Int frames = 0, frame_errors = 0;
  // Frames until both sides did their share, bounded by time rather than by
  // frames: on a loaded machine the loader may get the lock only rarely.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((loaded < 50 || frames < 20) && std::chrono::steady_clock::now() < give_up) {
    {
      MutexLocker lock(DisplayLock);  // a frame: draw, read back, give the lock up
      Target t(4, 4);
      t.bind();
      Gpu::clear(t.view, Vec4(0, 0, 0, 0));
      Byte c = Byte(frames * 13);
      flat->draw({-1, 1, 0, 3, 1, 0, -1, -3, 0}, Vec4(c / 255.f, 0, 1, 1));
      if (t.at(2, 2) != Rgba(c, 0, 255)) frame_errors++;
      Gpu::setTargets(nullptr, 0, nullptr);
      frames++;
    }
    // The rest of a frame happens outside the lock (a real frame waits for
    // its present): the lock is not fair, so without this gap the loader
    // could starve behind a main thread that takes it back at once.
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  stop = true;
  loader.join();
  {
    MutexLocker lock(DisplayLock);
    delete flat;
  }
  EXPECT_GE(loaded.load(), 50);
  EXPECT_GE(frames, 20);
  EXPECT_EQ(loader_errors.load(), 0);
  EXPECT_EQ(frame_errors, 0);
}

TEST(GpuDevice, ContextIsReleasedWithTheLastLockLevel) {
  ASSERT_TRUE(Ready());
  Gpu::Counters before = Gpu::counters();
  DisplayLock.lock();
  DisplayLock.lock();
  Gpu::flush();
  DisplayLock.unlock();
  DisplayLock.unlock();
  // counters() takes the lock once more: current and released three times in all.
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Context], 4u);
}

TEST(GpuDevice, FenceSignalsOnceQueuedWorkIsDone) {
  ASSERT_TRUE(Ready());
  Target t(64, 64);
  Gpu::clear(t.view, Vec4(1, 1, 1, 1));
  Gpu::Fence* fence = Gpu::createFence();
  ASSERT_TRUE(fence);
  EXPECT_EQ(Gpu::wait(fence, 5000000000LL), Gpu::FenceStatus::Signaled);
  EXPECT_EQ(Gpu::wait(fence, 0), Gpu::FenceStatus::Signaled);
  Gpu::release(fence);
  EXPECT_EQ(Gpu::wait(nullptr, 0), Gpu::FenceStatus::Failed);
}

// A window device: the back buffer reaches the window upright (its top row
// at the window's top), and records of the surfaceless device that came
// before are inert.
TEST(GpuDevice, PresentThroughAWindowIsUpright) {
  ASSERT_TRUE(Ready());
  Target* old_target = new Target(2, 2);
  ASSERT_TRUE(OsStart()) << Str8(OsError())();
  OsWindow* window = OsWindowCreate(u"gpu", RectI(0, 0, 8, 6), OS_WINDOW_HIDDEN);
  ASSERT_TRUE(window) << Str8(OsError())();
  Gpu::DeviceDesc desc;
  desc.window = window;
  ASSERT_EQ(Gpu::create(desc), Gpu::DeviceResult::Ok) << Gpu::lastError();
  EXPECT_EQ(Gpu::window(), window);
  Gpu::clear(old_target->view, Vec4(1, 1, 1, 1));  // of the old device: nothing happens
  delete old_target;

  Gpu::SwapChainDesc swap;
  swap.size = IntVec2(8, 6);
  ASSERT_TRUE(Gpu::swapChainCreate(swap));
  Gpu::Texture* back = Gpu::backBuffer();
  ASSERT_TRUE(back);
  Gpu::TargetView* view = Gpu::createTargetView(back);
  Gpu::clear(view, Vec4(0, 0, 1, 1));
  // The top two rows red, drawn through the usual path.
  {
    MutexLocker lock(DisplayLock);
    FlatDraw flat;
    Gpu::setTargets(&view, 1, nullptr);
    Gpu::Viewport v;
    v.w = 8;
    v.h = 6;
    Gpu::setViewport(v);
    flat.draw({-1, 1, 0, 3, 1, 0, -1, 1 - 4.f / 3 * 2, 0}, Vec4(1, 0, 0, 1));
    Gpu::setTargets(nullptr, 0, nullptr);
    EXPECT_TRUE(Gpu::present(0));
    // What the window shows: its default framebuffer read bottom row first.
    auto read = reinterpret_cast<void (*)(Int, Int, Int, Int, UInt, UInt, void*)>(eglGetProcAddress("glReadPixels"));
    ASSERT_TRUE(read);
    Byte shown[8 * 6 * 4];
    read(0, 0, 8, 6, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, shown);
    auto at = [&](Int x, Int y_from_top) { return &shown[((5 - y_from_top) * 8 + x) * 4]; };
    EXPECT_EQ(at(0, 0)[0], 255);  // top row red
    EXPECT_EQ(at(0, 0)[2], 0);
    EXPECT_EQ(at(7, 5)[0], 0);    // bottom row blue
    EXPECT_EQ(at(7, 5)[2], 255);
    // One frame ahead at most: the next present first waits for this one.
    Gpu::Counters before = Gpu::counters();
    EXPECT_TRUE(Gpu::present(0));
    EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Sync], 1u);
  }
  // Another thread presents too, as the present thread does; what SDL keeps
  // for that thread goes with it (the leak checker would see it otherwise).
  std::thread([] { EXPECT_TRUE(Gpu::present(1)); }).join();
  Gpu::release(view);
  Gpu::release(back);
  Gpu::del();
  EXPECT_FALSE(Gpu::created());
  OsWindowDestroy(window);
  OsStop();
}
