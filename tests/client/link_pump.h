#pragma once
// Drives a world-server link frame by frame until a condition holds.

#include <chrono>
#include <functional>
#include <thread>

#include "game/client/net_client.h"
#include "sign_wait.h"

namespace ZR::Test {

// Updates the link until done holds; false after ms.
inline Bool Pump(netClientClass& link, const std::function<Bool()>& done, Int ms = SignWaitMs) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);;) {
    link.update();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

} // namespace ZR::Test
