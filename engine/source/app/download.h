#pragma once
// Download: the record of one background transfer of a remote resource into
// memory, run by a worker thread of its own. The game's server client holds
// one and, once it sees state 4, reads size bytes at data; on 4 or 5 it
// calls del. Nothing in this system starts a transfer: a Download is built,
// perhaps stopped, and deleted, and stays idle otherwise. A transfer, where
// one is added, fills the record on its worker and ends in state 4 with the
// bytes at data, or in state 5.

#include "app/socket.h"
#include "core/date_time.h"
#include "core/mem_b.h"
#include "core/mem_s.h"
#include "core/str.h"
#include "core/thread.h"

namespace ZR {

class Download {
 public:
  enum : Byte {
    Idle = 0,      // 1..3: under way
    Finished = 4,  // data holds the whole resource
    Failed = 5,
  };

  Byte state = Idle;
  Byte* data = nullptr;  // the downloaded bytes once finished, owned here
  Int size = 0;          // bytes at data

  Download();
  ~Download();  // del without a time limit, then the socket is closed
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  // Stops the worker and waits up to wait_ms for it (negative: no limit),
  // then releases the data and the buffers and empties the record (the
  // socket stays). A worker that does not end in time keeps the record
  // untouched, for it may still be writing into it.
  void del(Int wait_ms = -1);
  void stop();  // asks the worker to end; does not wait

 private:
  Thread _worker;
  Socket _socket;
  Memb<Byte> _received{65536};  // collects the incoming bytes during a transfer
  Str _url, _file;              // the transfer's texts
  Str8 _request;
  DateTime _modify_time;
  Long _total = 0, _done = 0;   // bytes announced and bytes received
  Mems<Byte> _header, _body;    // the transfer's own byte arrays

  void clear();  // every field but the socket and the worker back to idle
};

} // namespace ZR
