#pragma once
// The achievement definitions: 37 records built in code at start-up, each
// with its title, its text (what to do, or a remark), the text of its
// reward (empty for none), the date the player reached it and its image.
// An achievement's index (0 to 36) is the number the client sends in the
// achievement message and the statistics use, so the order is fixed.
// Whether one is reached is the statistics' business; they stamp the date
// here when it happens, and copy the server's dates in when its record
// arrives.
//
// Main thread only.

#include "core/date_time.h"
#include "core/mem_c.h"
#include "core/str.h"
#include "image/image.h"

struct achievementInfo {
  ZR::Str title, text, reward;
  ZR::DateTime achieved;  // UTC; all zero until the player reaches it
  ZR::ImagePtr image;

  // The texts and the image; the previous image reference is released.
  void set(const ZR::Str& title, const ZR::Str& text, ZR::ImagePtr image, const ZR::Str& reward);
  void stampNow();  // achieved = now, in UTC
  // The achieved date as year/month/day without leading zeros ("2016/3/7";
  // "0/0/0" when never reached); the time of day is not shown.
  ZR::Str& dateText(ZR::Str& out) const;
};

namespace ZR {
template <> struct IsRelocatable<achievementInfo> : std::true_type {};
} // namespace ZR

constexpr ZR::Int AchievementCount = 37;

// In index order; element i is reached unchecked, i must lie in 0 to 36.
extern ZR::Memc<achievementInfo> achievementList;

// Fills the list once at start-up. Every record shows the same image, which
// is required from the image cache (fatal when it can not load).
void buildAchievements();
