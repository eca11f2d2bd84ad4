#pragma once
// Object-template parameters of each type, for the content writers and the
// tests that build templates by hand.

#include "world/param.h"

namespace ZR {

inline Param TypedParam(CChar* name, ParamType type) {
  Param p;
  p.type = type;
  p.name = name;
  return p;
}
inline Param BoolParam(CChar* name, Bool v) {
  Param p = TypedParam(name, ParamType::Bool);
  p.value.b = v;
  return p;
}
inline Param IntParam(CChar* name, Int v) {
  Param p = TypedParam(name, ParamType::Int);
  p.value.i = v;
  return p;
}
inline Param RealParam(CChar* name, Flt v) {
  Param p = TypedParam(name, ParamType::Real);
  p.value.f = v;
  return p;
}
inline Param IdParam(CChar* name, const UID& id) {
  Param p = TypedParam(name, ParamType::Id);
  p.value.id = id;
  return p;
}
inline Param TextParam(CChar* name, CChar* text) {
  Param p = TypedParam(name, ParamType::Text);
  p.text = text;
  return p;
}

} // namespace ZR
