#pragma once
// The engine's log: one line at a time to standard error (the debugger
// output), optionally to standard output, and appended to a log file.
// Any thread may write; lines from several threads never mix.

#include "core/str.h"

namespace ZR {

// All false at start.
extern Bool LogInit;      // start-up and shut-down steps log their names (the callers test it)
extern Bool LogThreadID;  // lines begin with "ThreadID: Main      (0x........), " or "Secondary (0x"
extern Bool LogDate;      // lines carry the local date
extern Bool LogTime;      // lines carry the local time
extern Bool LogCurTime;   // lines carry the application time
extern Bool LogConsole;   // lines also go to standard output

// The log file, "log.txt" at start (relative to the current folder). An empty
// name turns the file output off. A new file is UTF-16 with its mark; an
// existing one keeps the encoding its mark shows.
extern Char LogFileName[1024];

void LogWrite(const Str& text);  // the text as it is; nothing for an empty text
void LogLine(const Str& text);   // the text and a line feed
void LogDelete();                // deletes the log file, so that a run starts a new log

// A line said once a run: the first call with a text writes it as LogLine
// does and returns true; later calls with the same text write nothing. What
// content lacks (a point, an animation, an asset) is told this way from
// code that runs every frame. After 4096 different texts one last line says
// that no more are told.
Bool LogOnce(const Str& text);
void LogOnceForget();  // every text may be told again (for tests)

// The fatal path's form: the line goes to the log file only (the fatal path
// shows the text itself), and a log held by a thread that cannot let go is
// not waited for without end.
void LogFatal(CChar* text);

} // namespace ZR
