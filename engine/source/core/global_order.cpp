#include "core/global_order.h"

namespace ZR {

const GlobalRowInfo GlobalRows[Int(GlobalRow::Num)] = {
#define ZR_GLOBAL_ROW_INFO(name, state) {#name, GlobalState::state},
    ZR_GLOBAL_ROWS(ZR_GLOBAL_ROW_INFO)
#undef ZR_GLOBAL_ROW_INFO
};

constinit GlobalMarkLog GlobalMarks{};

// Marks are written only before the entry point and at exit, on one thread.
GlobalMark::GlobalMark(GlobalRow row) : _row(row) {
  if (GlobalMarks.builtCount < GlobalMarkLog::Max) GlobalMarks.built[GlobalMarks.builtCount++] = row;
}

GlobalMark::~GlobalMark() {
  if (GlobalMarks.goneCount < GlobalMarkLog::Max) GlobalMarks.gone[GlobalMarks.goneCount++] = _row;
}

} // namespace ZR
