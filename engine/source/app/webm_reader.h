#pragma once
// WebmReader: the frames of the first video track of a WebM file, one at a
// time, read from a `File` by libwebm's parser (`webm::WebmParser`).
//
// Opening parses the file from its start up to the first Cluster: the EBML
// header (document type "webm", or "matroska", which reads the same way), the
// segment's Info (the time scale) and its Tracks, of which the first video
// track is kept with its codec id and picture size. Frames of other tracks
// are skipped; each frame of a laced block comes on its own with the block's
// time. A frame's size comes from the file and is checked against the bytes
// the file has left before anything is allocated for it, so a damaged size
// ends the reading instead of asking for memory the file cannot fill.

#include "core/mem_c.h"
#include "core/str.h"

namespace ZR {

class File;

class WebmReader {
 public:
  WebmReader() {}
  ~WebmReader() { del(); }
  WebmReader(const WebmReader&) = delete;
  WebmReader& operator=(const WebmReader&) = delete;

  // Reads f from position 0 up to its first cluster. False when f is not an
  // EBML document of the WebM type or has no video track; the reader is then
  // empty. f must outlive the reading.
  Bool open(File& f);
  void del();

  Bool is() const { return _state != nullptr; }
  const Str8& codecId() const { return _codec; }  // "V_VP9", "V_VP8", ...
  Int width() const { return _width; }             // of the track, in pixels
  Int height() const { return _height; }

  // The next frame of the video track: 1 with its bytes and time, 2 when the
  // file ends (where a complete element ends, or cut short), 0 when the file
  // is damaged there. After 0 or 2 every call gives the same.
  Int readFrame();
  const Byte* frameData() const { return _frame.data(); }
  Int frameSize() const { return _frame_size; }
  Dbl frameTime() const { return _frame_time; }  // seconds: the block's time stamp

  // Frames per second from the time stamps of the first frames (up to 50,
  // while they lie within a second of the first), after which reading starts
  // again from the first frame. 0 for fewer than two frames or stamps that do
  // not move on. False when the file can not be read again from its start.
  Bool guessFrameRate(Flt& fps);

 private:
  struct State;
  friend struct WebmParse;
  State* _state = nullptr;  // libwebm's parser and its callback
  File* _file = nullptr;
  Str8 _codec;
  Int _width = 0, _height = 0;
  Memc<Byte> _frame;
  Int _frame_size = 0;
  Dbl _frame_time = 0;
};

} // namespace ZR
