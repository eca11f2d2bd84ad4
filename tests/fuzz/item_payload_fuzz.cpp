// Received item messages applied to a sound ball, a sound block and a DSP
// object, as the message handlers apply them: each input is a run of
// messages, each a selector byte (0 pitch and volume, 1 route part, 2
// automation, 3 DSP parameters, 4 DSP range, 5 paint) and what follows the
// netID of that message. After each, a frame runs: the ball's update with
// its curves and route, the DSP links, the chain over a short buffer.
// Whatever arrives, the curves stay within 0..1 and nothing reads past the
// message or the catalogue.
#include "fuzz/fuzz.h"

#include <cmath>
#include <vector>

#include "core/file.h"
#include "game/client/net_messages.h"
#include "game/client/catalogue.h"
#include "game/items/dsp_world_object.h"
#include "game/items/sound_ball.h"
#include "game/items/sound_block.h"

using namespace ZR;

namespace {
void Tables() {
  if (catalogue::count()) return;
  catalogue::build();
  catalogue::buildCategories();
}
}

ZR_FUZZ_TARGET(data, size) {
  Tables();
  object::soundBall ball;
  object::soundBlock block;
  dspWorldObject dsp;
  dsp.effectType = size ? data[0] % 10 : 0;
  ball.route.setData(&static_cast<netItem&>(ball).route);
  static_cast<netItem&>(ball).kind = netItem::SoundBall;  // what the ball's create sets
  File f(data, Int(size));
  std::vector<Flt> audio(64 * 2, 0.25f);
  itemClock clock;
  clock.realDelta = clock.smoothDelta = clock.scaledDelta = 0.1f;
  for (Int messages = 0; messages < 32 && f.left() > 0 && f.ok(); messages++) {
    switch (f.getByte() % 6) {
      case 0: ball.readPitchVolume(f); break;
      case 1: ball.routeReceived(static_cast<netItem&>(ball).route.read(f)); break;
      case 2: ball.readAutomation(f); break;
      case 3: dsp.readDspParams(f), dsp.paramsReceived(); break;
      case 4: dsp.readRange(f), dsp.rangeReceived(); break;
      case 5: {
        UInt material = 0;
        f.get(material);
        block.paint(material <= UInt(INT32_MAX) ? Int(material) : -1, true);
        break;
      }
    }
    ball.updateAt(clock);
    updateDspEffects(0.1f);
    ball.updateDsp();
    Brel::DSP::buffer b{audio.data(), 64, 2, 44100};
    ball.processor.process(b);
    for (Flt t = 0; t <= 1; t += 0.125f) {
      Flt v = CurveValue(ball.pitchCurve(), t), w = CurveValue(ball.volumeCurve(), t);
      if (!(v >= 0 && v <= 1 && w >= 0 && w <= 1)) __builtin_trap();
    }
    if (!(ball.pitch >= 0 && ball.pitch <= 1 && ball.volume >= 0 && ball.volume <= 1)) __builtin_trap();
  }
}

ZR_FUZZ_SEEDS(seeds) {
  // Our own writers' messages, past 18, the sub-id and the netID.
  File out;
  auto message = [&](Byte selector, auto write) {
    File whole;
    whole.writeMem();
    write(whole);
    whole.pos(10);
    out.putByte(selector);
    while (whole.left() > 0) out.putByte(whole.getByte());
  };
  netItem item;
  item.kind = netItem::SoundBall;
  item.pitch = 0.8f;
  item.volume = 0.3f;
  item.route.positions.New() = Vec(1, 2, 3);
  item.route.positions.New() = Vec(4, 2, 9);
  item.route.speed = 0.5f;
  item.route.mode = 2;
  item.automation1.points.New() = Vec2(0.2f, 0);
  item.automation1.points.New() = Vec2(0.6f, 1);
  item.automation0.points.New() = Vec2(1, 0.5f);
  for (Int i = 0; i < 7; i++) item.parameters[i] = 0.1f * Flt(i + 1);
  item.type = 2;
  item.frequency = 0.75f;
  item.range = 0.9f;

  out.writeMem();
  message(0, [&](File& w) { item.writePitchVolume(w); });
  seeds.add("pitch and volume", out);
  out.writeMem();
  message(1, [&](File& w) { item.route.write(item.id, w, soundBallRoute::PartPositions); });
  message(1, [&](File& w) { item.route.write(item.id, w, soundBallRoute::PartSpeed); });
  message(1, [&](File& w) { item.route.write(item.id, w, soundBallRoute::PartMode); });
  seeds.add("route", out);
  out.writeMem();
  message(2, [&](File& w) { item.writeAutomation(1, w); });
  message(2, [&](File& w) { item.writeAutomation(0, w); });
  seeds.add("automation", out);
  for (Byte type : {1, 7}) {
    out.writeMem();
    out.putByte(type);  // the DSP object's effect type comes from the first byte
    message(3, [&](File& w) { item.writeDspParams(w); });
    message(4, [&](File& w) { item.writeRange(w); });
    seeds.add(type == 1 ? "low pass parameters and range" : "delay parameters and range", out);
  }
  out.writeMem();
  message(5, [&](File& w) { netCodec::writeSoundBlockPaint(w, item.id, 398); });
  message(5, [&](File& w) { netCodec::writeSoundBlockPaint(w, item.id, 10); });
  seeds.add("paint", out);
}
