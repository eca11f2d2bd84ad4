#pragma once
// Video: a video file from the pak set or the disk, decoded frame by frame
// into three one-channel images (the Y, U and V planes) and drawn with the
// main shader's "YUV" technique, which turns them into colour on the GPU.
// On request each frame is also rendered into an RGBA render target, so that
// it can be used as an ordinary image.
//
// Two decoders sit behind `VideoCodec`: VP9 in a WebM container (libvpx, fed
// by our `WebmReader`) and Theora in an Ogg container (libtheora and
// libogg). Audio tracks are ignored. Every failure is silent and shows in the
// results: create false for a file that is neither, update false once the
// video has ended or failed.
//
// A video is created, updated and drawn by one thread (the main thread); the
// VP9 decoder runs up to two threads of its own inside a decode. The images
// and the drawing are services of higher subsystems (app/video_seam.h).

#include "core/file.h"
#include "core/str.h"

namespace ZR {

class Image;
class Video;
struct Rect;
struct UID;

// A decoder. The base answers as a decoder that can do nothing.
class VideoCodec {
 public:
  // Starts decoding video.file from its start and sets the video's codec
  // kind, size, bit rate and frame rate; false when the file is not of this
  // codec.
  virtual Bool create(Video& video) { return false; }
  // The next frame: 1 decoded, with its time in seconds (when it ends); 2
  // at the end of the stream; 0 on an error.
  virtual Int nextFrame(Video& video, Flt& time) { return 0; }
  // Hands the last decoded frame's planes to Video::setPlanes.
  virtual void frameToImage(Video& video) {}
  virtual ~VideoCodec() {}
};

// The decoders (app/video_vp.cpp, app/video_theora.cpp).
VideoCodec* NewVideoCodecVP();
VideoCodec* NewVideoCodecTheora();

enum class VideoCodecKind : Byte { None, Theora, VP };

class Video {
 public:
  VideoCodecKind kind = VideoCodecKind::None;
  Bool loop = false;   // start again at the end
  Bool rgba = false;   // also render every frame into the RGBA image
  Int width = 0, height = 0;  // picture size in pixels
  Int bit_rate = 0;    // Theora: the stream's target bit rate; VP: 0
  Flt time = 0;        // the end of the last decoded frame, in seconds, loops included
  Flt time_offset = 0;  // added to the codec's frame times; grows by the video's length at every loop
  Flt frame_rate = 0;  // frames per second
  File file;           // the open video file

  Video() {}
  ~Video() { del(); }
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // Opens name (pak set first, then the disk) as VP9 in WebM, else as
  // Theora in Ogg. An empty name deletes the video and returns true; a zero
  // id counts as an empty name, any other id as its file name.
  Bool create(const Str& name, Bool loop = false, Bool rgba = false);
  Bool create(const UID& id, Bool loop = false, Bool rgba = false);
  // Deletes the decoder and the images and closes the file; every field zero.
  Video& del();

  // Moves playback to time (seconds on the caller's clock): frames are
  // decoded until one ends after time, and only that one goes to the
  // images; late frames are skipped. False once there is no decoder (the
  // video ended without loop, failed, or was never created).
  Bool update(Flt time);

  // The current frame over rect, or over the whole screen as fit_mode says.
  // Nothing happens until the first frame is in the images.
  void draw(const Rect& rect) const;
  void drawFullScreen(Int fit_mode) const;

  // Called by the decoders: copies the planes into the images, (re)created
  // when their size changes (chroma planes of chroma_width x chroma_height),
  // then converts into the RGBA image when rgba is set. Pitches are bytes
  // from one row to the next and may be negative. False when an image could
  // not be made or locked.
  Bool setPlanes(Int width, Int height, Int chroma_width, Int chroma_height, CPtr y, CPtr u, CPtr v, Int y_pitch,
                 Int u_pitch, Int v_pitch);

  Bool is() const { return _codec != nullptr; }
  VideoCodec* codec() const { return _codec; }
  // The images (null until the first frame arrives).
  Image* imageY() const { return _y; }
  Image* imageU() const { return _u; }
  Image* imageV() const { return _v; }
  Image* imageRGBA() const { return _rgba; }

 private:
  VideoCodec* _codec = nullptr;
  Image* _y = nullptr;
  Image* _u = nullptr;
  Image* _v = nullptr;
  Image* _rgba = nullptr;

  Int nextFrame();
  void end();
  void drawPlanes(const Rect* rect, Int fit_mode) const;
};

} // namespace ZR
