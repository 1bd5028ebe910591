#include "files/file_access.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>

#include "util/diag.h"
#include "util/hex.h"

std::array<cpu_File, 16> cpu_Files;
std::string f_LastTextEncoding;

void cpu_InitFileTable() { cpu_Files.fill(cpu_File{}); }

namespace {

std::string describe(int code) {
  if (code == f_NotRegularFile) return "Not a regular file";
  return std::error_code(code, std::generic_category()).message();
}

constexpr int kNotRegularFile = static_cast<int>(f_NotRegularFile);

// A path with a NUL in it would silently name a shorter path.
bool badPath(const std::string& path) { return path.find('\0') != std::string::npos; }

// Writes all the bytes to fd. Answers 0 or an errno code.
int writeAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // no progress: stop rather than spin
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Closes fd, keeping the first failure. Some file systems report a failed
// write only at close; close is not retried after EINTR on Linux, the
// descriptor is gone either way.
int closeKeeping(int fd, int code) {
  if (::close(fd) != 0 && code == 0 && errno != EINTR) code = errno;
  return code;
}

// A file-size limit (RLIMIT_FSIZE) is found before a byte is written: a
// write that crosses it stops there, having changed the file up to it, and
// reserving space with fallocate does not look at the limit.
int beyondSizeLimit(size_t size) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return size > limit.rlim_cur ? EFBIG : 0;
}

// Reserves the disk space for the first `size` bytes of the open file
// without changing its contents or its size, so that a full disk or a quota
// shows before the first byte is overwritten. Answers 0 or an errno code.
int reserve(int fd, size_t size, off_t oldSize) {
  if (size == 0) return 0;
  const auto length = static_cast<off_t>(size);
  int code;
  do code = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length) == 0 ? 0 : errno;
  while (code == EINTR);
  // The request itself is valid: EINVAL, too, means the file system takes none.
  if (code == EOPNOTSUPP || code == ENOSYS || code == EINVAL) {
    // A file system that cannot reserve: the blocks the file has are
    // overwritten where they are, and only its growth needs new ones, which
    // the C library's stand-in makes by writing a zero into each.
    code = length > oldSize ? ::posix_fallocate(fd, oldSize, length - oldSize) : 0;
  }
  // What was reserved or grown beyond the old end is given back.
  if (code != 0 && length > oldSize) (void)!::ftruncate(fd, oldSize);
  return code;
}

// Writes the bytes over the file where it is, for a folder that takes no
// new file. The space is reserved first, and the old contents are cut off
// only once the new ones are written, so that a write that fails for want
// of space leaves the old file whole; an I/O error or a crash in the middle
// of the write still leaves it part new, part old. What is there was a
// regular file when it was looked at; should something else have taken its
// place since, it is not written: O_NONBLOCK keeps a FIFO from holding the
// open, O_NOFOLLOW keeps a new link from leading elsewhere. Where nothing
// was (exists false) the file is made, and removed again after a failure.
int writeInPlace(const std::string& path, bool exists, const char* data, size_t size) {
  const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | (exists ? 0 : O_CREAT | O_EXCL);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return errno;
  struct stat info {};
  int code = ::fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : kNotRegularFile;
  if (code == 0) code = reserve(fd, size, info.st_size);
  if (code == 0) code = writeAll(fd, data, size);  // from the start: nothing was read or written yet
  if (code == 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) code = errno;
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  code = closeKeeping(fd, code);
  if (code != 0 && !exists) ::unlink(path.c_str());
  return code;
}

// Failures that mean the folder takes no new entry from us while the file
// itself may still be writable.
bool folderRefuses(int code) { return code == EACCES || code == EPERM || code == EROFS; }

// A new, empty file beside path, created as a plain create would create the
// target (mode 0666 less the umask). Answers its descriptor, or -1 with errno set.
int createBeside(const std::string& path, std::string& tempPath) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  // Cut so that the name with its affixes stays within NAME_MAX.
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = folder + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Where a save to path leads: the path itself, or the end of the chain of
// symbolic links that starts there, each relative target taken from the
// folder of its link. Answers 0 and, in info, the status of what is there
// (exists false where nothing is: the file is made), or an errno code.
int followLinks(const std::string& path, std::string& target, bool& exists, struct stat& info) {
  // The system's own bound on the links of one path.
  constexpr int kMaxLinks = 40;
  target = path;
  for (int links = 0;; ++links) {
    if (::lstat(target.c_str(), &info) != 0) {
      exists = false;
      return errno == ENOENT ? 0 : errno;
    }
    exists = true;
    if (!S_ISLNK(info.st_mode)) return 0;
    if (links == kMaxLinks) return ELOOP;
    char next[PATH_MAX];
    const ssize_t length = ::readlink(target.c_str(), next, sizeof next);
    if (length < 0) return errno;
    if (static_cast<size_t>(length) == sizeof next) return ENAMETOOLONG;
    const std::string_view named(next, static_cast<size_t>(length));
    // A link without a slash in its path is in the current folder: rfind's npos + 1 keeps none of it.
    const bool absolute = !named.empty() && named.front() == '/';
    target = absolute ? std::string(named) : target.substr(0, target.rfind('/') + 1).append(named);
  }
}

// Writes the whole file so that the old contents stay until the new ones
// are complete: into a new file beside it, flushed to the disk, then renamed
// over it with the old file's owner and permissions. Where the folder takes
// no new file, it is written in place. A folder is no file to write, and
// anything else but a regular file is not opened at all: a FIFO would hold
// the save until a reader came, a device would act on the bytes. Answers 0,
// an errno code or kNotRegularFile.
int writeWhole(const std::string& path, const char* data, size_t size) {
  if (badPath(path)) return EINVAL;
  // A link is kept a link: the file at its end is replaced, or made.
  std::string target;
  bool exists = false;
  struct stat old {};
  if (const int code = followLinks(path, target, exists, old); code != 0) return code;
  if (exists) {
    if (S_ISDIR(old.st_mode)) return EISDIR;
    if (!S_ISREG(old.st_mode)) return kNotRegularFile;
    // A file we may not write stays as it is, though the folder would let us replace it.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  }
  if (const int code = beyondSizeLimit(size); code != 0) return code;
  std::string temp;
  const int fd = createBeside(target, temp);
  if (fd < 0) return folderRefuses(errno) ? writeInPlace(target, exists, data, size) : errno;
  int code = writeAll(fd, data, size);
  if (code == 0 && exists) {
    // After the bytes, owner first: a write by anyone but root, and a change
    // of owner, clear the set-id bits that chmod restores. Only root may give
    // a file away; the group stays ours where we may not set it.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    ::fchmod(fd, old.st_mode & 07777);
  }
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  code = closeKeeping(fd, code);
  if (code == 0 && ::rename(temp.c_str(), target.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlink(temp.c_str());
    // A sticky folder lets us create a file but not replace another user's.
    return folderRefuses(code) && exists ? writeInPlace(target, true, data, size) : code;
  }
  return 0;
}

// An open file for reading and the size it had when it was opened.
struct ReadableFile {
  int fd = -1;
  uint64_t size = 0;
  ReadableFile() = default;
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;
  ~ReadableFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Answers 0 or an errno code.
int openForReading(const std::string& path, ReadableFile& file) {
  if (badPath(path)) return EINVAL;
  // O_NONBLOCK: opening a FIFO that has no writer must not hang.
  file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file.fd < 0) return errno;
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  file.size = static_cast<uint64_t>(info.st_size);
  return 0;
}

// Reads at most `limit` bytes from offset on into out. Answers 0 or an
// errno code; got counts the bytes read.
int readAt(const ReadableFile& file, uint64_t offset, char* out, size_t limit, size_t& got) {
  got = 0;
  while (got < limit) {
    const ssize_t n = ::pread(file.fd, out + got, limit - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

// Large enough that the system calls cost little beside the work on the
// bytes, small enough to keep a file of any size out of memory.
constexpr size_t kPiece = size_t{1} << 20;

struct PieceCount {
  uint64_t delivered = 0;
  bool ended = false;
};

// Hands the first `limit` bytes from `offset` on to piece(data, size) in
// consecutive pieces, until the end or until piece answers false. Never more
// than the size the file was opened with: a file that grows meanwhile is cut
// there, one that shrinks ends at its new end. Answers 0 or an errno code;
// delivered counts the bytes handed over, ended tells whether the reading
// came to the end rather than being stopped by piece.
template <class Piece>
int readPieces(const ReadableFile& file, uint64_t limit, Piece piece, PieceCount& count, uint64_t offset = 0) {
  count = {};
  const uint64_t wanted = std::min(limit, file.size - std::min(offset, file.size));
  const auto size = static_cast<size_t>(std::min<uint64_t>(wanted, kPiece));
  const auto buffer = std::make_unique_for_overwrite<char[]>(size);
  while (count.delivered < wanted) {
    size_t got = 0;
    const auto ask = static_cast<size_t>(std::min<uint64_t>(wanted - count.delivered, size));
    const int code = readAt(file, offset + count.delivered, buffer.get(), ask, got);
    if (code != 0) return code;
    if (got == 0) break;  // the file shrank
    count.delivered += got;
    if (!piece(buffer.get(), got)) return 0;
  }
  count.ended = true;
  return 0;
}

// Reads the whole file into out, uncached: the system need not keep it.
// Answers 0 or an errno code; out is empty on failure.
int readWhole(const std::string& path, Bytes& out) {
  Bytes().swap(out);
  ReadableFile file;
  int code = openForReading(path, file);
  if (code == 0 && file.size > out.max_size()) code = EFBIG;
  if (code == 0) {
    try {
      out.resize(static_cast<size_t>(file.size));
    } catch (const std::bad_alloc&) {
      code = ENOMEM;
    }
  }
  size_t got = 0;
  if (code == 0) code = readAt(file, 0, reinterpret_cast<char*>(out.data()), out.size(), got);
  if (code == 0) {
    out.resize(got);
    (void)::posix_fadvise(file.fd, 0, 0, POSIX_FADV_DONTNEED);
  } else {
    Bytes().swap(out);
  }
  return code;
}

std::string icuProblem(const char* what, UErrorCode status) {
  return std::string(what) + ": " + u_errorName(status);
}

// Follows a byte stream piece by piece and tells whether it is well-formed
// UTF-8 and, if not, at which byte it stops being so.
class Utf8Check {
 public:
  Utf8Check() {
    UErrorCode status = U_ZERO_ERROR;
    converter_.adoptInstead(ucnv_open("UTF-8", &status));
    if (U_SUCCESS(status)) {
      ucnv_setToUCallBack(converter_.getAlias(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    if (U_FAILURE(status)) problem_ = icuProblem("UTF-8 converter", status);
  }

  // Answers false once the verdict is in: the bytes so far are not UTF-8.
  bool feed(const char* data, size_t size) { return convert(data, data + size, false); }
  // The end of the stream: a character cut short is an error too.
  void finish() { convert(nullptr, nullptr, true); }
  // "" while the bytes are well-formed.
  const std::string& problem() const { return problem_; }

 private:
  bool convert(const char* source, const char* const end, bool last) {
    if (!problem_.empty()) return false;
    UChar scratch[1024];  // the UTF-16 is not needed, only the verdict
    UErrorCode status = U_ZERO_ERROR;
    do {
      // ASCII is UTF-8 as it stands: only the rest goes through the
      // converter, and never while it holds part of a character.
      UErrorCode ignored = U_ZERO_ERROR;
      if (ucnv_toUCountPending(converter_.getAlias(), &ignored) == 0) {
        const char* const other = firstNonAscii(source, end);
        consumed_ += static_cast<uint64_t>(other - source);
        source = other;
      }
      const char* const from = source;
      const char* const limit = source + std::min<std::ptrdiff_t>(end - source, kSlice);
      const bool flush = last && limit == end;
      do {
        status = U_ZERO_ERROR;
        UChar* target = scratch;
        ucnv_toUnicode(converter_.getAlias(), &target, std::end(scratch), &source, limit, nullptr, flush, &status);
      } while (status == U_BUFFER_OVERFLOW_ERROR);
      consumed_ += static_cast<uint64_t>(source - from);
    } while (U_SUCCESS(status) && source != end);
    if (U_SUCCESS(status)) return true;

    if (status != U_ILLEGAL_CHAR_FOUND && status != U_TRUNCATED_CHAR_FOUND && status != U_INVALID_CHAR_FOUND) {
      problem_ = icuProblem("UTF-8 converter", status);
      return false;
    }
    // The converter has consumed the offending bytes; step back over them.
    char offending[32];  // ICU keeps at most 32 offending bytes
    int8_t offendingLength = sizeof offending;
    UErrorCode ignored = U_ZERO_ERROR;
    ucnv_getInvalidChars(converter_.getAlias(), offending, &offendingLength, &ignored);
    if (U_FAILURE(ignored)) offendingLength = 0;
    const uint64_t at = consumed_ - static_cast<uint64_t>(offendingLength);
    problem_ = "The file is not valid UTF-8 (byte " + std::to_string(at) + ")";
    return false;
  }

  static const char* firstNonAscii(const char* p, const char* const end) {
    constexpr uint64_t kHighBits = 0x8080808080808080;
    for (uint64_t word = 0; end - p >= 8; p += 8) {
      std::memcpy(&word, p, 8);
      if (word & kHighBits) break;
    }
    while (p != end && static_cast<uint8_t>(*p) < 0x80) ++p;
    return p;
  }

  // Bytes that are not ASCII go to the converter in slices of this size.
  static constexpr std::ptrdiff_t kSlice = 4096;
  icu::LocalUConverterPointer converter_;
  uint64_t consumed_ = 0;
  std::string problem_;
};

// Decodes Mac OS Roman into UTF-8 piece by piece.
class MacRomanDecode {
 public:
  MacRomanDecode() {
    UErrorCode status = U_ZERO_ERROR;
    macRoman_.adoptInstead(ucnv_open("macintosh", &status));
    if (U_SUCCESS(status)) {
      ucnv_setToUCallBack(macRoman_.getAlias(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    if (U_FAILURE(status)) {
      problem_ = icuProblem("Mac OS Roman converter", status);
      return;
    }
    utf8_.adoptInstead(ucnv_open("UTF-8", &status));
    if (U_SUCCESS(status)) {
      ucnv_setFromUCallBack(utf8_.getAlias(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    if (U_FAILURE(status)) problem_ = icuProblem("UTF-8 converter", status);
  }

  // Hands the text of the next bytes to sink, slice by slice; last marks
  // the end of the stream. Answers false once decoding failed or sink
  // answered false.
  template <class Sink>
  bool feed(const char* source, size_t size, bool last, Sink sink) {
    if (!problem_.empty()) return false;
    const char* const end = source + size;
    do {
      const char* const limit = source + std::min(end - source, kSlice);
      const bool flush = last && limit == end;
      UErrorCode status = U_ZERO_ERROR;
      char* target = out_;
      ucnv_convertEx(utf8_.getAlias(), macRoman_.getAlias(), &target, std::end(out_), &source, limit, pivot_,
                     &pivotSource_, &pivotTarget_, std::end(pivot_), reset_, flush, &status);
      reset_ = false;
      if (U_FAILURE(status)) {
        problem_ = icuProblem("Mac OS Roman converter", status);
        return false;
      }
      if (target != out_ && !sink(std::string_view(out_, static_cast<size_t>(target - out_)))) return false;
    } while (source != end);
    return true;
  }
  const std::string& problem() const { return problem_; }

 private:
  icu::LocalUConverterPointer macRoman_;
  icu::LocalUConverterPointer utf8_;
  // A slice's text always fits the output, every byte being one character
  // of at most three UTF-8 bytes: no slice ends inside a character, and the
  // text is handed on in small steps, so a reader that stops early stops soon.
  static constexpr std::ptrdiff_t kSlice = 1024;
  UChar pivot_[kSlice];
  UChar* pivotSource_ = pivot_;
  UChar* pivotTarget_ = pivot_;
  char out_[3 * kSlice];
  bool reset_ = true;
  std::string problem_;
};

// How many leading bytes of well-formed UTF-8 end on a character boundary:
// a character cut at the end of a piece waits for the next piece.
size_t wholeCharacters(const char* data, size_t size) {
  size_t lead = size;
  while (lead > 0 && size - lead < 4 && (static_cast<uint8_t>(data[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return size;  // no lead byte: not UTF-8 after all, pass it on
  const auto first = static_cast<uint8_t>(data[lead - 1]);
  const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  return size - (lead - 1) < length ? lead - 1 : size;
}

void reportText(const std::string& problem) { u_Diag("getstringfromfile: Error #" + problem); }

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

bool f_ReadTextPieces(const std::string& path, const f_TextPiece& piece) {
  static const char kNothing = 0;
  ReadableFile file;
  int readCode = openForReading(path, file);
  PieceCount count;
  std::string problem;
  if (readCode == 0) {
    Utf8Check check;
    readCode = readPieces(file, UINT64_MAX, [&](const char* data, size_t size) { return check.feed(data, size); },
                          count);
    if (readCode == 0 && count.ended) check.finish();
    problem = readCode != 0 ? describe(readCode) : check.problem();
  } else {
    problem = describe(readCode);
  }

  if (problem.empty()) {
    std::string carry;  // the start of a character cut at the end of a piece
    const int code = readPieces(
        file, UINT64_MAX,
        [&](const char* data, size_t size) {
          std::string_view all(data, size);
          if (!carry.empty()) {
            carry.append(data, size);
            all = carry;
          }
          const size_t whole = wholeCharacters(all.data(), all.size());
          if (whole > 0 && !piece(all.substr(0, whole))) return false;
          carry = std::string(all.substr(whole));
          return true;
        },
        count);
    // Left over only when the file changed since it was checked.
    if (code == 0 && count.ended && !carry.empty()) piece(carry);
    if (code == 0) {
      f_LastTextEncoding = "NSUTF8StringEncoding";
      return true;
    }
    reportText(describe(code));
    f_LastTextEncoding = "Error: Unknown Encoding";
    return false;
  }
  reportText(problem);

  // Bytes already read are decoded again; only a failed read is retried.
  ReadableFile again;
  const ReadableFile& source = readCode != 0 ? again : file;
  int code = readCode != 0 ? openForReading(path, again) : 0;
  std::string secondProblem;
  if (code == 0) {
    MacRomanDecode decode;
    code = readPieces(
        source, UINT64_MAX, [&](const char* data, size_t size) { return decode.feed(data, size, false, piece); },
        count);
    if (code == 0 && count.ended) decode.feed(&kNothing, 0, true, piece);
    secondProblem = code != 0 ? describe(code) : decode.problem();
  } else {
    secondProblem = describe(code);
  }
  if (secondProblem.empty()) {
    f_LastTextEncoding = "NSMacOSRomanStringEncoding";
    return true;
  }
  reportText(secondProblem);
  f_LastTextEncoding = "Error: Unknown Encoding";
  return false;
}

std::string getstringfromfile(const std::string& path) {
  std::string text;
  const bool read = f_ReadTextPieces(path, [&text](std::string_view piece) {
    text.append(piece);
    return true;
  });
  return read ? text : std::string();
}

Int f_ReadBinaryPieces(const std::string& path, uint64_t limit, const f_BinaryPiece& piece) {
  return f_ReadBinaryPiecesAt(path, 0, limit, piece);
}

Int f_ReadBinaryPiecesAt(const std::string& path, uint64_t offset, uint64_t limit, const f_BinaryPiece& piece) {
  ReadableFile file;
  PieceCount count;
  int code = openForReading(path, file);
  if (code == 0) {
    code = readPieces(
        file, limit,
        [&piece](const char* data, size_t size) { return piece(reinterpret_cast<const uint8_t*>(data), size); },
        count, offset);
  }
  if (code != 0) {
    u_Diag("getbinaryfromfile: Error #" + describe(code));
    return static_cast<Int>(std::min(offset, file.size) + count.delivered);
  }
  (void)::posix_fadvise(file.fd, 0, 0, POSIX_FADV_DONTNEED);
  // The file's length: its size, unless it ended sooner than that.
  const uint64_t from = std::min(offset, file.size);
  const bool shrank = count.ended && count.delivered < std::min(limit, file.size - from);
  return static_cast<Int>(shrank ? from + count.delivered : file.size);
}

Bytes getbinaryfromfile(const std::string& path) {
  Bytes bytes;
  const int code = readWhole(path, bytes);
  if (code != 0) u_Diag("getbinaryfromfile: Error #" + describe(code));
  return bytes;
}

Int f_ReadHead(const std::string& path, size_t limit, Bytes& out, uint64_t& size) {
  Bytes().swap(out);
  size = 0;
  ReadableFile file;
  int code = openForReading(path, file);
  if (code == 0) {
    out.resize(static_cast<size_t>(std::min<uint64_t>(limit, file.size)));
    size_t got = 0;
    code = readAt(file, 0, reinterpret_cast<char*>(out.data()), out.size(), got);
    out.resize(got);
    size = file.size;
  }
  if (code != 0) Bytes().swap(out);
  return code;
}

void initqxtools() {
  u_Diag("initqxtools: Start.");
  // The hex tables of the utilities are made by the compiler: nothing to fill.
  ::srandom(static_cast<unsigned>(std::time(nullptr) & 0x7FFFFFFF));
  u_Diag("initqxtools: End.");
}
