// Text files as the platform's file routines give them: lines of 8-bit characters in the
// system code page (bytes pass through unchanged), each ended by CR LF when written; a
// reader also accepts lines ended by LF alone. Failures raise EInOutError. Also the
// existence test and the size query the library's file users need. Plain C++ on POSIX.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "UtyBase.h"  // EInOutError

// True when the name is an existing regular file.
bool FileExists(const std::string& aFileName);
// Size in megabytes (bytes / 1048576) as a double; 0 for a missing file.
double GetFileSizeMB(const std::string& aFileName);

// Creates or overwrites a text file. Lines go to a temporary file beside the target, which
// Commit renames into place, so a failed or abandoned write leaves any earlier file whole.
class TTextFileWriter {
public:
  explicit TTextFileWriter(const std::string& aFileName);  // raises EInOutError
  ~TTextFileWriter();                                       // removes an uncommitted file
  TTextFileWriter(const TTextFileWriter&) = delete;
  TTextFileWriter& operator=(const TTextFileWriter&) = delete;

  // Appends aLine and CR LF (raises EInOutError on a write error).
  void WriteLine(const std::string& aLine);
  // Flushes, closes and renames into place (raises EInOutError on failure).
  void Commit();

private:
  std::string FFileName;
  std::string FTempName;
  std::FILE* FFile = nullptr;
};

// Reads a text file line by line.
class TTextFileReader {
public:
  explicit TTextFileReader(const std::string& aFileName);  // raises EInOutError
  ~TTextFileReader();
  TTextFileReader(const TTextFileReader&) = delete;
  TTextFileReader& operator=(const TTextFileReader&) = delete;

  // The next line without its line end; false at the end of the file. A read error raises
  // EInOutError.
  bool ReadLine(std::string& aLine);

private:
  std::string FFileName;
  std::FILE* FFile = nullptr;
  char* FBuffer = nullptr;  // getline's buffer, reused from line to line
  size_t FCapacity = 0;
};
