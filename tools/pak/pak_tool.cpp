// zr_pak: packs a folder into a pak archive.
//
//   zr_pak [-v version] [-c compression] [-l level] <folder> <archive>
//
// version 0..3 (default 3); compression is a container type (0 stored,
// 1 zlib, 2 LZMA, 3 snappy, 4 run-length, 5 LZ4-HC, 6 LZ4), applied to every
// file of more than 2 bytes (versions 2 and 3 only).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/compress.h"
#include "core/str.h"
#include "tools/pak/pak_writer.h"

using namespace ZR;

static int Usage() {
  std::fprintf(stderr, "usage: zr_pak [-v version] [-c compression] [-l level] <folder> <archive>\n");
  return 2;
}

int main(int argc, char** argv) {
  Int version = 3, compress = 0, level = 9;
  int i = 1;
  // Options are read in pairs and the loop needs a word after each one, so a lone option at the
  // end is left for the count check below. With "-v 2 in out" argc is 5, i stops at 3 and the two
  // names remain.
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    Int v = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "-v")) version = v;
    else if (!std::strcmp(argv[i], "-c")) compress = v;
    else if (!std::strcmp(argv[i], "-l")) level = v;
    else return Usage();
  }
  if (argc - i != 2 || version < 0 || version > 3 || compress < 0 || compress >= COMPRESS_NUM) return Usage();
  // save() would refuse such entries too, but only after the whole folder has been read.
  if (compress && version < 2) {
    std::fprintf(stderr, "zr_pak: version %d archives can not hold compressed entries\n", version);
    return 2;
  }
  if (CChar8* why = CompressUnavailable(Byte(compress))) {
    std::fprintf(stderr, "zr_pak: %s\n", why);
    return 2;
  }
  namespace fs = std::filesystem;
  fs::path root = argv[i];
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    std::fprintf(stderr, "zr_pak: %s is not a folder\n", argv[i]);
    return 1;
  }
  PakWriter pak;
  Int files = 0;
  // The error_code forms end the walk instead of throwing: a failed step sets ec, the loop stops,
  // and the check after it reports the failure.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Entry names are relative to the folder and use '/' on every platform: packing "in" stores
    // "in/a/b.txt" as "a/b.txt".
    Str rel = FromUtf8(fs::relative(it->path(), root).generic_string().c_str());
    if (it->is_directory()) {
      // Added by itself so that a folder without files still gets an entry.
      pak.addFolder(rel());
      continue;
    }
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has the fail bit set without the end bit. An empty file
    // passes.
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "zr_pak: can not read %s\n", it->path().c_str());
      return 1;
    }
    if (!pak.addFile(rel(), data.data(), Int(data.size()), Byte(data.size() > 2 ? compress : 0), level)) {
      std::fprintf(stderr, "zr_pak: can not add %s\n", it->path().c_str());
      return 1;
    }
    files++;
  }
  if (ec) {
    std::fprintf(stderr, "zr_pak: can not list %s: %s\n", argv[i], ec.message().c_str());
    return 1;
  }
  if (!pak.save(FromUtf8(argv[i + 1])(), version)) {
    std::fprintf(stderr, "zr_pak: can not write %s\n", argv[i + 1]);
    return 1;
  }
  std::printf("%d files packed into %s\n", files, argv[i + 1]);
  return 0;
}
