// The port directory's names on any text: the parsers accept exactly the canonical forms
// and round-trip with the writers, and a link folder holding an entry of any name lists
// only canonical "com<n>" links, each of which resolves.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "FuzzSupport.h"
#include "SerialPortDirectory.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A private link folder for this process, removed at exit.
struct TLinkFolder {
  std::filesystem::path Dir =
      std::filesystem::temp_directory_path() / ("crosslib-fuzz-ports-" + std::to_string(getpid()));
  TLinkFolder() {
    std::filesystem::create_directories(Dir);
    ::chmod(Dir.c_str(), 0700);
  }
  ~TLinkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  TFuzzInput in(aData, aSize);
  const int32_t number = in.I32();
  const std::string name = in.Rest();

  if (const auto n = ParseComDevicePath(name)) {
    FUZZ_CHECK(*n >= 1);
    FUZZ_CHECK(Upper(name) == "\\\\.\\COM" + std::to_string(*n));
  }
  if (const auto n = ParseComPortName(name)) {
    FUZZ_CHECK(*n >= 1);
    FUZZ_CHECK(Upper(name) == "COM" + std::to_string(*n));
  }
  if (const auto n = TSystemSerialPortDirectory::ComNumberForDevice(name)) {
    FUZZ_CHECK(*n >= 1 && *n < 400);
    FUZZ_CHECK(TSystemSerialPortDirectory::DeviceForComNumber(*n) == name);
  }
  if (const auto device = TSystemSerialPortDirectory::DeviceForComNumber(number))
    FUZZ_CHECK(TSystemSerialPortDirectory::ComNumberForDevice(*device) == number);
  if (number >= 1) {
    FUZZ_CHECK(TSystemSerialPortDirectory::LinkName(number) == "com" + std::to_string(number));
    FUZZ_CHECK(ParseComPortName("COM" + std::to_string(number)) == number);
  }

  // An entry of this name in the link folder: a link to a device, or to nowhere.
  if (name.empty() || name.size() > 200 || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos || name == "." || name == "..")
    return 0;
  static TLinkFolder folder;
  const std::filesystem::path entry = folder.Dir / name;
  std::error_code ec;
  std::filesystem::create_symlink((number & 1) ? "/dev/null" : "/nonexistent/device", entry, ec);
  if (ec) return 0;
  TSystemSerialPortDirectory::TRoots roots;
  roots.DevDir.clear();
  roots.SysTtyDir.clear();
  roots.LinkFolder = folder.Dir.string();
  const TSystemSerialPortDirectory directory(roots);
  std::set<int32_t> numbers;
  for (const TSerialPortEntry& e : directory.Entries()) {
    const auto n = ParseComPortName(e.PortName);
    FUZZ_CHECK(n.has_value());
    FUZZ_CHECK(numbers.insert(*n).second);  // one entry per number
    FUZZ_CHECK(name == TSystemSerialPortDirectory::LinkName(*n));  // only the canonical name
    FUZZ_CHECK(directory.Resolve("\\\\.\\COM" + std::to_string(*n)).has_value());
  }
  std::filesystem::remove(entry, ec);
  return 0;
}
