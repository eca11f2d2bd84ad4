// Sound files of every format through SoundStream, as the sound thread reads
// them: from a pak entry, read to the end, then seeks and further reads.
#include "fuzz/fuzz.h"

#include "app/sound_stream.h"
#include "core/pak.h"
#include "tools/pak/pak_writer.h"
#include "tools/sound/sound_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  PakWriter writer;
  writer.addFile(u"s", data, Int(size));
  Memc<Byte> pak;
  if (!writer.save(pak, 3) || !Paks.addMemTry(pak.data(), pak.elms())) return;
  SoundDecodersInit();
  SoundStream s;
  if (s.open(u"s")) {
    static Byte buf[4096];
    // A few bytes of some codecs decode to a great deal of sound: enough is read.
    Long total = 0;
    for (Int n; total < (4 << 20) && (n = s.read(buf, sizeof buf)) > 0;) total += n;
    Int block = Max(Int(s.block()), 1);
    for (Int at : {s.size() / 2, 0, s.size() - block, block * 3}) {
      s.setPos(at - at % block);
      s.read(buf, 1000);
    }
    s.length();
  }
  s.del();
  Paks.del();
}

ZR_FUZZ_SEEDS(seeds) {
  std::vector<Short> stereo = TestTone(4410, 2, 44100, 1), mono = TestTone(2205, 1, 22050, 2);
  std::vector<Short> opus = TestTone(4800, 2, 48000, 3);
  std::vector<Int> wide(stereo.begin(), stereo.end()), eight;
  for (Short s : mono) eight.push_back(s >> 8);
  seeds.add("wav_list", WavFile(44100, 16, 2, stereo.data(), Int(stereo.size() * 2), {.list_first = true}));
  seeds.add("wav_odd_unpadded", WavFile(22050, 16, 1, mono.data(), Int(mono.size() * 2), {.odd_chunk = 3, .pad = false}));
  seeds.add("flac16", EncodeFlac(wide, 2, 16, 44100));
  seeds.add("flac8", EncodeFlac(eight, 1, 8, 22050));
  seeds.add("vorbis", EncodeVorbis(mono, 1, 22050));
  seeds.add("opus", EncodeOpus(opus, 2));
  seeds.add("mp3", EncodeMp3(mono, 1, 22050));
}
