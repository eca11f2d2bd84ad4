/*
 * Tears a transfer record down in a fixed order, worker first, then buffers, then socket, so that
 * nothing the worker uses goes while it runs.
 */
#include "app/download.h"

#include "core/memory.h"

namespace ZR {

Download::Download() {}

Download::~Download() {
  del(-1);
  _socket.del();
}

void Download::clear() {
  _received.del();
  _header.del();
  _body.del();
  Free(data);
  size = 0;
  _url.del();
  _file.del();
  _request.del();
  _modify_time.zero();
  _total = _done = 0;
  state = Idle;
}

void Download::del(Int wait_ms) {
  _worker.stop();
  if (!_worker.del(wait_ms)) return;
  clear();
}

void Download::stop() { _worker.stop(); }

} // namespace ZR
