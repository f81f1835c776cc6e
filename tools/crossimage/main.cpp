// crossimage: runs processes of the raster kernel's default list on a picture file.
//
//   crossimage --list
//   crossimage IN OUT --process NAME [--process NAME ...] [--in-place]
//   crossimage IN --in-place --process NAME [...]
//
// IN may be any picture the platform reads (PNG, JPEG, BMP, ...); OUT is written in the
// format of its extension, through a temporary file in OUT's folder that is renamed over
// OUT only when complete. OUT may name IN only with --in-place. Processes run in the order
// given. A progress bar goes to standard error when that is a terminal.
// Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "CrossLibrary.h"
#include "FmxBitmap.h"
#include "FmxImageFile.h"
#include "RastImageProcessTypes.h"
#include "RastManager.h"
#include "RastProcessor.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitFile = 1, kExitUsage = 2;

void Usage(std::FILE* out) {
  std::fputs(
      "usage: crossimage --list\n"
      "       crossimage IN OUT --process NAME [--process NAME ...] [--in-place]\n"
      "       crossimage IN --in-place --process NAME [...]\n"
      "Runs processes of the default list (see --list) on a picture, in the order given.\n",
      out);
}

std::string Show(const TImageProcessVariant& v) {
  if (std::holds_alternative<std::monostate>(v)) return "empty";
  if (const int32_t* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
  if (const double* d = std::get_if<double>(&v)) return std::to_string(*d);
  if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (const std::string* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
  const TRasFilterBox& box = std::get<TRasFilterBox>(v);
  std::string text = "box[";
  for (size_t r = 0; r < box.size(); ++r) {
    for (size_t c = 0; c < box[r].size(); ++c) text += (c ? " " : "") + std::to_string(box[r][c]);
    text += r + 1 < box.size() ? "; " : "]";
  }
  return text;
}

void List(const TDynImageProcesses& procs) {
  const TRastProcessor& rp = *TRastProcessor::Instance();
  for (size_t i = 0; i < procs.size(); ++i) {
    const TImageProcess& p = procs[i];
    std::printf("%2zu  %-15s", i + 1, p.igName.c_str());
    const int32_t count = rp.VariableCount_TIImageProcess(p);
    for (int32_t k = 0; k < count && k < 6; ++k) std::printf(" V%d=%s", k, Show(p.igVars[static_cast<size_t>(k)]).c_str());
    std::printf("\n");
  }
}

void Progress(size_t done, size_t total, const std::string& name) {
  constexpr int kWidth = 30;
  const int filled = total == 0 ? kWidth : static_cast<int>(done * kWidth / total);
  std::fprintf(stderr, "\r[%.*s%.*s] %zu/%zu %-16s", filled, "##############################", kWidth - filled,
               "..............................", done, total, name.c_str());
  if (done == total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Writes through a temporary file next to the target, renamed over it when complete.
bool WriteAtomically(const TBitmap& aBmp, const std::string& aOut, std::string& aError) {
  std::string ext = fs::path(aOut).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  if (!CanWriteImageFormat(ext)) {
    aError = ext.empty() ? "no picture format in the file name (give it an extension such as .png)"
                         : "pictures cannot be written as ." + ext;
    return false;
  }
  const fs::path dir = fs::path(aOut).has_parent_path() ? fs::path(aOut).parent_path() : fs::path(".");
  std::string temp = (dir / ("." + fs::path(aOut).filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    aError = std::error_code(errno, std::generic_category()).message();
    return false;
  }
  close(fd);
  if (!SaveBitmapToFile(aBmp, temp, ext, aError)) {
    std::remove(temp.c_str());
    return false;
  }
  std::error_code ec;
  fs::rename(temp, aOut, ec);
  if (ec) {
    std::remove(temp.c_str());
    aError = ec.message();
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional, names;
  bool list = false, inPlace = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list") {
      list = true;
    } else if (arg == "--in-place") {
      inPlace = true;
    } else if (arg == "--process") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "crossimage: --process needs a name\n");
        return kExitUsage;
      }
      names.emplace_back(argv[++i]);
    } else if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "crossimage: unknown option %s\n", arg.c_str());
      Usage(stderr);
      return kExitUsage;
    } else {
      positional.push_back(arg);
    }
  }

  TCrossLibraryScope library;
  TDynImageProcesses defaults;
  TRastManager::Instance()->Assign_TDynImageProcess_Default(defaults);
  if (list) {
    if (!positional.empty() || !names.empty()) {
      Usage(stderr);
      return kExitUsage;
    }
    List(defaults);
    return 0;
  }

  if (positional.size() == 1 && inPlace) positional.push_back(positional[0]);
  if (positional.size() != 2 || names.empty()) {
    Usage(stderr);
    return kExitUsage;
  }
  const std::string& in = positional[0];
  const std::string& out = positional[1];
  std::vector<const TImageProcess*> chain;
  for (const std::string& name : names) {
    const TImageProcess* found = nullptr;
    for (const TImageProcess& p : defaults)
      if (p.igName == name) found = &p;
    if (found == nullptr) {
      std::fprintf(stderr, "crossimage: unknown process \"%s\" (crossimage --list shows the names)\n", name.c_str());
      return kExitUsage;
    }
    chain.push_back(found);
  }
  if (!inPlace && SameFile(in, out)) {
    std::fprintf(stderr, "crossimage: %s is the input; give --in-place to overwrite it\n", out.c_str());
    return kExitUsage;
  }

  TBitmap picture;
  std::string error;
  if (!LoadBitmapFromFile(in, picture, error)) {
    std::fprintf(stderr, "crossimage: cannot read %s: %s\n", in.c_str(), error.c_str());
    return kExitFile;
  }
  const bool bar = isatty(STDERR_FILENO) != 0;
  const TRastProcessor& rp = *TRastProcessor::Instance();
  for (size_t i = 0; i < chain.size(); ++i) {
    if (bar) Progress(i, chain.size(), chain[i]->igName);
    // The second picture of a difference is a copy of the picture as it is now.
    TBitmap second(picture);
    rp.ImageProcess0(&picture, *chain[i], &second);
  }
  if (bar) Progress(chain.size(), chain.size(), "done");
  if (!WriteAtomically(picture, out, error)) {
    std::fprintf(stderr, "crossimage: cannot write %s: %s\n", out.c_str(), error.c_str());
    return kExitFile;
  }
  return 0;
}
