#pragma once
// The plaza frame's peer: the GL calls one frame of ours made, kept and
// played again as plain GL. The GPU layer's entry points are swapped for
// keepers while the frame draws; each call that draws or sets what a draw
// uses (state, bindings, framebuffer attachments, clears, uploads, copies,
// draws) is kept with its arguments, the data it points at copied, and a
// mapped buffer's written range kept as an upload at its unmapping. The
// replay calls the driver's entry points straight, in order: no scene, no
// GUI, no state cache, no counting, only the GL work the frame asked for,
// with the same programs, buffers, textures and targets.
//
// A frame that made or deleted GL objects, or uploaded texture pixels,
// can not be kept this way (the replay would use names that no longer
// hold, or pixels it did not copy): `why` names the first such call, and
// the benchmark fails on it.
//
// The replay starts from the GL state the frame ended with; a steady frame
// begins in the state it ends in, so the replay draws what the frame drew.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/gpu/gpu_gl.h"
#include "tests/gl_raw.h"

#ifndef GL_FRAGMENT_SHADER_INVOCATIONS_ARB
#define GL_FRAGMENT_SHADER_INVOCATIONS_ARB 0x82F4
#endif

namespace ZR::PlazaPeer {

class FrameReplay {
 public:
  // The frame drawn by draw(), kept.
  template <typename Draw> void record(Draw draw);
  void play() const {
    for (const std::function<void()>& c : calls_) c();
  }
  const std::string& why() const { return why_; }
  size_t calls() const { return calls_.size(); }

  // The kept frame played once more, each draw, clear and copy on its own
  // between two glFinish, with the fragments it shaded: where a frame's
  // time goes. `each` gets the call's index, its name, the pipeline bound
  // for it, its fragments and its milliseconds.
  template <typename Each> void profile(Each each) const;

  // Called by the keepers.
  enum class Id {
#define ZR_REPLAY_ID(kind, upper, name) name,
    ZR_GL_FUNCTIONS(ZR_REPLAY_ID)
#undef ZR_REPLAY_ID
  };
  template <Id I, Gpu::Call K, typename R, typename... A> void keep(CChar8* name, R(APIENTRYP fn)(A...), A... a);
  void mapped(GLuint buffer, GLintptr offset, GLsizeiptr length, void* at) { maps_[buffer] = {offset, length, at}; }

 private:
  struct Mapping {
    GLintptr offset;
    GLsizeiptr length;
    void* at;
  };
  struct Kept {
    CChar8* name;
    Gpu::Call kind;
    GLuint first;  // the first argument of a bind (the pipeline's name), else 0
  };
  std::vector<std::function<void()>> calls_;
  std::vector<Kept> kept_;  // beside calls_: what each call was
  std::map<GLuint, Mapping> maps_;
  std::string why_;
  PFNGLNAMEDBUFFERSUBDATAPROC sub_data_ = nullptr;

  void refuse(CChar8* name) {
    if (why_.empty()) why_ = std::string("the frame called gl") + name + ", which a replay can not keep";
  }
  friend struct Keepers;
  template <Id, Gpu::Call, typename> friend struct Keeper;
};

inline FrameReplay* Keeping = nullptr;

// Copies of the data a call points at, owned by the kept call.
template <typename T> std::shared_ptr<std::vector<T>> Copy(const T* from, size_t n) {
  return std::make_shared<std::vector<T>>(from, from + n);
}

template <FrameReplay::Id I, Gpu::Call K, typename R, typename... A>
void FrameReplay::keep(CChar8* name, R(APIENTRYP fn)(A...), A... a) {
  using Gpu::Call;
  // Questions, read-backs, program queries and waits change no pixel.
  if constexpr (K == Call::Query || K == Call::Download || K == Call::Shader || K == Call::Sync) {
    return;
  } else if constexpr (I == Id::NamedBufferSubData) {
    const std::tuple<A...> t(a...);
    const auto buffer = std::get<0>(t);
    const auto offset = std::get<1>(t);
    const auto size = std::get<2>(t);
    auto bytes = Copy(static_cast<const Byte*>(std::get<3>(t)), size_t(size));
    calls_.push_back([fn, buffer, offset, size, bytes] { fn(buffer, offset, size, bytes->data()); });
  } else if constexpr (I == Id::ClearNamedFramebufferfv || I == Id::ClearNamedFramebufferiv) {
    const std::tuple<A...> t(a...);
    const auto fb = std::get<0>(t);
    const auto buffer = std::get<1>(t);
    const auto draw_buffer = std::get<2>(t);
    auto v = Copy(std::get<3>(t), buffer == GL_COLOR ? 4 : 1);
    calls_.push_back([fn, fb, buffer, draw_buffer, v] { fn(fb, buffer, draw_buffer, v->data()); });
  } else if constexpr (I == Id::NamedFramebufferDrawBuffers) {
    const std::tuple<A...> t(a...);
    const auto fb = std::get<0>(t);
    const auto n = std::get<1>(t);
    auto v = Copy(std::get<2>(t), size_t(n));
    calls_.push_back([fn, fb, n, v] { fn(fb, n, v->data()); });
  } else if constexpr (I == Id::SamplerParameterfv || I == Id::TextureParameteriv) {
    const std::tuple<A...> t(a...);
    const auto object = std::get<0>(t);
    const auto pname = std::get<1>(t);
    auto v = Copy(std::get<2>(t), 4);
    calls_.push_back([fn, object, pname, v] { fn(object, pname, v->data()); });
  } else if constexpr (I == Id::UnmapNamedBuffer) {
    const GLuint buffer = std::get<0>(std::tuple<A...>(a...));
    auto m = maps_.find(buffer);
    if (m == maps_.end()) return refuse(name);
    Mapping map = m->second;
    maps_.erase(m);
    auto bytes = Copy(static_cast<const Byte*>(map.at), size_t(map.length));
    auto sub = sub_data_;
    calls_.push_back([sub, buffer, map, bytes] { sub(buffer, map.offset, map.length, bytes->data()); });
  } else if constexpr (I == Id::MapNamedBufferRange) {
    return;  // kept by its keeper, once the mapping is known
  } else if constexpr (I == Id::DrawElements || I == Id::DrawElementsInstancedBaseVertexBaseInstance ||
                       ((!std::is_pointer_v<A> && ...) && K != Call::Create && K != Call::Delete)) {
    // Plain values (the index "pointers" are offsets into the bound buffer).
    calls_.push_back([fn, a...] { fn(a...); });
  } else if constexpr ((!std::is_pointer_v<A> && ...) &&
                       (I == Id::NamedFramebufferTexture || I == Id::NamedFramebufferTextureLayer ||
                        I == Id::NamedFramebufferReadBuffer || I == Id::TextureParameteri ||
                        I == Id::SamplerParameteri || I == Id::SamplerParameterf)) {
    calls_.push_back([fn, a...] { fn(a...); });
  } else {
    refuse(name);
  }
}

// One keeper for each entry point: the call kept, then made.
template <FrameReplay::Id I, Gpu::Call K, typename F> struct Keeper;
template <FrameReplay::Id I, Gpu::Call K, typename R, typename... A> struct Keeper<I, K, R(APIENTRYP)(A...)> {
  static inline R(APIENTRYP driver)(A...) = nullptr;
  static inline CChar8* name = nullptr;
  static R APIENTRY call(A... a) {
    if constexpr (I == FrameReplay::Id::MapNamedBufferRange) {
      R at = driver(a...);
      const std::tuple<A...> t(a...);
      if (Keeping) Keeping->mapped(std::get<0>(t), std::get<1>(t), std::get<2>(t), at);
      return at;
    } else {
      if (Keeping) {
        const size_t before = Keeping->calls_.size();
        Keeping->template keep<I, K>(name, driver, a...);
        GLuint first = 0;
        if constexpr (sizeof...(A) > 0 && K == Gpu::Call::Bind) {
          using First = std::tuple_element_t<0, std::tuple<A...>>;
          if constexpr (std::is_integral_v<First>) first = GLuint(std::get<0>(std::tuple<A...>(a...)));
        }
        for (size_t i = before; i < Keeping->calls_.size(); i++) Keeping->kept_.push_back({name, K, first});
      }
      return driver(a...);
    }
  }
};

struct Keepers {
  template <FrameReplay::Id I, Gpu::Call K, typename R, typename... A>
  static void swap(Gpu::GlFunction<K, R(APIENTRYP)(A...)>& f, CChar8* name, Bool on) {
    using Keep = Keeper<I, K, R(APIENTRYP)(A...)>;
    if (on) {
      Keep::driver = f.fn;
      Keep::name = name;
      f.fn = &Keep::call;
    } else {
      f.fn = Keep::driver;
    }
  }
  static void all(Bool on) {
#define ZR_REPLAY_SWAP(kind, upper, name) swap<FrameReplay::Id::name>(Gpu::gl.name, #name, on);
    ZR_GL_FUNCTIONS(ZR_REPLAY_SWAP)
#undef ZR_REPLAY_SWAP
  }
};

template <typename Draw> void FrameReplay::record(Draw draw) {
  calls_.clear();
  kept_.clear();
  maps_.clear();
  why_.clear();
  sub_data_ = Gpu::gl.NamedBufferSubData.fn;
  Keepers::all(true);
  Keeping = this;
  draw();
  Keeping = nullptr;
  Keepers::all(false);
  if (!maps_.empty() && why_.empty()) why_ = "the frame left a buffer mapped";
}

template <typename Each> void FrameReplay::profile(Each each) const {
  auto finish = GlPeer::Gl<PFNGLFINISHPROC>("glFinish");
  auto begin = GlPeer::Gl<PFNGLBEGINQUERYPROC>("glBeginQuery");
  auto end = GlPeer::Gl<PFNGLENDQUERYPROC>("glEndQuery");
  auto result = GlPeer::Gl<PFNGLGETQUERYOBJECTUI64VPROC>("glGetQueryObjectui64v");
  GLuint query = 0;
  GlPeer::Gl<PFNGLGENQUERIESPROC>("glGenQueries")(1, &query);
  GLuint pipeline = 0;
  for (size_t i = 0; i < calls_.size(); i++) {
    const Kept& k = kept_[i];
    if (k.kind == Gpu::Call::Bind && std::string(k.name) == "BindProgramPipeline") pipeline = k.first;
    if (k.kind != Gpu::Call::Draw && k.kind != Gpu::Call::Clear && k.kind != Gpu::Call::Copy) {
      calls_[i]();
      continue;
    }
    finish();
    const auto start = std::chrono::steady_clock::now();
    begin(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, query);
    calls_[i]();
    end(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    finish();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    GLuint64 n = 0;
    result(query, GL_QUERY_RESULT, &n);
    each(i, k.name, pipeline, n, ms);
  }
  GlPeer::Gl<PFNGLDELETEQUERIESPROC>("glDeleteQueries")(1, &query);
}

} // namespace ZR::PlazaPeer
