/*
 * Makes sound files in memory: WAV chunks assembled by hand, a repeatable tone, and the output of
 * the Vorbis, Opus, MP3 and FLAC encoders. Vorbis and Opus packets go into an Ogg stream whose
 * finished pages PutPage appends, LAME fills a buffer that is then appended, and libFLAC writes
 * through callbacks into a FlacOut. An encoder that can't be set up gives an empty vector.
 */
#include "tools/sound/sound_writer.h"

#include <FLAC/stream_encoder.h>
#include <lame/lame.h>
#include <ogg/ogg.h>
#include <opus/opus.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ZR {

namespace {

// Grown and copied into rather than vector::insert of the bytes, on which
// GCC 12 at -O2 warns falsely of a copy outside the blocks.
void Put(std::vector<Byte>& out, const void* data, size_t size) {
  size_t at = out.size();
  out.resize(at + size);
  if (size) std::memcpy(out.data() + at, data, size);
}
// Shifts make the order little-endian on any host: 0x12345678 is stored as 78 56 34 12.
void Put32(std::vector<Byte>& out, UInt v) {
  Byte b[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
  Put(out, b, 4);
}
void Put16(std::vector<Byte>& out, UInt v) {
  Byte b[2] = {Byte(v), Byte(v >> 8)};
  Put(out, b, 2);
}
// The size field counts the body without its pad byte, as RIFF requires: a 5-byte body takes 8 + 5
// + 1 = 14 bytes and states 5. With pad false the next chunk starts at an odd offset.
void Chunk(std::vector<Byte>& out, const char* id, const std::vector<Byte>& body, Bool pad) {
  Put(out, id, 4);
  Put32(out, UInt(body.size()));
  Put(out, body.data(), body.size());
  if (pad && (body.size() & 1)) out.push_back(0);
}

// The page points into the Ogg stream's own buffers, which later calls reuse, so both parts are
// copied at once.
void PutPage(std::vector<Byte>& out, const ogg_page& page) {
  Put(out, page.header, size_t(page.header_len));
  Put(out, page.body, size_t(page.body_len));
}

} // namespace

std::vector<Byte> WavFile(Int frequency, Int bits, Int channels, const void* pcm, Int bytes, const WavLayout& l) {
  std::vector<Byte> fmt;
  Put16(fmt, 1);
  Put16(fmt, UInt(channels));
  Put32(fmt, UInt(frequency));
  // Bytes per second; multiplied before dividing, so 44100 Hz, 2 channels and 16 bits give 176400.
  Put32(fmt, UInt(frequency * channels * bits / 8));
  Put16(fmt, UInt(channels * bits / 8));
  Put16(fmt, UInt(bits));
  // Cuts or extends the 16 bytes built above: 14 drops the bits per sample, 18 appends two zeros.
  fmt.resize(size_t(l.fmt_size), 0);
  std::vector<Byte> data(static_cast<const Byte*>(pcm), static_cast<const Byte*>(pcm) + bytes);
  std::vector<Byte> list;
  // An INFO list with one entry: 4 + 4 + 4 + 6 = 18 bytes, even, so it never needs a pad byte.
  Put(list, "INFOISFT", 8);
  Put32(list, 6);
  Put(list, "ZR 1.0", 6);

  std::vector<Byte> body;
  Put(body, "WAVE", 4);
  if (l.list_first) Chunk(body, "LIST", list, l.pad);
  if (l.data_first) Chunk(body, "data", data, l.pad);
  Chunk(body, "fmt ", fmt, l.pad);
  // Follows "fmt " in either layout, so it separates "fmt " from "data" only when data_first is
  // false.
  if (l.odd_chunk) Chunk(body, "junk", std::vector<Byte>(size_t(l.odd_chunk), 0x5A), l.pad);
  if (!l.data_first) Chunk(body, "data", data, l.pad);
  if (l.trailer) Chunk(body, "note", std::vector<Byte>(size_t(l.trailer), 0x77), l.pad);

  std::vector<Byte> out;
  Put(out, "RIFF", 4);
  // The RIFF size includes "WAVE" and pad bytes but not the 8 bytes of "RIFF" and the size itself.
  Put32(out, UInt(body.size()));
  Put(out, body.data(), body.size());
  return out;
}

// The same arguments give the same samples, since the noise comes from the seed alone. The sines
// reach at most 0.70 * 20000 = 14000 and the noise adds -3 to 4, well inside 16 bits. Channels
// differ in pitch: with seed 1 the first has 337 Hz and the second 447 Hz.
std::vector<Short> TestTone(Int frames, Int channels, Int rate, UInt seed) {
  std::vector<Short> pcm(size_t(frames) * size_t(channels));
  UInt noise = seed * 2654435761u + 1;
  for (Int i = 0; i < frames; ++i)
    for (Int c = 0; c < channels; ++c) {
      Dbl t = Dbl(i) / rate;
      Dbl v = 0.45 * std::sin(2 * M_PI * (330 + 110 * c + 7 * seed) * t) + 0.25 * std::sin(2 * M_PI * 1234 * t + c);
      noise = noise * 1664525u + 1013904223u;
      Int s = Int(std::lround(v * 20000)) + Int(noise >> 29) - 3;
      // No sample is ever zero, so silence around the tone can be told from the tone itself.
      if (s == 0) s = 1;
      pcm[size_t(i) * channels + c] = Short(s);
    }
  return pcm;
}

std::vector<Byte> EncodeVorbis(const std::vector<Short>& pcm, Int channels, Int rate) {
  std::vector<Byte> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f)) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  ogg_packet head, comm, code;
  // The three headers must come before any audio, and the flush after them makes the audio start
  // on a new page, as Vorbis in Ogg requires.
  vorbis_analysis_headerout(&vd, &vc, &head, &comm, &code);
  ogg_stream_packetin(&os, &head);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  ogg_page page;
  while (ogg_stream_flush(&os, &page)) PutPage(out, page);

  Int frames = Int(pcm.size()) / channels;
  const Int chunk = 1024;
  // Runs one pass beyond the samples: 2500 frames go in as 1024, 1024 and 452, then n is negative
  // and a write of 0 tells the encoder the stream has ended. That last pass still drains the
  // remaining blocks before it breaks.
  for (Int at = 0;; at += chunk) {
    Int n = Min(chunk, frames - at);
    if (n > 0) {
      // The encoder lends planar float buffers for each chunk; dividing by 32768 brings the
      // samples into -1 to 1.
      float** buf = vorbis_analysis_buffer(&vd, n);
      for (Int i = 0; i < n; ++i)
        for (Int c = 0; c < channels; ++c) buf[c][i] = pcm[size_t(at + i) * channels + c] / 32768.0f;
      vorbis_analysis_wrote(&vd, n);
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet p;
      // A block may give no packet yet or several. Only full pages are taken here; the flush after
      // the loop writes the partly filled last one.
      while (vorbis_bitrate_flushpacket(&vd, &p)) {
        ogg_stream_packetin(&os, &p);
        while (ogg_stream_pageout(&os, &page)) PutPage(out, page);
      }
    }
    if (n <= 0) break;
  }
  while (ogg_stream_flush(&os, &page)) PutPage(out, page);
  // The block refers to the dsp state and that to the info, so they are cleared in this order.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

std::vector<Byte> EncodeOpus(const std::vector<Short>& pcm, Int channels) {
  std::vector<Byte> out;
  int err = 0;
  OpusEncoder* enc = opus_encoder_create(48000, channels, OPUS_APPLICATION_AUDIO, &err);
  if (!enc) return out;
  // Samples of encoder delay at 48 kHz; stored in the header as the pre-skip, which players drop
  // from the start.
  opus_int32 skip = 0;
  opus_encoder_ctl(enc, OPUS_GET_LOOKAHEAD(&skip));

  ogg_stream_state os;
  ogg_stream_init(&os, 2);
  std::vector<Byte> head;
  Put(head, "OpusHead", 8);
  head.push_back(1);
  head.push_back(Byte(channels));
  Put16(head, UInt(skip));
  Put32(head, 48000);
  // Zero output gain, then channel mapping family 0, which allows only mono or stereo.
  Put16(head, 0);
  head.push_back(0);
  std::vector<Byte> tags;
  Put(tags, "OpusTags", 8);
  Put32(tags, 2);
  Put(tags, "ZR", 2);
  Put32(tags, 0);
  ogg_packet p{};
  p.packet = head.data();
  p.bytes = long(head.size());
  p.b_o_s = 1;
  // The head packet and the tags are each flushed onto pages of their own, as Ogg Opus requires.
  ogg_stream_packetin(&os, &p);
  ogg_page page;
  while (ogg_stream_flush(&os, &page)) PutPage(out, page);
  p = ogg_packet{};
  p.packet = tags.data();
  p.bytes = long(tags.size());
  p.packetno = 1;
  ogg_stream_packetin(&os, &p);
  while (ogg_stream_flush(&os, &page)) PutPage(out, page);

  // 20 ms at 48 kHz; opus_encode takes only whole frames of a permitted length, so the last one is
  // filled with zeros.
  const Int frame = 960;
  Int frames = Int(pcm.size()) / channels;
  // The encoder's look-ahead is decoded and skipped: feed that much more.
  Int total = frames + skip;
  std::vector<Short> buf(size_t(frame) * channels);
  std::vector<Byte> packet(4000);
  Long granule = 0;
  for (Int at = 0, no = 2; at < total; at += frame, ++no) {
    for (Int i = 0; i < frame; ++i)
      for (Int c = 0; c < channels; ++c)
        buf[size_t(i) * channels + c] = (at + i < frames) ? pcm[size_t(at + i) * channels + c] : 0;
    opus_int32 n = opus_encode(enc, buf.data(), frame, packet.data(), opus_int32(packet.size()));
    if (n < 0) break;
    // The end position is capped so that players cut the padding. With 48000 frames and a skip of
    // 312, total is 48312 and 51 packets hold 48960; the last says 48312, which less the pre-skip
    // leaves 48000.
    granule = Min<Long>(Long(at) + frame, Long(total));
    p = ogg_packet{};
    p.packet = packet.data();
    p.bytes = n;
    p.granulepos = granule;
    p.packetno = no;
    p.e_o_s = (at + frame >= total);
    ogg_stream_packetin(&os, &p);
    while (ogg_stream_pageout(&os, &page)) PutPage(out, page);
  }
  while (ogg_stream_flush(&os, &page)) PutPage(out, page);
  ogg_stream_clear(&os);
  opus_encoder_destroy(enc);
  return out;
}

std::vector<Byte> EncodeMp3(const std::vector<Short>& pcm, Int channels, Int rate) {
  std::vector<Byte> out;
  lame_global_flags* lame = lame_init();
  if (!lame) return out;
  lame_set_num_channels(lame, channels);
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame, 128);
  lame_set_quality(lame, 5);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return out;
  }
  Int frames = Int(pcm.size()) / channels;
  // LAME's worst case is 1.25 times the samples plus 7200 bytes; the rest is spare room.
  std::vector<unsigned char> buf(size_t(frames) * 5 / 4 + 7200 + 8192);
  std::vector<Short> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
  for (Int i = 0; i < frames; ++i) {
    left[size_t(i)] = pcm[size_t(i) * channels];
    // For mono this is the left sample again, for stereo the second channel.
    right[size_t(i)] = pcm[size_t(i) * channels + channels - 1];
  }
  int n = lame_encode_buffer(lame, left.data(), right.data(), frames, buf.data(), int(buf.size()));
  if (n >= 0) Put(out, buf.data(), size_t(n));
  n = lame_encode_flush(lame, buf.data(), int(buf.size()));
  if (n >= 0) Put(out, buf.data(), size_t(n));
  // The info frame at the start learns the encoder delay and padding only now.
  std::vector<unsigned char> tag(8192);
  // Valid only after the flush and before lame_close. LAME reserved this frame at the start of its
  // output, so the copy replaces bytes and the length stays the same.
  size_t tag_size = lame_get_lametag_frame(lame, tag.data(), tag.size());
  if (tag_size && tag_size <= out.size()) std::memcpy(out.data(), tag.data(), tag_size);
  lame_close(lame);
  return out;
}

namespace {

// The encoder rewrites its header at the end: a position and the extent.
struct FlacOut {
  std::vector<Byte> bytes;
  size_t pos = 0;
};

FlacOut& Out(void* user) { return *static_cast<FlacOut*>(user); }

// Writes at pos and grows the file only when passing its end: 34 bytes at position 8 of a
// 1000-byte file replace 8 to 41 and leave the size at 1000.
FLAC__StreamEncoderWriteStatus FlacWrite(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t,
                                         uint32_t, void* user) {
  FlacOut& f = Out(user);
  if (f.pos + bytes > f.bytes.size()) f.bytes.resize(f.pos + bytes);
  std::memcpy(f.bytes.data() + f.pos, buffer, bytes);
  f.pos += bytes;
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}
// Together with FlacTell this lets libFLAC go back and complete the stream header with totals
// known only at the end.
FLAC__StreamEncoderSeekStatus FlacSeek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* user) {
  Out(user).pos = size_t(offset);
  return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}
FLAC__StreamEncoderTellStatus FlacTell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* user) {
  *offset = Out(user).pos;
  return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

} // namespace

std::vector<Byte> EncodeFlac(const std::vector<Int>& samples, Int channels, Int bits, Int rate) {
  FlacOut file;
  FLAC__StreamEncoder* enc = FLAC__stream_encoder_new();
  if (!enc) return {};
  FLAC__stream_encoder_set_channels(enc, uint32_t(channels));
  FLAC__stream_encoder_set_bits_per_sample(enc, uint32_t(bits));
  FLAC__stream_encoder_set_sample_rate(enc, uint32_t(rate));
  FLAC__stream_encoder_set_compression_level(enc, 5);
  FLAC__stream_encoder_set_blocksize(enc, 1152);  // several blocks even for short fixtures
  Int frames = Int(samples.size()) / channels;
  FLAC__stream_encoder_set_total_samples_estimate(enc, FLAC__uint64(frames));
  // Finish encodes the last, shorter block and rewrites the header through the callbacks, so file
  // is complete only after it and must live until then. Any failing step drops the partial output.
  Bool ok = FLAC__stream_encoder_init_stream(enc, FlacWrite, FlacSeek, FlacTell, nullptr, &file) ==
                FLAC__STREAM_ENCODER_INIT_STATUS_OK &&
            FLAC__stream_encoder_process_interleaved(enc, samples.data(), uint32_t(frames)) &&
            FLAC__stream_encoder_finish(enc);
  FLAC__stream_encoder_delete(enc);
  if (!ok) return {};
  return file.bytes;
}

} // namespace ZR
