// The port directory: the link folder, the /dev families and their COM numbers, and the
// resolution of "\\.\COM<n>".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "PtyPeer.h"
#include "SerialLink.h"
#include "SerialPortDirectory.h"

namespace fs = std::filesystem;

namespace {

// A private scratch folder, removed at the end.
class TScratch {
public:
  // mkdtemp fills in the X characters inside the buffer it is given, so the pattern has to be a
  // writable string of its own. If it fails, FRoot stays empty and the destructor has nothing to
  // remove.
  TScratch() {
    std::string pattern = (fs::temp_directory_path() / "portdir-XXXXXX").string();
    FRoot = ::mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TScratch() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    // remove_all deletes symbolic links themselves, so the terminals and /dev/null behind them are
    // untouched.
    std::error_code ec;
    if (!FRoot.empty()) fs::remove_all(FRoot, ec);
  }
  // Creates missing parents too, so "links/com13" lands inside an existing folder. The mode is set
  // explicitly because the one from creation depends on the umask, and the directory ignores a
  // link folder that group or others can write.
  std::string Folder(const std::string& aName) const {
    const std::string path = FRoot + "/" + aName;
    fs::create_directories(path);
    ::chmod(path.c_str(), 0700);
    return path;
  }
  // A terminal under aName: a link to the slave of a pseudo-terminal that lives as long as
  // the test program.
  static void Device(const std::string& aFolder, const std::string& aName, const std::string& aTarget = Terminal()) {
    // The target is not checked, which lets a test plant a dangling link. A name that already
    // exists in the folder makes this throw.
    fs::create_symlink(aTarget, aFolder + "/" + aName);
  }
  static const std::string& Terminal() {
    // Created at the first call and shared by every link that takes the default target, so such
    // ports differ by their link path and not by the terminal behind it.
    static TPtyPeer peer;
    return peer.SlavePath();
  }
  static void Write(const std::string& aPath, const std::string& aText) {
    fs::create_directories(fs::path(aPath).parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // scan reads it.
    std::ofstream(aPath) << aText;
  }
  const std::string& Root() const { return FRoot; }

private:
  std::string FRoot;
};

// A set makes the comparison independent of the order in which a folder is scanned. Descriptions
// are left out here and have a test of their own.
std::set<std::pair<std::string, std::string>> AsSet(const std::vector<TSerialPortEntry>& aEntries) {
  std::set<std::pair<std::string, std::string>> s;
  for (const TSerialPortEntry& e : aEntries) s.insert({e.ValueName, e.PortName});
  return s;
}

}  // namespace

// The number is a family base plus the device index: ttyS starts at 1, ttyACM at 100, ttyUSB at
// 200 and rfcomm at 300, so ttyUSB17 gives 200 + 17 = 217. An index that would run into the next
// family, such as ttyS99 or ttyACM100, gets no number, and neither does one with a sign or a
// leading zero.
TEST(SerialPortDirectory, DevFamiliesGetStableComNumbers) {
  const struct {
    const char* device;
    int32_t com;  // 0: not a serial device of ours
  } kCases[] = {
      {"ttyS0", 1},        {"ttyS3", 4},        {"ttyS98", 99},      {"ttyS99", 0},
      {"ttyACM0", 100},    {"ttyACM99", 199},   {"ttyACM100", 0},    {"ttyUSB0", 200},
      {"ttyUSB17", 217},   {"rfcomm0", 300},    {"rfcomm99", 399},   {"ttyUSB01", 0},
      {"ttyS", 0},         {"ttyS-1", 0},       {"ttyS1a", 0},       {"tty0", 0},
      {"ttyprintk", 0},    {"console", 0},      {"ttyusb0", 0},      {"rfcomm", 0},
      {"ttyACM-0", 0},     {"ttyUSB+1", 0},     {"ttyS-00", 0},      {"rfcomm-0", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.device);
    const auto com = TSystemSerialPortDirectory::ComNumberForDevice(c.device);
    EXPECT_EQ(com.value_or(0), c.com);
    if (com) {
      // The mapping has to be reversible: whatever number a device gets must lead back to exactly
      // that name.
      EXPECT_EQ(TSystemSerialPortDirectory::DeviceForComNumber(*com), c.device);
    }
  }
  // 400 is the first number past rfcomm99, which is 399, and 0 lies below ttyS0, which is 1.
  EXPECT_FALSE(TSystemSerialPortDirectory::DeviceForComNumber(400));
  EXPECT_FALSE(TSystemSerialPortDirectory::DeviceForComNumber(0));
}

// After C++ unescaping the first path reads \\.\COM3. The prefix matches in either case, but the
// number must be plain decimal from 1 up, without sign, leading zero or trailing text, and must
// fit the result: 99999999999 exceeds 32 bits.
TEST(SerialPortDirectory, ComDevicePathsParseOnlyInTheirExactForm) {
  const struct {
    const char* path;
    int32_t n;  // 0: rejected
  } kCases[] = {
      {"\\\\.\\COM3", 3},  {"\\\\.\\COM10", 10},    {"\\\\.\\com7", 7},  {"\\\\.\\COM0", 0},
      {"\\\\.\\COM03", 0}, {"\\\\.\\COM-3", 0},     {"\\\\.\\COM", 0},   {"\\\\.\\COM3x", 0},
      {"\\\\.\\COM-0", 0}, {"\\\\.\\COM+3", 0},
      {"COM3", 0},         {"\\\\.\\COM99999999999", 0}, {"\\\\.\\COM3/../x", 0}, {"", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ParseComDevicePath(c.path).value_or(0), c.n);
  }
}

TEST(SerialPortDirectory, LinkFolderListsComLinksOnly) {
  TScratch scratch;
  const std::string links = scratch.Folder("links");
  for (const char* name : {"com3", "com10"}) TScratch::Device(links, name);
  // Not ports: other names, non-canonical numbers, a dangling link, a plain file, a folder.
  for (const char* name : {"COM5", "com", "com0", "com07", "comX", "ttyS0", "com8x"}) TScratch::Device(links, name);
  TScratch::Device(links, "com11", links + "/missing");
  TScratch::Write(links + "/com12", "not a device");
  scratch.Folder("links/com13");
  TScratch::Device(links, "com14", "/dev/null");  // a character device, but no terminal

  TSystemSerialPortDirectory directory({"", "", links});
  EXPECT_EQ(AsSet(directory.Entries()),
            (std::set<std::pair<std::string, std::string>>{{links + "/com3", "COM3"}, {links + "/com10", "COM10"}}));

  const struct {
    const char* path;
    std::optional<std::string> device;
  } kResolve[] = {
      {"\\\\.\\COM3", links + "/com3"}, {"\\\\.\\COM10", links + "/com10"}, {"\\\\.\\COM4", std::nullopt},
      {"\\\\.\\COM11", std::nullopt},   {"\\\\.\\COM12", std::nullopt},     {"\\\\.\\COM7", std::nullopt},
      {"\\\\.\\COM14", std::nullopt},
  };
  // Resolving applies the same filters as listing: com12 and com14 exist in the folder, yet their
  // numbers lead nowhere.
  for (const auto& c : kResolve) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(directory.Resolve(c.path), c.device);
  }

  TSerialLink link(std::make_shared<TSystemSerialPortDirectory>(directory));
  QStringList list;
  link.ListSerialPorts(list);
  // The names come back in text order, not by number, so COM10 stands before COM3.
  EXPECT_EQ(list, (QStringList{"COM10", "COM3"}));
}

TEST(SerialPortDirectory, DevScanKeepsRealUartsAndLetsLinksShadowDevices) {
  TScratch scratch;
  const std::string dev = scratch.Folder("dev");
  const std::string sys = scratch.Folder("sys");
  const std::string links = scratch.Folder("links");
  for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyACM0", "ttyUSB4", "rfcomm1", "tty1", "null"})
    TScratch::Device(dev, name);
  TScratch::Write(dev + "/ttyUSB5", "a plain file is no device");
  // The type file matters for the ttyS family: ttyS0 with a non-zero type is kept, while ttyACM0,
  // ttyUSB4 and rfcomm1 are listed below without any entry under sys.
  TScratch::Write(sys + "/ttyS0/type", "4\n");
  TScratch::Write(sys + "/ttyS1/type", "0\n");  // driver placeholder without hardware
  TScratch::Write(sys + "/ttyS3/type", "4\n");  // ttyS2 has no type at all
  TScratch::Device(links, "com4");              // shadows ttyS3
  // 400 lies outside the /dev families, so a link is the way to such a number.
  TScratch::Device(links, "com400");

  TSystemSerialPortDirectory directory({dev, sys, links});
  EXPECT_EQ(AsSet(directory.Entries()), (std::set<std::pair<std::string, std::string>>{
                                            {dev + "/ttyS0", "COM1"},
                                            {dev + "/ttyACM0", "COM100"},
                                            {dev + "/ttyUSB4", "COM204"},
                                            {dev + "/rfcomm1", "COM301"},
                                            {links + "/com4", "COM4"},
                                            {links + "/com400", "COM400"},
                                        }));
  const struct {
    const char* path;
    std::optional<std::string> device;
  } kResolve[] = {
      {"\\\\.\\COM1", dev + "/ttyS0"},     {"\\\\.\\COM2", std::nullopt},       {"\\\\.\\COM3", std::nullopt},
      {"\\\\.\\COM4", links + "/com4"},    {"\\\\.\\COM100", dev + "/ttyACM0"}, {"\\\\.\\COM204", dev + "/ttyUSB4"},
      {"\\\\.\\COM205", std::nullopt},     {"\\\\.\\COM301", dev + "/rfcomm1"}, {"\\\\.\\COM400", links + "/com400"},
  };
  for (const auto& c : kResolve) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(directory.Resolve(c.path), c.device);
  }
}

TEST(SerialPortDirectory, LinkFolderOthersCanWriteIsIgnored) {
  TScratch scratch;
  const std::string links = scratch.Folder("links");
  TScratch::Device(links, "com3");
  TSystemSerialPortDirectory directory({"", "", links});
  // Without this baseline the empty results below would prove nothing. The same object is asked
  // again after the mode changes, so the folder's permissions must be checked on every call, not
  // once at construction.
  ASSERT_EQ(directory.Entries().size(), 1u);

  // The owner keeps full access in all three modes, so the refusal comes from the write bits of
  // others. 0720 opens the folder to the group alone and 0702 to everyone else alone; either is
  // enough.
  for (mode_t mode : {0777, 0720, 0702}) {
    SCOPED_TRACE(mode);
    ::chmod(links.c_str(), mode);
    EXPECT_TRUE(directory.Entries().empty());
    EXPECT_FALSE(directory.Resolve("\\\\.\\COM3"));
  }
  // A link to a private folder is not the folder itself.
  ::chmod(links.c_str(), 0700);
  const std::string alias = scratch.Root() + "/alias";
  // The last spelling in the list below involves no link at all: a ".." step is refused even where
  // it leads back to the same private folder.
  fs::create_symlink(links, alias);
  // ... whatever its spelling: a trailing slash or a "." step would otherwise follow it.
  for (const std::string& spelling : {alias, alias + "/", alias + "//", alias + "/.", alias + "/./", links + "/../links"}) {
    SCOPED_TRACE(spelling);
    EXPECT_FALSE(TSystemSerialPortDirectory::IsPrivateFolder(spelling));
    EXPECT_TRUE(TSystemSerialPortDirectory({"", "", spelling}).Entries().empty());
    EXPECT_FALSE(TSystemSerialPortDirectory({"", "", spelling}).Resolve("\\\\.\\COM3"));
  }
  // A trailing slash or "." on the real folder is harmless and must still be accepted, so the
  // check cannot simply refuse such spellings.
  for (const std::string& spelling : {links, links + "/", links + "/."}) {
    SCOPED_TRACE(spelling);
    EXPECT_TRUE(TSystemSerialPortDirectory::IsPrivateFolder(spelling));
    EXPECT_EQ(TSystemSerialPortDirectory({"", "", spelling}).Entries().size(), 1u);
  }
}

// A port from the link folder is described as a simulated board, a port from the device folder by
// its device name.
TEST(SerialPortDirectory, EntriesSayWhatEachPortIs) {
  TScratch scratch;
  const std::string links = scratch.Folder("links");
  TScratch::Device(links, "com400");
  const std::string dev = scratch.Folder("dev");
  TScratch::Device(dev, "ttyUSB0");
  TSystemSerialPortDirectory directory({dev, scratch.Folder("sys"), links});
  std::map<std::string, std::string> described;
  for (const TSerialPortEntry& e : directory.Entries()) described[e.PortName] = e.Description;
  EXPECT_EQ(described, (std::map<std::string, std::string>{{"COM400", "simulated board"}, {"COM200", "ttyUSB0"}}));
  TSerialLink link(std::make_shared<TSystemSerialPortDirectory>(directory));
  EXPECT_EQ(link.PortDescription("COM400"), "simulated board");
  // A port that is not in the directory gives an empty description, not an error.
  EXPECT_EQ(link.PortDescription("COM9"), "");
}

TEST(SerialPortDirectory, FixedDirectoryResolvesByPortName) {
  // The third value of an entry is what Resolve returns. "com10" is found as COM10, so case does
  // not matter, and COM1 must not match COM10 by its beginning. CNCA0 is listed although it has no
  // COM number to ask for.
  TFixedSerialPortDirectory directory({{"a", "COM3", "/dev/pts/3"}, {"b", "com10", "/dev/pts/10"}, {"c", "CNCA0", "/x"}});
  EXPECT_EQ(directory.Entries().size(), 3u);
  EXPECT_EQ(directory.Resolve("\\\\.\\COM3"), "/dev/pts/3");
  EXPECT_EQ(directory.Resolve("\\\\.\\COM10"), "/dev/pts/10");
  EXPECT_EQ(directory.Resolve("\\\\.\\COM1"), std::nullopt);
}
