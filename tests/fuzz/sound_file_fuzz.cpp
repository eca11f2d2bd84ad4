// The game's sound file callbacks: a name as the sound engine hands it over
// (up to the first zero byte), then the rest as an asset of the pak set,
// opened by its id and read and moved in by the steps the first bytes give.
#include "fuzz/fuzz.h"

#include <cstring>

#include "core/pak.h"
#include "game/client/sound_start.h"
#include "tools/pak/pak_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  const Byte* zero = static_cast<const Byte*>(std::memchr(data, 0, size));
  size_t name_size = zero ? size_t(zero - data) : size;
  std::string name(reinterpret_cast<const char*>(data), name_size);
  const Byte* body = data + Min(name_size + 1, size);
  Int body_size = Int(size - Min(name_size + 1, size));

  Long length = 0;
  Ptr h = nullptr;
  soundFileExists(name.c_str());
  if (soundFileOpen(name.c_str(), &length, &h)) soundFileClose(h);  // disk files named by ids: none here

  const UID id(1, 2, 3, 4);
  Char file_name[25];
  PakWriter writer;
  writer.addFile(EncodeFileName(id, file_name), body, body_size);
  Memc<Byte> pak;
  if (!writer.save(pak, 3) || !Paks.addMemTry(pak.data(), pak.elms())) return;
  if (soundFileOpen(soundName(id)(), &length, &h)) {
    static Byte buf[4096];
    for (Int i = 0; i + 2 <= body_size && i < 64; i += 2) {
      Int arg = Int(body[i + 1]) * 37 - 200;
      switch (body[i] & 3) {
        case 0: soundFileRead(buf, Min(arg, Int(sizeof buf)), h); break;
        case 1: soundFileSeek(arg, h); break;
        case 2: soundFileAtEnd(h); break;
        default: soundFilePosition(h); break;
      }
    }
    soundFileClose(h);
  }
  Paks.del();
}

ZR_FUZZ_SEEDS(seeds) {
  std::string a = std::string("UID(1, 2, 3, 4)") + '\0' + "\x00\x10\x01\x05\x02\x00\x00\xFF\x03\x00";
  seeds.add("by_id", a);
  seeds.add("halves", std::string("UID(12, 4294967296)") + '\0' + std::string(300, 'x'));
  seeds.add("not_a_name", std::string("Sound/rain.ogg") + '\0' + "data");
}
