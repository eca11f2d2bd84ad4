/*
 * Opens sounds of each codec through SoundStream, served from a pak in memory, and compares the
 * PCM read with the source or with a plain decode of the same file. The fixture table is built
 * once and shared; SetUp adds its files to a fresh pak for each test, which may add more of its
 * own before it calls pak.mount() and opens anything by name. Seeking, swapping, generated sounds,
 * damaged files and the cached copy each have their own test on top of that.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/sound_stream.h"
#include "tests/app/sound_fixtures.h"
#include "tools/sound/sound_plain.h"

namespace ZR {
namespace {

// One sound of the interop table: its file and the PCM a reader must give.
struct Fixture {
  std::string label;
  std::u16string name;
  std::vector<Byte> file;
  std::vector<Byte> pcm;  // the source (lossless) or the library's plain decode (lossy)
  SoundCodec codec;
  Int rate, channels, bytes;
  Bool exact_seek;        // lossless: a seek gives the very bytes
};

std::vector<Fixture> MakeFixtures() {
  std::vector<Fixture> out;
  std::vector<Short> stereo = TestTone(22050, 2, 44100, 1), mono = TestTone(11025, 1, 22050, 2);
  // Opus decodes at 48 kHz and EncodeOpus takes no rate, so its sources are made at that rate from
  // the start.
  std::vector<Short> stereo48 = TestTone(24000, 2, 48000, 3), mono48 = TestTone(24000, 1, 48000, 4);
  std::vector<Byte> eight;  // unsigned 8-bit, and the same samples as FLAC stores them
  std::vector<Int> eight_signed;
  for (Short s : mono) {
    // The shift leaves -128 to 127 and adding 128 makes it unsigned: -32768 becomes 0, 0 becomes
    // 128, 32767 becomes 255. FLAC stores the signed values, so its reader has to add the 128 back
    // to give these same bytes.
    eight.push_back(Byte((s >> 8) + 128));
    eight_signed.push_back(s >> 8);
  }
  // A lossy file never gives its source back, so the expected PCM is what the plain decoder makes
  // of the same bytes. Such entries are 16-bit and are not held to byte-exact seeks.
  auto lossy = [&](std::string label, std::u16string name, std::vector<Byte> file, Long (*plain)(const std::vector<Byte>&, std::vector<Byte>*),
                   SoundCodec codec, Int rate, Int channels) {
    std::vector<Byte> pcm;
    EXPECT_GT(plain(file, &pcm), 0) << label;
    out.push_back({label, name, file, pcm, codec, rate, channels, 2, false});
  };
  out.push_back({"wav 16-bit stereo", u"snd/stereo.wav", Wav(44100, 2, stereo), AsBytes(stereo), SoundCodec::Wav,
                 44100, 2, 2, true});
  out.push_back({"wav 8-bit mono", u"snd/eight.wav", WavFile(22050, 8, 1, eight.data(), Int(eight.size())), eight,
                 SoundCodec::Wav, 22050, 1, 1, true});
  out.push_back({"flac 16-bit stereo", u"snd/stereo.flac", EncodeFlac(Widen(stereo), 2, 16, 44100), AsBytes(stereo),
                 SoundCodec::Flac, 44100, 2, 2, true});
  out.push_back({"flac 8-bit mono", u"snd/eight.flac", EncodeFlac(eight_signed, 1, 8, 22050), eight, SoundCodec::Flac,
                 22050, 1, 1, true});
  lossy("vorbis stereo", u"snd/stereo.ogg", EncodeVorbis(stereo, 2, 44100), PlainVorbis, SoundCodec::Vorbis, 44100, 2);
  lossy("vorbis mono", u"snd/mono.ogg", EncodeVorbis(mono, 1, 22050), PlainVorbis, SoundCodec::Vorbis, 22050, 1);
  lossy("opus stereo", u"snd/stereo.opus", EncodeOpus(stereo48, 2), PlainOpus, SoundCodec::Opus, 48000, 2);
  lossy("opus mono", u"snd/mono.opus", EncodeOpus(mono48, 1), PlainOpus, SoundCodec::Opus, 48000, 1);
  lossy("mp3 stereo", u"snd/stereo.mp3", EncodeMp3(stereo, 2, 44100), PlainMp3, SoundCodec::Mp3, 44100, 2);
  lossy("mp3 mono", u"snd/mono.mp3", EncodeMp3(mono, 1, 22050), PlainMp3, SoundCodec::Mp3, 22050, 1);
  return out;
}

const std::vector<Fixture>& Fixtures() {
  // Built on first use, so the encoders run once per process; a failure while building shows up in
  // whichever test asks first.
  static const std::vector<Fixture> fixtures = MakeFixtures();
  return fixtures;
}

// Reads to the end in pieces of an odd size, so that reads end mid-frame and
// mid-block.
std::vector<Byte> ReadAll(SoundStream& s, Int piece = 3001) {
  std::vector<Byte> out, buf(static_cast<size_t>(piece));
  // The guard ends the loop for a stream that never reports its end. With the default piece, a
  // read asks for 750 frames of 16-bit stereo and one byte more.
  for (Int guard = 0; guard < 100000; ++guard) {
    Int n = s.read(buf.data(), piece);
    if (n <= 0) break;
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
  return out;
}

// A read may give less than asked, so this goes on until the count is full. If the stream ends
// early the result is shorter, which is why callers check its size.
std::vector<Byte> ReadExactly(SoundStream& s, Int bytes) {
  std::vector<Byte> out(static_cast<size_t>(bytes));
  Int got = 0;
  while (got < bytes) {
    Int n = s.read(out.data() + got, bytes - got);
    if (n <= 0) break;
    got += n;
  }
  out.resize(size_t(got));
  return out;
}

// The offset (in frames, within +-range) at which a piece of 16-bit PCM best
// matches the reference: where a lossy decoder landed after a seek.
Int BestOffset(const std::vector<Byte>& piece, const std::vector<Byte>& ref, Long at_frame, Int channels, Int range) {
  // Joins two little-endian bytes into a signed sample: 00 80 is 0x8000, so -32768.
  auto sample = [](const std::vector<Byte>& b, size_t i) { return Dbl(Short(UShort(b[2 * i] | b[2 * i + 1] << 8))); };
  size_t n = piece.size() / 2;
  // One past the searched range, so if no offset fits inside the reference the result cannot be
  // mistaken for a match.
  Int best = range + 1;
  Dbl best_err = 1e300;
  for (Int off = -range; off <= range; ++off) {
    // Offsets count frames but the index counts samples: frame 1000 with offset -2 in stereo
    // starts at sample 1996. A negative start has to be ruled out before the cast to size_t, which
    // would turn it into a huge number.
    Long start = (at_frame + off) * channels;
    if (start < 0 || size_t(start) + n > ref.size() / 2) continue;
    Dbl err = 0;
    for (size_t i = 0; i < n; ++i) {
      Dbl d = sample(piece, i) - sample(ref, size_t(start) + i);
      err += d * d;
    }
    // Strictly less, so among equal errors the lowest offset wins; a silent piece would therefore
    // not report 0.
    if (err < best_err) {
      best_err = err;
      best = off;
    }
  }
  return best;
}

struct SoundStreamTest : ::testing::Test {
  PakFixture pak;
  // The decoders must be ready before any stream opens. The pak is filled but not mounted, because
  // mounting saves the archive and a test may still have files to add.
  void SetUp() override {
    SoundDecodersInit();
    for (const Fixture& f : Fixtures()) pak.add(f.name, f.file);
  }
};

TEST_F(SoundStreamTest, EveryFormatGivesItsPcmFromAPakEntry) {
  pak.mount();
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.label);
    SoundStream s;
    ASSERT_TRUE(s.open(f.name.c_str()));
    EXPECT_EQ(s.codec(), f.codec);
    EXPECT_EQ(s.frequency(), f.rate);
    EXPECT_EQ(s.channels(), f.channels);
    EXPECT_EQ(s.bytes(), f.bytes);
    EXPECT_EQ(s.block(), f.channels * f.bytes);
    EXPECT_EQ(s.size(), Int(f.pcm.size()));
    EXPECT_GT(s.bitRate(), 0);
    // Length is in seconds: bytes over bytes per second, so 176400 bytes of 16-bit stereo at 44100
    // Hz last one second.
    EXPECT_FLOAT_EQ(s.length(), Flt(Dbl(f.pcm.size()) / (f.channels * f.bytes * f.rate)));
    std::vector<Byte> pcm = ReadAll(s);
    // Finds the first differing byte for the failure message only; the check itself compares the
    // whole buffers.
    size_t first = 0;
    while (first < Min(pcm.size(), f.pcm.size()) && pcm[first] == f.pcm[first]) ++first;
    EXPECT_TRUE(pcm == f.pcm) << pcm.size() << " bytes read, " << f.pcm.size() << " expected, first difference at " << first;
    EXPECT_LE(s.read(pcm.data(), 16), 0);  // the end stays the end
  }
}

TEST_F(SoundStreamTest, SeeksLandOnTheAskedFrame) {
  pak.mount();
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.label);
    SoundStream s;
    ASSERT_TRUE(s.open(f.name.c_str()));
    Int block = s.block(), frames = s.size() / block;
    // The order makes the stream seek backwards as well as forwards. Near the end, 700 frames
    // leave room for the 600 read and the 40 that BestOffset may look ahead.
    for (Int frame : {frames / 2, 1000, frames - 700, 0}) {
      SCOPED_TRACE(frame);
      // Positions are bytes of decoded PCM, not of the file, hence the frame number times the
      // block.
      ASSERT_TRUE(s.setPos(frame * block));
      EXPECT_EQ(s.pos(), frame * block);
      std::vector<Byte> piece = ReadExactly(s, 600 * block);
      ASSERT_EQ(piece.size(), size_t(600 * block));
      // Lossless formats must give the very bytes. A lossy decoder may differ slightly after a
      // seek, so there the piece only has to match best at offset 0.
      if (f.exact_seek)
        EXPECT_TRUE(std::equal(piece.begin(), piece.end(), f.pcm.begin() + Long(frame) * block));
      else
        EXPECT_EQ(BestOffset(piece, f.pcm, frame, f.channels, 40), 0);
    }
  }
}

TEST_F(SoundStreamTest, SwappedStreamsReadOnThroughTheirNewFiles) {
  pak.mount();
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.label);
    SoundStream a, b;
    ASSERT_TRUE(a.open(f.name.c_str()));
    std::vector<Byte> head = ReadExactly(a, 5000);
    // The open sound moves to b in the middle of decoding, and a takes over b's empty state. The
    // head read through a and the rest read through b must join without a gap, so the decoder has
    // to follow its file to the new object.
    Swap(a, b);
    EXPECT_FALSE(a.is());
    std::vector<Byte> rest = ReadAll(b);
    head.insert(head.end(), rest.begin(), rest.end());
    EXPECT_TRUE(head == f.pcm);
  }
}

TEST_F(SoundStreamTest, PositionRulesOfSeeking) {
  pak.mount();
  SoundStream s;
  EXPECT_FALSE(s.setPos(10));  // nothing open
  ASSERT_TRUE(s.open(u"snd/stereo.ogg"));
  EXPECT_TRUE(s.setPos(0));    // already there: the decoder is not asked
  // Callers must go by the result of setPos, since pos() reports the asked position whether or not
  // the seek worked.
  EXPECT_FALSE(s.setPos(s.size() * 4));
  EXPECT_EQ(s.pos(), s.size() * 4);  // a failed seek still moves the position
  EXPECT_FALSE(s.setPos(-4));
  EXPECT_EQ(s.pos(), -4);
}

// A generated sound: a ramp of bytes, and a count of its releases.
struct Generator : SoundCallback {
  Byte bits, channels;
  Int frequency, size;
  // seeks counts the setPos calls that really reach the generator, and dels its releases; both are
  // read by the test below.
  Int dels = 0, position = 0, seeks = 0;
  Generator(Byte bits, Byte channels, Int frequency, Int size = -1)
      : bits(bits), channels(channels), frequency(frequency), size(size) {}
  Bool create(Byte& b, Byte& c, Int& f, Int& s, Int& r) override {
    // Size and the last value arrive as -1, meaning not given. A generator that leaves the size
    // alone makes a stream whose size() is -1.
    EXPECT_EQ(s, -1);
    EXPECT_EQ(r, -1);
    b = bits, c = channels, f = frequency;
    if (size >= 0) s = size;
    return true;
  }
  Bool setPos(Int raw) override {
    seeks++;
    position = raw;
    return true;
  }
  Int read(Ptr data, Int n) override {
    // Each byte is the low eight bits of its own position, so a read after a seek to 7 starts with
    // 7 and shows where it came from.
    for (Int i = 0; i < n; ++i) static_cast<Byte*>(data)[i] = Byte(position + i);
    position += n;
    return n;
  }
  // The generator lives on the test's stack, so a release is counted and frees nothing.
  void del() override { dels++; }
};

// The cases sit on both sides of the limits: 192000 Hz passes and 192001 does not, and 24 bits,
// three channels or a rate of zero are refused.
TEST_F(SoundStreamTest, CallbackStreamsTakeOnlyPlayableFormats) {
  struct Case { Byte bits, channels; Int frequency; Bool accepted; };
  for (Case c : {Case{8, 1, 11025, true}, Case{16, 2, 192000, true}, Case{24, 2, 44100, false},
                 Case{16, 3, 44100, false}, Case{16, 1, 0, false}, Case{8, 1, 192001, false}}) {
    SCOPED_TRACE(testing::Message() << Int(c.bits) << " bits " << Int(c.channels) << " ch " << c.frequency);
    Generator g(c.bits, c.channels, c.frequency);
    SoundStream s;
    EXPECT_EQ(s.open(&g), c.accepted);
    EXPECT_EQ(g.dels, c.accepted ? 0 : 1);  // a refused generator is released at once
    if (c.accepted) {
      EXPECT_EQ(s.codec(), SoundCodec::Callback);
      EXPECT_EQ(s.size(), -1);
      EXPECT_EQ(s.block(), c.channels * c.bits / 8);
      Byte buf[4];
      ASSERT_TRUE(s.setPos(7));
      EXPECT_EQ(s.read(buf, 4), 4);
      EXPECT_EQ(buf[0], 7);
      EXPECT_EQ(s.pos(), 11);
      EXPECT_TRUE(s.setPos(11));  // already there: the generator is not asked
      EXPECT_EQ(g.seeks, 1);
    }
    // Exactly one release either way: an accepted generator goes here, and a refused one, already
    // released by open, must not be released again.
    s.del();
    EXPECT_EQ(g.dels, 1);
  }
}

// The reader's table: layouts of real files and what each must open as.
TEST_F(SoundStreamTest, LayoutsOpenAsTheirFormat) {
  std::vector<Short> tone = TestTone(3000, 2, 44100, 5);
  std::vector<Int> wide;
  // Widens to 24 bits with a low byte that is never zero, so these samples do not fit in 16 bits;
  // even the largest, 32767 * 256 + 17, stays within the 24-bit range.
  for (Short s : tone) wide.push_back(Int(s) * 256 + 17);
  struct Case {
    const char* label;
    std::vector<Byte> file;
    // None means that open must fail, and the stream then reports 0 bytes per sample.
    SoundCodec codec;
    Int bytes;
    Bool reads_source;  // the tone comes back exactly
  };
  Case cases[] = {
      {"data before fmt", Wav(44100, 2, tone, {.data_first = true}), SoundCodec::None, 0, false},
      {"LIST before fmt", Wav(44100, 2, tone, {.list_first = true}), SoundCodec::Wav, 2, true},
      {"odd chunk with its pad byte", Wav(44100, 2, tone, {.odd_chunk = 7}), SoundCodec::Wav, 2, true},
      {"odd chunk without a pad byte", Wav(44100, 2, tone, {.odd_chunk = 7, .pad = false}), SoundCodec::Wav, 2, true},
      {"fmt shorter than 16 bytes", Wav(44100, 2, tone, {.fmt_size = 14}), SoundCodec::None, 0, false},
      {"longer fmt", Wav(44100, 2, tone, {.fmt_size = 18}), SoundCodec::Wav, 2, true},
      {"chunk after data", Wav(44100, 2, tone, {.trailer = 40}), SoundCodec::Wav, 2, true},
      {"32-bit wav", WavFile(44100, 32, 2, wide.data(), Int(wide.size() * 4)), SoundCodec::Wav, 4, false},
      {"flac tried last", EncodeFlac(Widen(tone), 2, 16, 44100), SoundCodec::Flac, 2, true},
      {"24-bit flac", EncodeFlac(wide, 2, 24, 44100), SoundCodec::Flac, 3, false},
      {"not a sound", std::vector<Byte>(5000, 0x21), SoundCodec::None, 0, false},
      {"empty", {}, SoundCodec::None, 0, false},
  };
  // Names follow the table's order, a for the first case, b for the second; the loop below builds
  // them the same way.
  for (Int i = 0; i < Elms(cases); ++i) pak.add(u"layout/" + std::u16string(1, char16_t('a' + i)), cases[i].file);
  pak.mount();
  for (Int i = 0; i < Elms(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.label);
    SoundStream s;
    std::u16string name = u"layout/" + std::u16string(1, char16_t('a' + i));
    EXPECT_EQ(s.open(name.c_str()), c.codec != SoundCodec::None);
    EXPECT_EQ(s.codec(), c.codec);
    EXPECT_EQ(s.bytes(), c.bytes);
    if (c.reads_source) {
      EXPECT_TRUE(ReadAll(s) == AsBytes(tone));
    }
    if (c.codec == SoundCodec::Flac && c.bytes == 3) {
      Byte buf[64];
      EXPECT_EQ(s.read(buf, 64), 0);  // a width nothing plays gives no samples
    }
  }
}

// Damaged copies of every fixture: cut short, or with bytes overwritten. Each
// either fails to open or reads to an end.
TEST_F(SoundStreamTest, DamagedFilesFailOrEndCleanly) {
  std::vector<std::vector<Byte>> damaged;
  for (const Fixture& f : Fixtures()) {
    // Cuts fall after a four-byte tag, after the 12-byte RIFF header, after a plain 44-byte WAV
    // header, at a third of the file, and one byte short of the end.
    for (size_t cut : {size_t(4), size_t(12), size_t(44), f.file.size() / 3, f.file.size() - 1})
      damaged.emplace_back(f.file.begin(), f.file.begin() + Long(cut));
    for (UInt seed = 1; seed <= 3; ++seed) {
      std::vector<Byte> d = f.file;
      // Changes about nine bytes spread over the file, at other places for each seed. The XOR
      // value is never zero, so each byte touched really changes.
      for (size_t i = seed * 7; i < d.size(); i += d.size() / 9 + seed) d[i] ^= Byte(0x5A + seed);
      damaged.push_back(d);
    }
  }
  // A WAV header claiming a rate of 2^31 and the largest data size.
  std::vector<Byte> huge = Wav(44100, 2, TestTone(100, 2, 44100));
  // In a plain WAV header bytes 24 to 27 hold the rate and 40 to 43 the data size, low byte first.
  // The rate becomes 0x80000000, negative as a signed 32-bit number, and the size 0x7FFFFFFE.
  huge[24] = 0, huge[25] = 0, huge[26] = 0, huge[27] = 0x80;
  huge[40] = 0xFE, huge[41] = 0xFF, huge[42] = 0xFF, huge[43] = 0x7F;
  damaged.push_back(huge);
  auto name_of = [](size_t i) {
    std::string n = std::to_string(i);
    return u"bad/" + std::u16string(n.begin(), n.end());
  };
  for (size_t i = 0; i < damaged.size(); ++i) pak.add(name_of(i), damaged[i]);
  pak.mount();
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    std::u16string name = name_of(i);
    SoundStream s;
    if (!s.open(name.c_str())) {
      // A failed open must leave nothing behind of a header that was read in part.
      EXPECT_EQ(s.codec(), SoundCodec::None);
      EXPECT_EQ(s.frequency(), 0);
      continue;
    }
    std::vector<Byte> buf(4096);
    // Bounds the loop below: a damaged file that keeps giving data fails the test after 10000
    // reads, about 40 MB, instead of hanging it.
    Int reads = 0;
    while (s.read(buf.data(), 4096) > 0) ASSERT_LT(++reads, 10000);
    // Seeking and reading after the end may fail on damaged data, so the results are not checked;
    // the calls only have to return.
    s.setPos(s.block() * 10);
    s.read(buf.data(), 4096);
  }
}

TEST_F(SoundStreamTest, CachedCopyIsReadAndHeldWhileOpen) {
  pak.mount();
  const Fixture& f = Fixtures()[0];
  // This takes a reference that the test must give back with decRef.
  SoundData* data = Sounds.get(f.name.c_str());
  ASSERT_NE(data, nullptr);
  // The cache holds the encoded file as it lies in the pak, not decoded PCM.
  EXPECT_EQ(data->data.elms(), Int(f.file.size()));
  Paks.del();  // from now on only the cached copy exists
  SoundStream s;
  ASSERT_TRUE(s.open(f.name.c_str()));
  Sounds.decRef(data);  // the stream's own reference keeps it
  EXPECT_TRUE(ReadAll(s) == f.pcm);
  s.del();
  EXPECT_EQ(Sounds.getExisting(f.name.c_str()), nullptr);  // the last reference went with the stream
  EXPECT_FALSE(s.open(u"snd/missing.wav"));
  EXPECT_FALSE(s.open(u""));
}

} // namespace
} // namespace ZR
