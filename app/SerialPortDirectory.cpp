#include "SerialPortDirectory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <fstream>
#include <set>

namespace {

struct TDeviceFamily {
  std::string_view Prefix;
  int32_t FirstCom;
  int32_t Count;
};

// The per-family numbering; the ranges never overlap, and 400 and up stays free for links.
constexpr std::array<TDeviceFamily, 4> cFamilies = {{
    {"ttyS", 1, 99},
    {"ttyACM", 100, 100},
    {"ttyUSB", 200, 100},
    {"rfcomm", 300, 100},
}};

// Plain decimal: digits only, no sign, no leading zero unless the number is 0; fits int32.
// Plain decimal digits only: no sign (from_chars takes "-0" for 0, and "ttyACM-0" is not
// ttyACM0) and no leading zero, so that each number has one spelling.
std::optional<int32_t> ParseDecimal(std::string_view aText) {
  if (aText.empty() || aText[0] < '0' || aText[0] > '9' || (aText.size() > 1 && aText[0] == '0'))
    return std::nullopt;
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(aText.data(), aText.data() + aText.size(), value);
  if (ec != std::errc() || end != aText.data() + aText.size() || value < 0) return std::nullopt;
  return value;
}

bool StartsWithNoCase(std::string_view aText, std::string_view aPrefix) {
  if (aText.size() < aPrefix.size()) return false;
  for (size_t i = 0; i < aPrefix.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(aText[i]) != lower(aPrefix[i])) return false;
  }
  return true;
}

std::optional<int32_t> ParseComSuffix(std::string_view aText, std::string_view aPrefix) {
  if (!StartsWithNoCase(aText, aPrefix)) return std::nullopt;
  const auto n = ParseDecimal(aText.substr(aPrefix.size()));
  if (!n || *n < 1) return std::nullopt;
  return n;
}

bool IsCharDevice(const std::string& aPath) {
  struct stat st {};
  return ::stat(aPath.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Pseudo-terminal slaves (/dev/pts/<n>) have majors 136..143 and no entry in sysfs.
bool IsPtySlaveMajor(unsigned aMajor) { return aMajor >= 136 && aMajor <= 143; }

// A character device that is a terminal, decided without opening it (an open can reset a
// board): a pseudo-terminal slave, or a device that sysfs files under the tty class.
bool IsTerminalDevice(const std::string& aPath) {
  struct stat st {};
  if (::stat(aPath.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned ma = major(st.st_rdev), mi = minor(st.st_rdev);
  if (IsPtySlaveMajor(ma)) return true;
  char subsystem[PATH_MAX];
  const std::string link = "/sys/dev/char/" + std::to_string(ma) + ":" + std::to_string(mi) + "/subsystem";
  const ssize_t n = ::readlink(link.c_str(), subsystem, sizeof subsystem - 1);
  if (n <= 0) return false;
  const std::string_view target(subsystem, static_cast<size_t>(n));
  return target.size() >= 4 && target.substr(target.size() - 4) == "/tty";
}

// What a link in the link folder stands for: a pseudo-terminal there is a simulated board;
// anything else is named by its device.
std::string DescribeLinkTarget(const std::string& aLinkPath) {
  struct stat st {};
  if (::stat(aLinkPath.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && IsPtySlaveMajor(major(st.st_rdev)))
    return "simulated board";
  char target[PATH_MAX];
  const ssize_t n = ::readlink(aLinkPath.c_str(), target, sizeof target - 1);
  if (n <= 0) return {};
  const std::string_view t(target, static_cast<size_t>(n));
  return std::string(t.substr(t.rfind('/') == std::string_view::npos ? 0 : t.rfind('/') + 1));
}

// A /dev device by its name, with the USB product name when sysfs has one.
std::string DescribeDevice(const std::string& aSysTtyDir, const std::string& aName) {
  std::string text = aName;
  if (aSysTtyDir.empty()) return text;
  for (const char* rel : {"/device/../product", "/device/../../product"}) {
    std::ifstream in(aSysTtyDir + "/" + aName + rel);
    std::string product;
    if (std::getline(in, product) && !product.empty()) return text + " " + product;
  }
  return text;
}

std::string JoinPath(const std::string& aFolder, std::string_view aName) {
  std::string path = aFolder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += aName;
  return path;
}

std::vector<std::string> FolderNames(const std::string& aFolder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(aFolder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
  ::closedir(dir);
  return names;
}

// A ttyS device is listed only when the kernel reports a UART behind it: the driver creates
// ttyS0..ttyS31 whether or not the hardware exists, and those report type 0.
bool HasRealUart(const std::string& aSysTtyDir, std::string_view aDeviceName) {
  if (aSysTtyDir.empty()) return false;
  std::ifstream in(JoinPath(JoinPath(aSysTtyDir, aDeviceName), "type"));
  int type = 0;
  return static_cast<bool>(in >> type) && type != 0;
}

std::string ComName(int32_t aNumber) { return "COM" + std::to_string(aNumber); }

}  // namespace

std::optional<int32_t> ParseComDevicePath(std::string_view aDevicePath) {
  return ParseComSuffix(aDevicePath, "\\\\.\\COM");
}

std::optional<int32_t> ParseComPortName(std::string_view aPortName) {
  return ParseComSuffix(aPortName, "COM");
}

// ---------------------------------------------------------------------------------------
// System directory

TSystemSerialPortDirectory::TSystemSerialPortDirectory() : TSystemSerialPortDirectory(TRoots{}) {}

TSystemSerialPortDirectory::TSystemSerialPortDirectory(TRoots aRoots) : FRoots(std::move(aRoots)) {}

std::string TSystemSerialPortDirectory::DefaultLinkFolder() {
  const std::string uid = std::to_string(::getuid());
  const std::string runtime = "/run/user/" + uid;
  if (IsPrivateFolder(runtime)) return runtime + "/crosscontroller-ports";
  return "/tmp/crosscontroller-ports-" + uid;
}

bool TSystemSerialPortDirectory::IsPrivateFolder(const std::string& aFolder) {
  // The folder itself, whatever the spelling: "dir/" and "dir/." would make lstat follow a
  // symbolic link named dir, so trailing slashes and "." steps are dropped first, and a
  // ".." step (which the kernel resolves through links, unlike a textual reading) is refused.
  std::string folder;
  size_t pos = 0;
  while (pos <= aFolder.size()) {
    const size_t slash = std::min(aFolder.find('/', pos), aFolder.size());
    const std::string_view step(aFolder.data() + pos, slash - pos);
    if (step == "..") return false;
    if (!step.empty() && step != ".") {
      if (!folder.empty() || aFolder.front() == '/') folder += '/';
      folder += step;
    }
    pos = slash + 1;
  }
  if (folder.empty()) folder = aFolder.empty() ? "" : (aFolder.front() == '/' ? "/" : ".");
  struct stat st {};
  if (folder.empty() || ::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<int32_t> TSystemSerialPortDirectory::ComNumberForDevice(std::string_view aDeviceName) {
  for (const TDeviceFamily& f : cFamilies) {
    if (aDeviceName.substr(0, f.Prefix.size()) != f.Prefix) continue;
    const auto k = ParseDecimal(aDeviceName.substr(f.Prefix.size()));
    if (!k || *k >= f.Count) return std::nullopt;
    return f.FirstCom + *k;
  }
  return std::nullopt;
}

std::optional<std::string> TSystemSerialPortDirectory::DeviceForComNumber(int32_t aComNumber) {
  for (const TDeviceFamily& f : cFamilies)
    if (aComNumber >= f.FirstCom && aComNumber < f.FirstCom + f.Count)
      return std::string(f.Prefix) + std::to_string(aComNumber - f.FirstCom);
  return std::nullopt;
}

std::string TSystemSerialPortDirectory::LinkName(int32_t aComNumber) {
  return "com" + std::to_string(aComNumber);
}

std::vector<TSerialPortEntry> TSystemSerialPortDirectory::Entries() const {
  std::vector<TSerialPortEntry> entries;
  std::set<int32_t> linked;
  if (IsPrivateFolder(FRoots.LinkFolder)) {
    for (const std::string& name : FolderNames(FRoots.LinkFolder)) {
      // Only the canonical lower-case form, so that Resolve finds exactly what is listed.
      if (name.substr(0, 3) != "com") continue;
      const auto n = ParseComSuffix(name, "com");
      const std::string path = JoinPath(FRoots.LinkFolder, name);
      if (!n || !IsTerminalDevice(path)) continue;
      linked.insert(*n);
      entries.push_back({path, ComName(*n), DescribeLinkTarget(path)});
    }
  }
  if (!FRoots.DevDir.empty()) {
    for (const std::string& name : FolderNames(FRoots.DevDir)) {
      const auto n = ComNumberForDevice(name);
      if (!n || linked.count(*n) != 0) continue;
      if (name.substr(0, 4) == "ttyS" && !HasRealUart(FRoots.SysTtyDir, name)) continue;
      const std::string path = JoinPath(FRoots.DevDir, name);
      if (!IsCharDevice(path)) continue;
      entries.push_back({path, ComName(*n), DescribeDevice(FRoots.SysTtyDir, name)});
    }
  }
  return entries;
}

std::optional<std::string> TSystemSerialPortDirectory::ResolveLink(int32_t aComNumber) const {
  if (!IsPrivateFolder(FRoots.LinkFolder)) return std::nullopt;
  const std::string path = JoinPath(FRoots.LinkFolder, LinkName(aComNumber));
  if (!IsTerminalDevice(path)) return std::nullopt;
  return path;
}

std::optional<std::string> TSystemSerialPortDirectory::ResolveDevice(int32_t aComNumber) const {
  if (FRoots.DevDir.empty()) return std::nullopt;
  const auto name = DeviceForComNumber(aComNumber);
  if (!name) return std::nullopt;
  if (name->substr(0, 4) == "ttyS" && !HasRealUart(FRoots.SysTtyDir, *name)) return std::nullopt;
  const std::string path = JoinPath(FRoots.DevDir, *name);
  if (!IsCharDevice(path)) return std::nullopt;
  return path;
}

std::optional<std::string> TSystemSerialPortDirectory::Resolve(std::string_view aDevicePath) const {
  const auto n = ParseComDevicePath(aDevicePath);
  if (!n) return std::nullopt;
  if (auto link = ResolveLink(*n)) return link;
  return ResolveDevice(*n);
}

// ---------------------------------------------------------------------------------------
// Fixed directory

std::vector<TSerialPortEntry> TFixedSerialPortDirectory::Entries() const {
  std::vector<TSerialPortEntry> entries;
  entries.reserve(FPorts.size());
  for (const TPort& p : FPorts) entries.push_back({p.ValueName, p.PortName});
  return entries;
}

std::optional<std::string> TFixedSerialPortDirectory::Resolve(std::string_view aDevicePath) const {
  const auto n = ParseComDevicePath(aDevicePath);
  if (!n) return std::nullopt;
  for (const TPort& p : FPorts)
    if (ParseComPortName(p.PortName) == n) return p.DevicePath;
  return std::nullopt;
}
