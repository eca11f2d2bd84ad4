#include "app/webm_reader.h"

#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include "core/file.h"

namespace ZR {

using webm::Status;

// A status of our own that suspends the parser (not a parsing error, so
// Feed can go on from the same place): at the first cluster once the header
// is read, and after each frame of the video track.
static constexpr std::int32_t Pause = 1;

// libwebm's data source over the video's File. A read takes exactly what it
// asks for or nothing: a file too short for it fails the read.
class MkvReader : public webm::Reader {
 public:
  File* file = nullptr;

  Status Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* done) override {
    *done = 0;
    if (!count) return Status(Status::kOkCompleted);
    if (ULong(file->left()) < count || count > 0x7FFFFFFF) return Status(Status::kEndOfFile);
    if (!file->getNoFill(buffer, Int(count))) return Status(Status::kEndOfFile);
    *done = count;
    return Status(Status::kOkCompleted);
  }
  Status Skip(std::uint64_t count, std::uint64_t* done) override {
    *done = 0;
    if (!count) return Status(Status::kOkCompleted);
    if (ULong(file->left()) < count || !file->pos(file->pos() + Long(count))) return Status(Status::kEndOfFile);
    *done = count;
    return Status(Status::kOkCompleted);
  }
  std::uint64_t Position() const override { return std::uint64_t(file->pos()); }
};

struct WebmParse : webm::Callback {
  WebmReader& owner;
  File& file;
  Bool first = true;         // no element seen yet: the first must be the EBML header
  Bool header_done = false;  // the first cluster was reached
  Bool frame_ready = false;
  Bool resume_frame = false;  // parsing was suspended right after a frame
  Long track = -1;            // number of the video track, -1 until found
  ULong time_scale = 1000000;  // nanoseconds per time unit
  ULong cluster_time = 0;
  Bool ours = false;  // the current block is the video track's
  Dbl block_time = 0;

  WebmParse(WebmReader& owner, File& file) : owner(owner), file(file) {}

  // Elements may not claim more bytes than the file holds after their
  // header: libwebm keeps the body of some in memory. Segments and clusters
  // are only containers, and a file cut short keeps its complete frames.
  Status OnElementBegin(const webm::ElementMetadata& m, webm::Action* action) override {
    *action = webm::Action::kRead;
    if (first) {
      first = false;
      if (m.id != webm::Id::kEbml) return Status(Status::kInvalidElementId);
    }
    if (m.size != webm::kUnknownElementSize && m.id != webm::Id::kSegment && m.id != webm::Id::kCluster) {
      ULong body = m.position + m.header_size;
      if (m.header_size == webm::kUnknownHeaderSize || body > ULong(file.size()) || m.size > ULong(file.size()) - body)
        return Status(Status::kElementOverflow);
    }
    return Status(Status::kOkCompleted);
  }

  Status OnEbml(const webm::ElementMetadata&, const webm::Ebml& ebml) override {
    const std::string& type = ebml.doc_type.value();
    if (type != "webm" && type != "matroska") return Status(Status::kInvalidElementValue);
    return Status(Status::kOkCompleted);
  }

  Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override {
    time_scale = info.timecode_scale.value();
    return Status(Status::kOkCompleted);
  }

  Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& entry) override {
    if (track >= 0 || entry.track_type.value() != webm::TrackType::kVideo) return Status(Status::kOkCompleted);
    track = Long(entry.track_number.value() & 0x7FFFFFFFFFFFFFFF);
    owner._codec = entry.codec_id.value().c_str();
    if (entry.video.is_present()) {
      owner._width = Int(Min<ULong>(entry.video.value().pixel_width.value(), 0x7FFFFFFF));
      owner._height = Int(Min<ULong>(entry.video.value().pixel_height.value(), 0x7FFFFFFF));
    }
    return Status(Status::kOkCompleted);
  }

  Status OnClusterBegin(const webm::ElementMetadata&, const webm::Cluster& cluster, webm::Action* action) override {
    if (!header_done) {
      header_done = true;
      return Status(Pause);  // called again with the same cluster when parsing goes on
    }
    cluster_time = cluster.timecode.value();
    *action = webm::Action::kRead;
    return Status(Status::kOkCompleted);
  }

  Status block(const webm::Block& b, webm::Action* action) {
    ours = track >= 0 && b.track_number == ULong(track);
    *action = ours ? webm::Action::kRead : webm::Action::kSkip;
    block_time = (Dbl(cluster_time) + b.timecode) * Dbl(time_scale) * 1e-9;
    return Status(Status::kOkCompleted);
  }
  Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& b, webm::Action* action) override {
    return block(b, action);
  }
  Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& b, webm::Action* action) override {
    return block(b, action);
  }

  Status OnFrame(const webm::FrameMetadata& m, webm::Reader* reader, std::uint64_t* left) override {
    if (resume_frame) {
      resume_frame = false;
      return Status(Status::kOkCompleted);
    }
    if (!ours) return webm::Callback::OnFrame(m, reader, left);
    if (*left > ULong(file.left()) || *left > 0x7FFFFFFF) return Status(Status::kElementOverflow);
    Int size = Int(*left);
    owner._frame.setNum(size);
    std::uint64_t done = 0;
    if (size) {
      Status s = reader->Read(std::size_t(size), owner._frame.data(), &done);
      if (!s.completed_ok() || done != ULong(size)) return Status(Status::kElementOverflow);
    }
    *left = 0;
    owner._frame_size = size;
    owner._frame_time = block_time;
    frame_ready = true;
    resume_frame = true;
    return Status(Pause);
  }
};

struct WebmReader::State {
  MkvReader reader;
  WebmParse parse;
  webm::WebmParser parser;
  Int result = 1;  // 0 or 2 once the reading has ended

  State(WebmReader& owner, File& f) : parse(owner, f) { reader.file = &f; }
};

/******************************************************************************/

void WebmReader::del() {
  delete _state;
  _state = nullptr;
  _file = nullptr;
  _codec.clear();
  _width = _height = 0;
  _frame.del();
  _frame_size = 0;
  _frame_time = 0;
}

Bool WebmReader::open(File& f) {
  del();
  if (!f.pos(0)) return false;
  _file = &f;
  _state = new State(*this, f);
  Status s = _state->parser.Feed(&_state->parse, &_state->reader);
  Bool header = (s.code == Pause && _state->parse.header_done) || s.code == Status::kOkCompleted;
  if (s.code == Status::kOkCompleted) _state->result = 2;  // a header and no cluster
  if (!header || _state->parse.track < 0) {
    del();
    return false;
  }
  return true;
}

Int WebmReader::readFrame() {
  if (!_state) return 0;
  State& s = *_state;
  if (s.result != 1) return s.result;
  s.parse.frame_ready = false;
  for (;;) {
    Status st = s.parser.Feed(&s.parse, &s.reader);
    if (st.code == Pause) {
      if (s.parse.frame_ready) return 1;
      continue;  // the pause at the first cluster
    }
    s.result = (st.code == Status::kOkCompleted || st.code == Status::kEndOfFile) ? 2 : 0;
    return s.result;
  }
}

Bool WebmReader::guessFrameRate(Flt& fps) {
  fps = 0;
  if (!_state) return false;
  // The second counts from the first frame: a file cut from a longer one
  // keeps the time stamps it had there.
  Int frames = 0;
  Dbl first = 0, span = 0;
  while (frames < 50 && span < 1 && readFrame() == 1) {
    if (!frames++) first = _frame_time;
    span = _frame_time - first;
  }
  if (frames > 1 && span > 0) fps = Flt((frames - 1) / span);
  File& f = *_file;
  return open(f);
}

} // namespace ZR
