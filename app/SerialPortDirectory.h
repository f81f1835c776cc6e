// The list of serial ports the controller may open, and where each one lives. On Windows
// this is the registry key "hardware\devicemap\serialcomm"; here a port directory stands
// in for it: (value name, port name "COM<n>") pairs, and the resolution of the device path
// "\\.\COM<n>" to a device file. Plain C++ and POSIX; no Qt.
//
// The system directory combines two sources:
//  - real serial devices in /dev, numbered per family so that a device keeps its number:
//        ttyS<k>    COM(k+1)     k = 0..98, only with a real UART (/sys/class/tty/ttyS<k>/type != 0)
//        ttyACM<k>  COM(100+k)   k = 0..99  (USB modems, most boards)
//        ttyUSB<k>  COM(200+k)   k = 0..99  (USB serial adapters)
//        rfcomm<k>  COM(300+k)   k = 0..99  (Bluetooth serial)
//  - a link folder of symbolic links named com<n> (n = 1, 2, ..., no leading zeros) that
//    point at terminal devices; a simulated board registers itself there. A link takes
//    precedence over a /dev device of the same number. Numbers from 400 up are never given
//    to /dev devices, so links there cannot clash.
// The link folder is per user: /run/user/<uid>/crosscontroller-ports when /run/user/<uid>
// exists, else /tmp/crosscontroller-ports-<uid>. A folder that is not a real directory
// owned by the user, or that others can write to, is ignored, so that nobody else can
// plant a port in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TSerialPortEntry {
  std::string ValueName;  // the device's own name (its path), like a registry value name
  std::string PortName;   // "COM<n>"
  std::string Description = {};  // what the system knows of it ("simulated board", "ttyUSB0"), or empty
};

// The platform's port list, as the link sees it.
class TSerialPortDirectory {
public:
  virtual ~TSerialPortDirectory() = default;
  // Every port, in no particular order.
  virtual std::vector<TSerialPortEntry> Entries() const = 0;
  // The device file behind "\\.\COM<n>", or none when there is no such port. Only that
  // exact form is accepted (the COM letters in any case, n in plain decimal).
  virtual std::optional<std::string> Resolve(std::string_view aDevicePath) const = 0;
};

// "\\.\COM<n>" -> n (n >= 1, plain decimal without sign or leading zeros), else none.
std::optional<int32_t> ParseComDevicePath(std::string_view aDevicePath);
// "COM<n>" -> n under the same rules (letters in any case), else none.
std::optional<int32_t> ParseComPortName(std::string_view aPortName);

// Real devices in /dev plus the link folder. The roots are parameters so that tests can
// point the directory at folders of their own; an empty root disables that source.
class TSystemSerialPortDirectory : public TSerialPortDirectory {
public:
  struct TRoots {
    std::string DevDir = "/dev";
    std::string SysTtyDir = "/sys/class/tty";
    std::string LinkFolder = DefaultLinkFolder();
  };

  TSystemSerialPortDirectory();
  explicit TSystemSerialPortDirectory(TRoots aRoots);

  std::vector<TSerialPortEntry> Entries() const override;
  std::optional<std::string> Resolve(std::string_view aDevicePath) const override;

  const TRoots& Roots() const { return FRoots; }

  // The per-user link folder described above (the path only; it need not exist).
  static std::string DefaultLinkFolder();
  // The COM number a /dev device name gets ("ttyUSB3" -> 203), or none for a name outside
  // the four families or their ranges. Says nothing about whether the device exists.
  static std::optional<int32_t> ComNumberForDevice(std::string_view aDeviceName);
  // The inverse: the /dev device name a COM number stands for ("ttyUSB3" for 203).
  static std::optional<std::string> DeviceForComNumber(int32_t aComNumber);
  // The link name for a COM number ("com7").
  static std::string LinkName(int32_t aComNumber);
  // True when aFolder is a directory that only its owner, the current user, can change.
  static bool IsPrivateFolder(const std::string& aFolder);

private:
  std::optional<std::string> ResolveLink(int32_t aComNumber) const;
  std::optional<std::string> ResolveDevice(int32_t aComNumber) const;

  TRoots FRoots;
};

// A fixed table of ports, for tests and tools that want exact entries (including value
// data that is not a COM name at all). Resolve finds the first entry whose port name
// matches "COM<n>" case-insensitively.
class TFixedSerialPortDirectory : public TSerialPortDirectory {
public:
  struct TPort {
    std::string ValueName;
    std::string PortName;
    std::string DevicePath;
  };

  TFixedSerialPortDirectory() = default;
  explicit TFixedSerialPortDirectory(std::vector<TPort> aPorts) : FPorts(std::move(aPorts)) {}

  void Add(TPort aPort) { FPorts.push_back(std::move(aPort)); }

  std::vector<TSerialPortEntry> Entries() const override;
  std::optional<std::string> Resolve(std::string_view aDevicePath) const override;

private:
  std::vector<TPort> FPorts;
};
