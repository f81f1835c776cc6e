/*
 * Writes text lines to a temporary file that replaces the target in one rename, and reads lines
 * back with their line ends removed. A writer is constructed, given lines and then committed once;
 * its FFile doubles as state, non-null until Commit takes it, and the destructor discards a file
 * still open. Stream failures pass through one helper that turns errno into an EInOutError, while
 * the two free queries swallow theirs and answer false or 0.
 */
#include "FmxTextFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
[[noreturn]] void RaiseInOut(const char* aWhat, const std::string& aFileName, int aErrno) {
  throw EInOutError(std::string(aWhat) + " \"" + aFileName + "\": " + std::strerror(aErrno));
}
}  // namespace

bool FileExists(const std::string& aFileName) {
  std::error_code ec;
  return std::filesystem::is_regular_file(aFileName, ec);
}

double GetFileSizeMB(const std::string& aFileName) {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(aFileName, ec);
  if (ec) return 0;
  return static_cast<double>(bytes) / 1048576.0;
}

// ---------------------------------------------------------------------------------------

TTextFileWriter::TTextFileWriter(const std::string& aFileName) : FFileName(aFileName) {
  // mkstemp gives a fresh name beside the target, so the rename stays on one file system.
  std::string pattern = aFileName + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) RaiseInOut("Cannot create file", aFileName, errno);
  FTempName = pattern;
  FFile = ::fdopen(fd, "wb");
  if (FFile == nullptr) {
    // errno is saved because close and unlink may overwrite it. The cleanup is done here since a
    // throwing constructor never reaches the destructor.
    const int err = errno;
    ::close(fd);
    ::unlink(FTempName.c_str());
    RaiseInOut("Cannot create file", aFileName, err);
  }
}

TTextFileWriter::~TTextFileWriter() {
  if (FFile != nullptr) {
    std::fclose(FFile);
    ::unlink(FTempName.c_str());
  }
}

void TTextFileWriter::WriteLine(const std::string& aLine) {
  if (FFile == nullptr) RaiseInOut("File not open for writing", FFileName, EBADF);
  if (std::fwrite(aLine.data(), 1, aLine.size(), FFile) != aLine.size() || std::fputs("\r\n", FFile) == EOF)
    RaiseInOut("Cannot write file", FFileName, errno);
}

void TTextFileWriter::Commit() {
  if (FFile == nullptr) RaiseInOut("File not open for writing", FFileName, EBADF);
  std::FILE* f = FFile;
  // Cleared before anything can throw, so the destructor cannot close f again and a second Commit
  // raises EBADF.
  FFile = nullptr;
  // A new file gets the permissions an ordinary create would give (mkstemp makes 0600).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(::fileno(f), 0666 & ~mask);
  // The data must reach the disk before the rename, or a crash could leave the target name on an
  // incomplete file.
  const bool written = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
  const int err = errno;
  // fclose stands first so the stream is closed even when the flush failed.
  if (std::fclose(f) != 0 || !written) {
    ::unlink(FTempName.c_str());
    RaiseInOut("Cannot write file", FFileName, written ? errno : err);
  }
  if (std::rename(FTempName.c_str(), FFileName.c_str()) != 0) {
    const int renameErr = errno;
    ::unlink(FTempName.c_str());
    RaiseInOut("Cannot write file", FFileName, renameErr);
  }
}

// ---------------------------------------------------------------------------------------

TTextFileReader::TTextFileReader(const std::string& aFileName) : FFileName(aFileName) {
  FFile = std::fopen(aFileName.c_str(), "rb");
  if (FFile == nullptr) RaiseInOut("Cannot open file", aFileName, errno);
}

TTextFileReader::~TTextFileReader() {
  if (FFile != nullptr) std::fclose(FFile);
  std::free(FBuffer);
}

bool TTextFileReader::ReadLine(std::string& aLine) {
  aLine.clear();
  errno = 0;
  const ssize_t n = ::getline(&FBuffer, &FCapacity, FFile);
  // The explicit length keeps zero bytes inside a line.
  if (n >= 0) aLine.assign(FBuffer, static_cast<size_t>(n));
  if (n < 0) {
    if (std::ferror(FFile)) RaiseInOut("Cannot read file", FFileName, errno);
    return false;
  }
  // LF goes first, then one CR: "ab\r\n" gives "ab", and a bare "\r\n" gives an empty line with
  // true.
  if (!aLine.empty() && aLine.back() == '\n') aLine.pop_back();
  if (!aLine.empty() && aLine.back() == '\r') aLine.pop_back();
  return true;
}
