#include "files/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <new>
#include <system_error>

#include "util/diag.h"
#include "util/hex.h"

std::array<cpu_File, 16> cpu_Files;
std::string f_LastTextEncoding;

void cpu_InitFileTable() { cpu_Files.fill(cpu_File{}); }

namespace {

// ICU refuses sources longer than 2^31 - 1 bytes in one call.
constexpr std::ptrdiff_t kIcuChunk = std::ptrdiff_t{1} << 20;

std::string describe(int code) { return std::error_code(code, std::generic_category()).message(); }

// A path with a NUL in it would silently name a shorter path.
bool badPath(const std::string& path) { return path.find('\0') != std::string::npos; }

// Creates or truncates the file and writes the bytes in place.
// Answers 0 or an errno code.
int writeWhole(const std::string& path, const char* data, size_t size) {
  if (badPath(path)) return EINVAL;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int code = 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      code = errno;
      break;
    }
    if (n == 0) {  // no progress: stop rather than spin
      code = EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close; close is not
  // retried after EINTR on Linux, the descriptor is gone either way.
  if (::close(fd) != 0 && code == 0 && errno != EINTR) code = errno;
  return code;
}

// Reads the whole file into out (a std::string or Bytes). Never holds more
// than the size fstat reported: a file that grows meanwhile is cut at that
// size, one that shrinks ends at its new end. Answers 0 or an errno code;
// out is empty on failure.
template <class Buffer>
int readWhole(const std::string& path, Buffer& out, bool uncached) {
  Buffer().swap(out);
  if (badPath(path)) return EINVAL;
  // O_NONBLOCK: opening a FIFO that has no writer must not hang.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  int code = 0;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    code = errno;
  } else if (S_ISDIR(info.st_mode)) {
    code = EISDIR;
  } else if (static_cast<uint64_t>(info.st_size) > out.max_size()) {
    code = EFBIG;
  } else {
    const size_t size = static_cast<size_t>(info.st_size);
    try {
      out.resize(size);
    } catch (const std::bad_alloc&) {
      code = ENOMEM;
    }
    size_t got = 0;
    while (code == 0 && got < size) {
      const ssize_t n = ::read(fd, out.data() + got, size - got);
      if (n < 0) {
        if (errno != EINTR) code = errno;
      } else if (n == 0) {
        break;
      } else {
        got += static_cast<size_t>(n);
      }
    }
    if (code == 0) out.resize(got);
  }
  if (code == 0 && uncached) (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
  if (code != 0) Buffer().swap(out);
  return code;
}

std::string icuProblem(const char* what, UErrorCode status) {
  return std::string(what) + ": " + u_errorName(status);
}

// "" if the bytes are well-formed UTF-8, else where they stop being so.
std::string utf8Problem(const std::string& bytes) {
  UErrorCode status = U_ZERO_ERROR;
  icu::LocalUConverterPointer utf8(ucnv_open("UTF-8", &status));
  if (U_SUCCESS(status)) {
    ucnv_setToUCallBack(utf8.getAlias(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  if (U_FAILURE(status)) return icuProblem("UTF-8 converter", status);

  UChar scratch[1024];  // the UTF-16 is not needed, only the verdict
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* source = begin;
  do {
    const char* const limit = source + std::min(end - source, kIcuChunk);
    const bool last = limit == end;
    do {
      status = U_ZERO_ERROR;
      UChar* target = scratch;
      ucnv_toUnicode(utf8.getAlias(), &target, std::end(scratch), &source, limit, nullptr, last, &status);
    } while (status == U_BUFFER_OVERFLOW_ERROR);
  } while (U_SUCCESS(status) && source != end);
  if (U_SUCCESS(status)) return "";

  if (status != U_ILLEGAL_CHAR_FOUND && status != U_TRUNCATED_CHAR_FOUND && status != U_INVALID_CHAR_FOUND) {
    return icuProblem("UTF-8 converter", status);
  }
  // The converter has consumed the offending bytes; step back over them.
  char offending[32];  // ICU keeps at most 32 offending bytes
  int8_t offendingLength = sizeof offending;
  UErrorCode ignored = U_ZERO_ERROR;
  ucnv_getInvalidChars(utf8.getAlias(), offending, &offendingLength, &ignored);
  if (U_FAILURE(ignored)) offendingLength = 0;
  return "The file is not valid UTF-8 (byte " + std::to_string((source - begin) - offendingLength) + ")";
}

// Decodes Mac OS Roman bytes into UTF-8 text. Answers "" or what failed.
std::string macRomanToUtf8(const std::string& bytes, std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  icu::LocalUConverterPointer macRoman(ucnv_open("macintosh", &status));
  if (U_SUCCESS(status)) {
    ucnv_setToUCallBack(macRoman.getAlias(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  if (U_FAILURE(status)) return icuProblem("Mac OS Roman converter", status);
  icu::LocalUConverterPointer utf8(ucnv_open("UTF-8", &status));
  if (U_SUCCESS(status)) {
    ucnv_setFromUCallBack(utf8.getAlias(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  if (U_FAILURE(status)) return icuProblem("UTF-8 converter", status);

  UChar pivot[1024];
  UChar* pivotSource = pivot;
  UChar* pivotTarget = pivot;
  char out[4096];
  const char* const end = bytes.data() + bytes.size();
  const char* source = bytes.data();
  bool reset = true;
  text.clear();
  for (;;) {
    const char* const limit = source + std::min(end - source, kIcuChunk);
    const bool last = limit == end;
    status = U_ZERO_ERROR;
    char* target = out;
    ucnv_convertEx(utf8.getAlias(), macRoman.getAlias(), &target, std::end(out), &source, limit, pivot, &pivotSource,
                   &pivotTarget, std::end(pivot), reset, last, &status);
    reset = false;
    text.append(out, static_cast<size_t>(target - out));
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(status)) {
      text.clear();
      return icuProblem("Mac OS Roman converter", status);
    }
    if (last) return "";
  }
}

}  // namespace

Int setstringtofile(const std::string& path, const std::string& text) {
  const int code = writeWhole(path, text.data(), text.size());
  if (code != 0) u_Diag("setstringtofile: Error #" + describe(code));
  return code;
}

Int setbinarytofile(const std::string& path, const Bytes& bytes) {
  const int code = writeWhole(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (code != 0) u_Diag("setbinarytofile: Error #" + describe(code));
  return code;
}

std::string getstringfromfile(const std::string& path) {
  std::string bytes;
  const int readCode = readWhole(path, bytes, false);
  const std::string problem = readCode != 0 ? describe(readCode) : utf8Problem(bytes);
  if (problem.empty()) {
    f_LastTextEncoding = "NSUTF8StringEncoding";
    return bytes;
  }
  u_Diag("getstringfromfile: Error #" + problem);

  // Bytes already read are decoded again; only a failed read is retried.
  const int rereadCode = readCode != 0 ? readWhole(path, bytes, false) : 0;
  std::string text;
  const std::string secondProblem = rereadCode != 0 ? describe(rereadCode) : macRomanToUtf8(bytes, text);
  if (secondProblem.empty()) {
    f_LastTextEncoding = "NSMacOSRomanStringEncoding";
    return text;
  }
  u_Diag("getstringfromfile: Error #" + secondProblem);
  f_LastTextEncoding = "Error: Unknown Encoding";
  return "";
}

Bytes getbinaryfromfile(const std::string& path) {
  Bytes bytes;
  const int code = readWhole(path, bytes, true);
  if (code != 0) u_Diag("getbinaryfromfile: Error #" + describe(code));
  return bytes;
}

void initqxtools() {
  u_Diag("initqxtools: Start.");
  // The hex tables of the utilities are made by the compiler: nothing to fill.
  ::srandom(static_cast<unsigned>(std::time(nullptr) & 0x7FFFFFFF));
  u_Diag("initqxtools: End.");
}
