// F9 as a person uses it: the picture the program saves holds what its
// window shows of the same frame, within a few levels, not the darker
// linear values the frame is drawn in before the window's encoding.
// The login screen's picture plays behind its windows, so only the pixels
// that two shots of the screen, taken round the key, agree on are compared.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "journey.h"

namespace Journey {
namespace {

namespace fs = std::filesystem;

std::uint32_t Le32(const std::vector<std::uint8_t>& b, size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// A 24-bit BMP (rows bottom up unless its height is negative, each padded
// to four bytes) as a shot; empty while the file is missing or not whole.
Shot ReadBmp(const fs::path& file) {
  Shot s;
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || b[28] != 24) return s;
  const std::uint32_t offset = Le32(b, 10);
  const int w = int(Le32(b, 18)), h = int(Le32(b, 22));
  const bool top_down = h < 0;
  const int rows = std::abs(h);
  const size_t pitch = (size_t(w) * 3 + 3) / 4 * 4;
  if (w <= 0 || rows <= 0 || b.size() < offset + pitch * size_t(rows)) return s;
  s.w = w, s.h = rows;
  s.rgb.resize(size_t(w) * rows * 3);
  for (int y = 0; y < rows; y++) {
    const std::uint8_t* row = &b[offset + pitch * size_t(top_down ? y : rows - 1 - y)];
    for (int x = 0; x < w; x++) {
      std::uint8_t* o = &s.rgb[(size_t(y) * w + x) * 3];
      o[0] = row[x * 3 + 2], o[1] = row[x * 3 + 1], o[2] = row[x * 3];
    }
  }
  return s;
}

class ScreenshotJourney : public NewUser {};

TEST_F(ScreenshotJourney, F9SavesWhatTheWindowShows) {
  startBoth();
  if (HasFatalFailure()) return;
  toLoginScreen();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitFrames(5));
  const fs::path folder = clientFolder / "Screenshots";
  const Shot before = x->shot();
  x->press("F9");
  Shot saved;
  ASSERT_TRUE(waitFor("the saved picture", [&] {
    if (!fs::is_directory(folder)) return false;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".bmp" && !(saved = ReadBmp(e.path())).empty()) return true;
    return false;
  }, 120));
  const Shot after = x->shot();
  ASSERT_EQ(saved.w, W);
  ASSERT_EQ(saved.h, H);
  last = after;
  keep("F9_window");
  last = saved;
  keep("F9_saved");
  last = Shot();

  // The pixels the screen held still round the key, and of those the ones
  // of middle tones, where the encoding moves a level most.
  long still = 0, middle = 0, off = 0, middle_off = 0;
  double worst = 0;
  for (int y = 0; y < H; y++)
    for (int px = 0; px < W; px++) {
      const std::uint8_t *a = before.at(px, y), *b = after.at(px, y), *f = saved.at(px, y);
      bool steady = true, mid = false;
      for (int c = 0; c < 3; c++) steady = steady && std::abs(int(a[c]) - int(b[c])) <= 1;
      if (!steady) continue;
      still++;
      int d = 0;
      for (int c = 0; c < 3; c++) {
        d = std::max(d, std::abs(int(f[c]) - int(b[c])));
        mid = mid || (b[c] >= 40 && b[c] <= 215);
      }
      worst = std::max(worst, double(d));
      off += d > 3;
      if (mid) middle++, middle_off += d > 3;
    }
  std::printf("%ld still pixels (%ld of middle tones); %ld differ by more than 3 levels (%ld of middle tones); "
              "the most %g\n", still, middle, off, middle_off, worst);
  ASSERT_GT(still, long(W) * H / 4) << "the screen held still over most of the window";
  ASSERT_GT(middle, 1000) << "middle tones (the menu's letters), where a missing encoding shows";
  EXPECT_LT(off, still / 100) << "the saved picture differs from the window by more than 3 levels";
}

} // namespace
} // namespace Journey
