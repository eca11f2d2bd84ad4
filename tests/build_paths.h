#pragma once
// Where a test finds what the build made and what the repository holds: the
// build folder (the data the build writes beside the programs: Shader/4/,
// Gui/, Bin/*.pak; screenshots), the shader sources and the built programs.
//
// The paths come from one source the build generates into its own folder
// (cmake/test_paths.cpp.in), linked into every test and benchmark
// executable, and never from the files' command lines: a checkout's path on
// the command line makes every file of the executable hash differently in
// each checkout, so a fresh clone missed the compiler cache for all of them.
// For the same reason no header of the tests spells a path.

#include <string>
#include <string_view>

namespace ZR {

std::string BuildPath(std::string_view rest = {});         // the build folder, then rest ("/Shader/4/Main")
std::string SourcePath(std::string_view rest = {});        // the checkout, then rest ("/engine/source")
std::string ShaderSourcePath(std::string_view rest = {});  // engine/shaders of the checkout, then rest
std::string MesaShaderCachePath();  // Mesa's shader cache of the tests (cmake/zr.cmake)
// The built programs (each test executable that runs one has the build make it first).
std::string GuidataProgram();      // zr_guidata
std::string ContentProgram();      // zr_content
std::string WorldServerProgram();  // zr_world_server
std::string ClientProgram();       // sorvk

} // namespace ZR
