/*
 * Tests the savers setstringtofile and setbinarytofile, the whole-file readers getbinaryfromfile
 * and getstringfromfile, the piecewise readers f_ReadTextPieces, f_ReadBinaryPieces and
 * f_ReadBinaryPiecesAt, and the reset done by cpu_InitFileTable. The FileAccess tests each work in
 * a fresh directory. They check results with raw std::fstream reads that do not use the code under
 * test, and they compare the text captured by DiagCapture with the exact expected diagnostic.
 * Bodies that change process-wide state, such as resource limits, user identity or mount
 * namespaces, run in a forked child through inChild or childSays, so the parent's state stays as
 * it was. Text reads also check the global f_LastTextEncoding, which is set to a stale value
 * beforehand so that a read that fails to update it shows up.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "files/file_access.h"
#include "tests/support/capture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh directory of its own.
class FileAccess : public testing::Test {
 protected:

  // An empty name gives the directory followed by a separator, which the failure tests use to
  // point at the directory itself. A name holding a NUL keeps that NUL inside the returned string.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string dir() const { return dir_.string(); }

  // Independent of the code under test.
  static void writeRaw(const std::string& at, const std::string& bytes) {
    // Binary mode and trunc write the bytes exactly, with no newline translation, and shorten any
    // longer old file. The stream is a temporary, so a failure to open it goes unreported.
    std::ofstream(at, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string readRaw(const std::string& at) {
    std::ifstream in(at, std::ios::binary);
    // Reads up to the end of the stream. A missing or unreadable file gives an empty string, not
    // an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  TempFolder folder_;
  // Declared after folder_, so it is initialised only once the folder exists. parent_path of a
  // path that ends in a separator drops just that separator.
  fs::path dir_ = fs::path(folder_.path()).parent_path();  // without the final "/"
};

// Copies the chars one for one into a Bytes, NULs included, so test data can be written as string
// literals.
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The unit around which the piecewise-reader tests place their character and offset boundaries.
constexpr size_t kMiB = size_t{1} << 20;

// The diagnostic line of a failed operation.
std::string errorLine(const std::string& operation, int code) {
  // Builds the exact line a failing operation is expected to emit: the operation's name, ": Error
  // #", the generic-category message for the errno value, and a newline. For example,
  // errorLine("setstringtofile", ENOENT) gives the library's text for ENOENT after that prefix.
  return operation + ": Error #" + std::error_code(code, std::generic_category()).message() + "\n";
}

// ---------------------------------------------------------------- writing

TEST_F(FileAccess, WriteFailuresReportOneLineAndTheCode) {
  struct Case {
    std::string name;  // below the test directory
    int code;
  };
  // Each name makes the path unusable in a different way. The NUL case checks that the name is
  // refused as a whole instead of being cut short at the NUL.
  const Case cases[] = {
      {"missing/file.txt", ENOENT},
      {"", EISDIR},                      // the directory itself
      {std::string("a\0b", 3), EINVAL},  // must not write to "a" instead
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Each writer gets its own capture, so that the two operations' lines are compared
      // separately and cannot run together.
      DiagCapture diag;
      EXPECT_EQ(setstringtofile(path(c.name), "text"), c.code);
      EXPECT_EQ(diag.text(), errorLine("setstringtofile", c.code));
    }
    {
      DiagCapture diag;
      EXPECT_EQ(setbinarytofile(path(c.name), bytes("\x01\x02")), c.code);
      EXPECT_EQ(diag.text(), errorLine("setbinarytofile", c.code));
    }
  }
  // Neither the name cut at the NUL nor the missing folder may appear after the failed writes.
  EXPECT_FALSE(fs::exists(path("a")));
  EXPECT_FALSE(fs::exists(path("missing")));
}

TEST_F(FileAccess, WritingAgainReplacesTheContents) {
  DiagCapture diag;
  const std::string text = path("t.txt");
  // The long first text makes any leftover tail visible if a later, shorter save did not truncate
  // the file.
  ASSERT_EQ(setstringtofile(text, "a much longer first text\r"), 0);
  ASSERT_EQ(setstringtofile(text, "\xC3\xA4" "b"), 0);
  EXPECT_EQ(readRaw(text), "\xC3\xA4" "b");
  // An empty save must leave an existing file of length zero, not remove the file.
  ASSERT_EQ(setstringtofile(text, ""), 0);
  EXPECT_TRUE(fs::exists(text));
  EXPECT_EQ(fs::file_size(text), 0u);

  const std::string binary = path("b.bin");
  ASSERT_EQ(setbinarytofile(binary, Bytes(100, 0xEE)), 0);
  // A 2-byte save over 100 bytes must leave exactly those 2 bytes, the NUL among them.
  ASSERT_EQ(setbinarytofile(binary, Bytes{0, 1}), 0);
  EXPECT_EQ(readRaw(binary), std::string("\0\1", 2));
  EXPECT_EQ(diag.text(), "");
}

TEST_F(FileAccess, TextWithNulBytesIsWrittenWhole) {
  DiagCapture diag;
  // The text holds NULs in the middle and at the end, so a writer that stopped at the first NUL
  // would store only "a".
  const std::string text("a\0b\0", 4);
  ASSERT_EQ(setstringtofile(path("n.txt"), text), 0);
  EXPECT_EQ(readRaw(path("n.txt")), text);
  EXPECT_EQ(diag.text(), "");
}

// Runs body in a forked child and answers its exit status (-1 when it did
// not exit), so that limits and identities set there stay there. The alarm
// ends a child that blocks, so that a save that hangs fails the test instead.
int inChild(const std::function<int()>& body) {
  // Every process-wide change made by the body after the fork applies to the child alone.
  const pid_t child = fork();
  if (child == 0) {
    // SIGALRM's default action ends the child after 30 seconds. The parent then sees that the
    // child did not exit normally and answers -1.
    alarm(30);
    // _exit skips atexit handlers and static destructors, so the child does not run the test
    // framework's or the fixture's cleanup a second time. Only the low 8 bits of body()'s result
    // reach the parent.
    _exit(body());
  }
  int status = 0;
  // A failed fork, a failed wait and a child ended by a signal all answer -1, which no body's own
  // status can equal.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The same for a body that answers what went wrong ("" for nothing), which
// comes back through a pipe.
std::string childSays(const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    // The child keeps only the write end. The parent then gets end-of-file as soon as the child
    // exits.
    close(pipeEnds[0]);
    alarm(30);
    const std::string said = body();
    // A body that found nothing wrong writes zero bytes, so the parent reads an empty string.
    const bool sent = write(pipeEnds[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    _exit(sent ? 0 : 1);
  }
  // The parent must close its own write end. If it stayed open, read would never see end-of-file
  // and the loop would wait for ever.
  close(pipeEnds[1]);
  std::string said;
  char buffer[512];
  ssize_t got;
  while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  // If fork failed, no child ever held the pipe, so the read loop above has already returned at
  // once with nothing.
  if (child < 0 || waitpid(child, &status, 0) != child) return "no child";
  // A child stopped by its alarm or by a crash yields a non-empty message, so an EXPECT_EQ(said,
  // "") fails with a readable reason.
  if (WIFSIGNALED(status)) return said + "[ended by signal " + std::to_string(WTERMSIG(status)) + "]";
  return said;
}

using Writer = Int (*)(const std::string&, const std::string&);
// Adapters that give both savers one signature, so each test can loop over kWriters instead of
// repeating itself.
Int writeText(const std::string& at, const std::string& text) { return setstringtofile(at, text); }
Int writeBinary(const std::string& at, const std::string& text) { return setbinarytofile(at, bytes(text)); }
struct WriterCase {
  const char* operation;
  Writer write;
};
// Pairs each saver with the operation name that its diagnostic line starts with.
constexpr WriterCase kWriters[] = {{"setstringtofile", writeText}, {"setbinarytofile", writeBinary}};

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  // The order from directory_iterator is unspecified. Callers compare against at most one name,
  // where order cannot matter, and the comparisons catch leftover files the save might create
  // beside the target.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

TEST_F(FileAccess, WriteThatRunsOutOfSpaceLeavesTheOldFile) {
  // 64 KiB is far past the 4096-byte limit set in the child, so the save cannot complete.
  const std::string large(64 * 1024, 'n');
  for (const WriterCase& writer : kWriters) {
    for (const bool existed : {true, false}) {
      SCOPED_TRACE(std::string(writer.operation) + (existed ? " over an old file" : " of a new file"));
      const std::string target = path("saved");
      // Clears what the previous writer or case left behind, so that "of a new file" really starts
      // with no file.
      fs::remove(target);
      if (existed) writeRaw(target, "old contents");
      // The file size limit stands in for a full disk: past it, write fails with EFBIG.
      const int status = inChild([&] {
        // Without this, passing the size limit would raise SIGXFSZ and kill the child, instead of
        // letting write fail with EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        // The statuses 2, 3 and 4 tell apart a setup failure, a wrong return code and a wrong
        // diagnostic.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        DiagCapture diag;
        if (writer.write(target, large) != EFBIG) return 3;
        return diag.text() == errorLine(writer.operation, EFBIG) ? 0 : 4;
      });
      EXPECT_EQ(status, 0);
      // Checked in the parent after the child has ended: the old contents are intact and no other
      // name remains in the directory.
      if (existed) {
        EXPECT_EQ(readRaw(target), "old contents");
        EXPECT_EQ(namesIn(dir()), std::vector<std::string>{"saved"});
      } else {
        // A failed save of a new file must leave nothing behind, not even a partial file.
        EXPECT_EQ(namesIn(dir()), std::vector<std::string>{});
      }
    }
  }
}

TEST_F(FileAccess, SavingKeepsTheFilesPermissions) {
  struct Case {
    mode_t before;  // 0: no file before
    mode_t mask;
    mode_t after;
  };
  // A file that existed keeps its mode whatever the umask, including the set-user-ID bit in 04750.
  // A new file gets 0666 minus the umask: with 022 that is 0644, with 077 it is 0600, and with 0
  // it stays 0666.
  const Case cases[] = {
      {0600, 022, 0600}, {0640, 077, 0640}, {0755, 022, 0755}, {04750, 022, 04750},
      {0, 022, 0644},    {0, 077, 0600},    {0, 0, 0666},
  };
  DiagCapture diag;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "before " << c.before << ", umask " << c.mask);
    const std::string target = path("kept");
    fs::remove(target);
    if (c.before != 0) {
      writeRaw(target, "old");
      ASSERT_EQ(chmod(target.c_str(), c.before), 0);
    }
    // The umask is process-wide, so it is put back right after the save, before any ASSERT could
    // return early and leave it changed for later tests.
    const mode_t previous = umask(c.mask);
    const Int code = setbinarytofile(target, bytes("new"));
    umask(previous);
    ASSERT_EQ(code, 0);
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    // 07777 keeps the permission, set-ID and sticky bits and drops the file-type bits.
    EXPECT_EQ(after.st_mode & 07777, c.after);
    EXPECT_EQ(readRaw(target), "new");
  }
  EXPECT_EQ(diag.text(), "");
}

// Everything below folder by name: a link as "-> " and its target, a file as
// "= " and its contents, a folder as "/", anything else by its kind.
using Entries = std::map<std::string, std::string>;
Entries snapshot(const std::string& folder) {
  Entries all;
  // The default options of recursive_directory_iterator do not descend through links to folders,
  // so each link is recorded once and is not followed.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Names are relative to folder, such as "sub/link", so that they match the keys that make()
    // takes.
    const std::string name = entry.path().lexically_relative(folder).string();
    // symlink_status describes the entry itself, so a link is never reported as the kind of thing
    // it points to.
    const fs::file_status status = entry.symlink_status();
    switch (status.type()) {
      // read_symlink gives the target text as stored, not the resolved path, so relative and
      // absolute links stay distinct.
      case fs::file_type::symlink: all[name] = "-> " + fs::read_symlink(entry.path()).string(); break;
      case fs::file_type::directory: all[name] = "/"; break;
      // Only regular files are opened. A FIFO is never read here, which would otherwise block.
      case fs::file_type::regular: {
        std::ifstream in(entry.path(), std::ios::binary);
        all[name] = "= " + std::string(std::istreambuf_iterator<char>(in), {});
        break;
      }
      case fs::file_type::fifo: all[name] = "fifo"; break;
      case fs::file_type::socket: all[name] = "socket"; break;
      case fs::file_type::character: all[name] = "character device"; break;
      default: all[name] = "other"; break;
    }
  }
  return all;
}

// Makes what snapshot() would show; "@" in a link's target stands for folder.
void make(const std::string& folder, const Entries& entries) {
  // The order of the map's keys puts "sub" before "sub/link", so a folder always exists before
  // anything is made inside it.
  for (const auto& [name, what] : entries) {  // in order of names: a folder before what is in it
    const std::string at = folder + "/" + name;
    if (what == "/") {
      fs::create_directory(at);
    } else if (what.rfind("-> ", 0) == 0) {
      std::string target = what.substr(3);
      // Only the first "@" is replaced, which is enough for the single absolute target the cases
      // use.
      if (const size_t mark = target.find('@'); mark != std::string::npos) target.replace(mark, 1, folder);
      fs::create_symlink(target, at);
    } else {
      // Drops the "= " prefix and writes the rest as the file's contents.
      std::ofstream(at, std::ios::binary) << what.substr(2);
    }
  }
}

// Puts the real folder in place of "@" in the expected entries, matching what make() did to the
// links it created.
Entries withFolder(Entries entries, const std::string& folder) {
  for (auto& [name, what] : entries) {
    if (const size_t mark = what.find('@'); mark != std::string::npos) what.replace(mark, 1, folder);
  }
  return entries;
}

// n links l0 .. l(n-1) in a row, the last leading to "real".
Entries linkChain(int n) {
  Entries links;
  for (int i = 0; i < n; ++i) {
    // For n = 2 this gives l0 -> l1 and l1 -> real.
    links["l" + std::to_string(i)] = "-> " + (i + 1 < n ? "l" + std::to_string(i + 1) : "real");
  }
  return links;
}

Entries joined(Entries a, const Entries& b) {
  // insert keeps existing keys, so on a duplicate name the entry from a wins.
  a.insert(b.begin(), b.end());
  return a;
}

// A link stays a link: the file at the end of the chain is written, made
// where it is missing. A loop is refused, and nothing changes.
TEST_F(FileAccess, SavingThroughLinksWritesTheFileTheyLeadTo) {
  struct Case {
    const char* what;
    Entries before;
    std::string saved;  // the name written to
    int code;
    Entries after;
  };
  // Linux follows at most 40 links while resolving a path. The 40-link chain therefore reaches
  // "real", and the 41-link chain is expected to give ELOOP with "real" unchanged.
  const Case cases[] = {
      {"link to a file", {{"link", "-> real"}, {"real", "= old"}}, "link", 0,
       {{"link", "-> real"}, {"real", "= new"}}},
      {"dangling link, absolute", {{"link", "-> @/made"}}, "link", 0, {{"link", "-> @/made"}, {"made", "= new"}}},
      {"dangling link, relative to its own folder", {{"sub", "/"}, {"sub/link", "-> made"}}, "sub/link", 0,
       {{"sub", "/"}, {"sub/link", "-> made"}, {"sub/made", "= new"}}},
      {"chain through another folder",
       {{"first", "-> sub/second"}, {"sub", "/"}, {"sub/second", "-> ../real"}, {"real", "= old"}}, "first", 0,
       {{"first", "-> sub/second"}, {"sub", "/"}, {"sub/second", "-> ../real"}, {"real", "= new"}}},
      {"dangling chain", {{"first", "-> sub/second"}, {"sub", "/"}, {"sub/second", "-> ../made"}}, "first", 0,
       {{"first", "-> sub/second"}, {"sub", "/"}, {"sub/second", "-> ../made"}, {"made", "= new"}}},
      {"link into a missing folder", {{"link", "-> missing/made"}}, "link", ENOENT, {{"link", "-> missing/made"}}},
      {"loop of two", {{"a", "-> b"}, {"b", "-> a"}}, "a", ELOOP, {{"a", "-> b"}, {"b", "-> a"}}},
      {"link to itself", {{"self", "-> self"}}, "self", ELOOP, {{"self", "-> self"}}},
      {"forty links in a row", joined(linkChain(40), {{"real", "= old"}}), "l0", 0,
       joined(linkChain(40), {{"real", "= new"}})},
      {"forty-one links in a row", joined(linkChain(41), {{"real", "= old"}}), "l0", ELOOP,
       joined(linkChain(41), {{"real", "= old"}})},
  };
  int n = 0;
  for (const WriterCase& writer : kWriters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.operation) + ": " + c.what);
      // Each case of each writer gets its own numbered folder, so what one case made cannot affect
      // the next.
      const std::string folder = path(std::to_string(n++));
      fs::create_directory(folder);
      make(folder, c.before);
      DiagCapture diag;
      EXPECT_EQ(writer.write(folder + "/" + c.saved, "new"), c.code);
      EXPECT_EQ(diag.text(), c.code == 0 ? "" : errorLine(writer.operation, c.code));
      // The whole folder is compared, so a link replaced by a regular file, or a stray temporary,
      // fails the test as well as wrong contents would.
      EXPECT_EQ(snapshot(folder), withFolder(c.after, folder));
    }
  }
}

// What is neither a regular file nor a folder is never opened for writing:
// a FIFO without a reader would hold the save for ever, one with a reader
// would take the bytes, a device would act on them. Each save runs in a
// child, so that one that blocks ends with the child's alarm.
TEST_F(FileAccess, SavingRefusesWhatIsNoRegularFile) {
  ASSERT_EQ(mkfifo(path("lonely fifo").c_str(), 0666), 0);
  ASSERT_EQ(mkfifo(path("read fifo").c_str(), 0666), 0);
  // Opening read-only with O_NONBLOCK returns at once, without waiting for a writer. "read fifo"
  // then has a reader, so an open for writing would succeed and the bytes would go through.
  const int reader = open(path("read fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  fs::create_symlink("lonely fifo", path("link to fifo"));
  fs::create_directory(path("sub"));
  fs::create_directory_symlink("sub", path("link to folder"));
  // Binding the socket creates a socket entry at socketPath in the test directory.
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = path("socket");
  // sun_path must hold the path plus its terminating NUL, which the memcpy copies too.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // The null device, made here so that no system file is at stake.
  const bool device = mknod(path("null device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  // Without the node, the "null device" case is skipped below and not failed.
  if (!device) std::cout << "[ NOTE     ] no device case: making a device node needs privilege\n";

  struct Case {
    const char* name;
    int code;
  };
  // A link to a folder resolves to a directory and is expected to give EISDIR, while every other
  // special target gives f_NotRegularFile.
  const Case cases[] = {
      {"lonely fifo", f_NotRegularFile}, {"read fifo", f_NotRegularFile}, {"link to fifo", f_NotRegularFile},
      {"socket", f_NotRegularFile},      {"null device", f_NotRegularFile}, {"link to folder", EISDIR},
  };
  // Taken before any save, so the final comparison shows that no entry was replaced or added.
  const Entries before = snapshot(dir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!device && std::string(c.name) == "null device") continue;
    const std::string said = childSays([&] {
      std::string wrong;
      for (const WriterCase& writer : kWriters) {
        DiagCapture diag;
        const Int code = writer.write(path(c.name), "new");
        if (code != c.code) wrong += std::string(writer.operation) + " answered " + std::to_string(code) + "; ";
        // f_NotRegularFile has its own message. The errno-based cases use the standard line.
        const std::string line = c.code == f_NotRegularFile
                                     ? std::string(writer.operation) + ": Error #Not a regular file\n"
                                     : errorLine(writer.operation, c.code);
        if (diag.text() != line) wrong += "diagnostic \"" + diag.text() + "\"; ";
      }
      return wrong;
    });
    EXPECT_EQ(said, "");
  }
  EXPECT_EQ(snapshot(dir()), before);
  char got = 0;
  // A read of 0 (no writer) or -1 (no data) means nothing arrived. Only a return of 1 means a save
  // wrote to the FIFO.
  EXPECT_LE(read(reader, &got, 1), 0) << "bytes reached the FIFO's reader";
  close(reader);
  close(listener);
}

// Another user's view of the test's folder: root's rights would let a save
// make files anywhere, so the child takes the identity of "nobody".
bool becomeNobody() { return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0); }

TEST_F(FileAccess, FolderThatTakesNoNewFileIsWrittenInPlace) {
  struct Case {
    const char* what;
    mode_t folderMode, fileMode;  // fileMode 0: no file there
    const char* old;              // the file's contents before
    int code;
    const char* contents;  // of the file afterwards; nullptr: none there
  };
  // A closed folder (0555) lets no one create a name in it, so a save can succeed only by writing
  // into the existing file. The longer and shorter cases check that the file is both extended and
  // truncated. The read-only file must be refused even though its folder is open.
  const Case cases[] = {
      {"writable file, closed folder", 0555, 0666, "old", 0, "new"},
      {"longer file, closed folder", 0555, 0666, "old contents, longer", 0, "new"},
      {"shorter file, closed folder", 0555, 0666, "o", 0, "new"},
      {"new file, closed folder", 0555, 0, "", EACCES, nullptr},
      {"read-only file, open folder", 0777, 0444, "old", EACCES, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = path(c.what);
    fs::create_directory(folder);
    const std::string target = folder + "/file";
    for (const WriterCase& writer : kWriters) {
      if (c.fileMode != 0) {
        // The folder is opened first, so that rewriting the file for this writer is not blocked by
        // the previous writer's closed folder.
        chmod(folder.c_str(), 0755);
        writeRaw(target, c.old);
        ASSERT_EQ(chmod(target.c_str(), c.fileMode), 0);
      }
      ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
      // The child drops root through becomeNobody, because root would ignore the permission bits
      // this test depends on.
      const int status = inChild([&] {
        if (!becomeNobody()) return 2;
        DiagCapture diag;
        if (writer.write(target, "new") != c.code) return 3;
        return diag.text() == (c.code == 0 ? "" : errorLine(writer.operation, c.code)) ? 0 : 4;
      });
      EXPECT_EQ(status, 0) << writer.operation;
      // Reopens the folder, so the parent can read it and the fixture can remove it afterwards.
      chmod(folder.c_str(), 0755);
      if (c.contents) {
        EXPECT_EQ(readRaw(target), c.contents) << writer.operation;
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"file"});
      } else {
        // The new-file case expects an empty folder, with no partial file and no temporary.
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{});
      }
    }
  }
}

// Written in place, the old file changes only once the room for the new
// contents is certain: a save that cannot fit leaves it as it was. The full
// file system is a small one mounted where only this child sees it.
TEST_F(FileAccess, InPlaceSaveThatCannotFitLeavesTheOldFile) {
  std::string old(16 * 1024, '\0');
  // A varied byte pattern makes any partial overwrite of the old file detectable, where a constant
  // fill might hide one.
  for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i * 7 + i / 251);
  const std::string large(32 * 1024, 'n');
  struct Case {
    const char* what;
    bool fullDisk;  // else a file-size limit below the new size
    int code;
  };
  const Case cases[] = {{"file-size limit", false, EFBIG}, {"full file system", true, ENOSPC}};
  int n = 0;
  for (const WriterCase& writer : kWriters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.operation) + ", " + c.what);
      const std::string folder = path(std::to_string(n++));
      fs::create_directory(folder);
      const std::string closed = folder + "/closed", target = closed + "/file";
      const std::string said = childSays([&]() -> std::string {
        // The full-disk case needs root. The child enters a new mount namespace and marks "/" as
        // recursively private, so that the 64 KiB tmpfs mounted on the case folder is visible only
        // in the child. The file-size case mounts nothing.
        if (c.fullDisk && (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
                           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                           mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)) {
          return "skip";
        }
        // Made after the mount, so the folder and file live on the small file system.
        fs::create_directory(closed);
        writeRaw(target, old);
        if (chmod(target.c_str(), 0666) != 0) return "chmod";
        if (c.fullDisk) {
          struct statvfs space {};
          if (statvfs(folder.c_str(), &space) != 0) return "statvfs";
          const size_t room = 8 * 1024;  // less than the new contents need beyond the old file's blocks
          // f_bavail * f_frsize is the space available to unprivileged users. The filler takes all
          // of it but 8 KiB, so if 40 KiB were free the filler would be 32 KiB.
          writeRaw(folder + "/filler", std::string(space.f_bavail * space.f_frsize - room, 'f'));
          // Requires exactly room bytes to be left, so the case tests the intended shortage and
          // not some other amount.
          if (statvfs(folder.c_str(), &space) != 0 || space.f_bavail * space.f_frsize != room) return "filler";
        } else {
          std::signal(SIGXFSZ, SIG_IGN);
          const rlimit limit{4096, 4096};
          if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "setrlimit";
        }
        // The folder is closed and the identity dropped last, because "nobody" could not have done
        // the setup steps above.
        if (chmod(closed.c_str(), 0555) != 0 || !becomeNobody()) return "identity";
        std::string wrong;
        DiagCapture diag;
        // 32 KiB replaces a 16 KiB file. That is more than the 4096-byte limit, and more than the
        // 8 KiB left beyond the old file's blocks.
        const Int code = writer.write(target, large);
        if (code != c.code) wrong += "answered " + std::to_string(code) + "; ";
        if (diag.text() != errorLine(writer.operation, c.code)) wrong += "diagnostic \"" + diag.text() + "\"; ";
        const std::string now = readRaw(target);
        // Any change counts as a failure, whether truncation, growth or overwritten bytes. The
        // message reports the new size.
        if (now != old) wrong += "the old file changed: " + std::to_string(now.size()) + " bytes now; ";
        if (namesIn(closed) != std::vector<std::string>{"file"}) wrong += "more in the folder than the file; ";
        return wrong;
      });
      // In the full-disk case the mount, and everything under it, existed only in the child's
      // namespace, which is now gone.
      chmod(closed.c_str(), 0755);
      if (said == "skip") {
        std::cout << "[ SKIPPED  ] " << writer.operation << ", " << c.what
                  << ": mounting a small file system needs root\n";
        continue;
      }
      EXPECT_EQ(said, "");
    }
  }
}

// A file system that reserves no room (ramfs has no fallocate) still takes
// the save in place, longer or shorter than the old file.
TEST_F(FileAccess, InPlaceSaveWhereNoRoomCanBeReservedStillWrites) {
  struct Case {
    std::string old, contents;
  };
  // One case grows the file from 3 to 10000 bytes and the other shrinks it from 10000 to 3, both
  // inside a closed folder.
  const Case cases[] = {{"old", std::string(10000, 'n')}, {std::string(10000, 'o'), "new"}};
  int n = 0;
  for (const WriterCase& writer : kWriters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.operation) + ", " + std::to_string(c.old.size()) + " bytes before");
      const std::string folder = path(std::to_string(n++));
      fs::create_directory(folder);
      const std::string closed = folder + "/closed", target = closed + "/file";
      const std::string said = childSays([&]() -> std::string {
        // The same private-namespace setup as above, with ramfs in place of a size-limited tmpfs.
        if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("ramfs", folder.c_str(), "ramfs", 0, nullptr) != 0) {
          return "skip";
        }
        fs::create_directory(closed);
        writeRaw(target, c.old);
        if (chmod(target.c_str(), 0666) != 0 || chmod(closed.c_str(), 0555) != 0 || !becomeNobody()) return "setup";
        DiagCapture diag;
        std::string wrong;
        const Int code = writer.write(target, c.contents);
        if (code != 0) wrong += "answered " + std::to_string(code) + "; ";
        if (!diag.text().empty()) wrong += "diagnostic \"" + diag.text() + "\"; ";
        const std::string now = readRaw(target);
        // The whole file must equal the new contents, so a leftover tail from the longer old file
        // would fail the case.
        if (now != c.contents) wrong += "the file holds " + std::to_string(now.size()) + " bytes; ";
        return wrong;
      });
      if (said == "skip") {
        std::cout << "[ SKIPPED  ] mounting a file system without fallocate needs root\n";
        continue;
      }
      EXPECT_EQ(said, "");
    }
  }
}

// ---------------------------------------------------------------- binary

TEST_F(FileAccess, BinaryRoundTripKeepsEveryByteValue) {
  Bytes all;
  for (int round = 0; round < 3; ++round) {
    // Three rounds of 0 to 255 give 768 bytes, and the 5000 zeros bring the total to 5768.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
  }
  all.insert(all.end(), 5000, 0);  // trailing zeros must not be dropped
  DiagCapture diag;
  ASSERT_EQ(setbinarytofile(path("all.bin"), all), 0);
  // The round trip must give back the same length and values, the trailing zeros included.
  EXPECT_EQ(getbinaryfromfile(path("all.bin")), all);
  EXPECT_EQ(diag.text(), "");
}

TEST_F(FileAccess, EmptyFileGivesEmptyBytesSilently) {
  writeRaw(path("empty"), "");
  DiagCapture diag;
  // An empty file is a valid result, not an error, so no diagnostic may appear.
  EXPECT_TRUE(getbinaryfromfile(path("empty")).empty());
  EXPECT_EQ(diag.text(), "");
}

TEST_F(FileAccess, UnreadableBinaryReportsOneLine) {
  struct Case {
    std::string name;
    int code;
  };
  // "sub/" with a trailing separator names a directory. "plain/below" passes through a regular
  // file, which gives ENOTDIR. The NUL name must give EINVAL and not a read of "plain", which
  // exists.
  const Case cases[] = {
      {"missing.bin", ENOENT},
      {"", EISDIR},
      {"sub/", EISDIR},
      {"plain/below", ENOTDIR},
      {std::string("plain\0x", 7), EINVAL},
  };
  fs::create_directory(path("sub"));
  writeRaw(path("plain"), "data");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DiagCapture diag;
    EXPECT_TRUE(getbinaryfromfile(path(c.name)).empty());
    EXPECT_EQ(diag.text(), errorLine("getbinaryfromfile", c.code));
  }
}

TEST_F(FileAccess, FifoWithoutWriterDoesNotBlock) {
  // Opening a FIFO for reading without O_NONBLOCK waits for a writer. The test expects an empty
  // result and no diagnostic, and it must return to pass at all.
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  DiagCapture diag;
  EXPECT_TRUE(getbinaryfromfile(path("fifo")).empty());
  EXPECT_EQ(diag.text(), "");
}

// ---------------------------------------------------------------- text

TEST_F(FileAccess, TextIsUtf8ElseMacRoman) {
  const std::string utf8 = "NSUTF8StringEncoding";
  const std::string roman = "NSMacOSRomanStringEncoding";
  const std::string notUtf8 = "getstringfromfile: Error #The file is not valid UTF-8 (byte ";
  struct Case {
    std::string file, text, encoding, diag;
  };
  // An invalid file is decoded whole as Mac OS Roman, and the diagnostic gives the offset of the
  // first invalid byte. For "ab\xC0\x80" that is byte 2, and for the cut sequence after "abc" it
  // is byte 3.
  const Case cases[] = {
      {"", "", utf8, ""},
      {"Hello\rWorld", "Hello\rWorld", utf8, ""},
      {std::string("a\0b", 3), std::string("a\0b", 3), utf8, ""},
      {"\xEF\xBB\xBF" "x", "\xEF\xBB\xBF" "x", utf8, ""},                                          // a BOM stays
      {"\xC3\xA4\xE2\x82\xAC\xF4\x8F\xBF\xBF", "\xC3\xA4\xE2\x82\xAC\xF4\x8F\xBF\xBF", utf8, ""},  // up to U+10FFFF
      {"\x8A\x9A", "\xC3\xA4\xC3\xB6", roman, notUtf8 + "0)\n"},                                   // äö
      {"ab\xC0\x80", "ab\xC2\xBF\xC3\x84", roman, notUtf8 + "2)\n"},                               // overlong NUL
      {"ab\xED\xA0\x80", "ab\xC3\x8C\xE2\x80\xA0\xC3\x84", roman, notUtf8 + "2)\n"},               // surrogate
      {"abc\xE2\x82", "abc\xE2\x80\x9A\xC3\x87", roman, notUtf8 + "3)\n"},                         // cut at the end
      {"a\xF4\x90\x80\x80", "a\xC3\x99\xC3\xAA\xC3\x84\xC3\x84", roman, notUtf8 + "1)\n"},         // above U+10FFFF
      {"\xDB\xF0", "\xE2\x82\xAC\xEF\xA3\xBF", roman, notUtf8 + "0)\n"},                           // euro, Apple logo
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    const std::string at = path("t" + std::to_string(n++));
    writeRaw(at, c.file);
    // The stale value shows whether the read really set the encoding, rather than leaving a result
    // from an earlier call.
    f_LastTextEncoding = "stale";
    DiagCapture diag;
    EXPECT_EQ(getstringfromfile(at), c.text);
    EXPECT_EQ(f_LastTextEncoding, c.encoding);
    EXPECT_EQ(diag.text(), c.diag);
  }
}

TEST_F(FileAccess, LargeTextsAcrossConversionChunks) {
  // A valid two-byte character straddling the first MiB.
  std::string valid(kMiB - 1, 'a');
  valid += "\xC3\xA4";
  valid += std::string(kMiB, 'b');
  writeRaw(path("valid"), valid);
  f_LastTextEncoding = "stale";
  {
    DiagCapture diag;
    EXPECT_EQ(getstringfromfile(path("valid")), valid);
    EXPECT_EQ(f_LastTextEncoding, "NSUTF8StringEncoding");
    EXPECT_EQ(diag.text(), "");
  }

  // Mac OS Roman grows to two bytes per character; the bad byte lies in the
  // third MiB.
  std::string roman(3 * kMiB, '\x8A');
  roman[2 * kMiB + 5] = '\x80';
  std::string decoded;
  for (size_t i = 0; i < roman.size(); ++i) decoded += i == 2 * kMiB + 5 ? "\xC3\x84" : "\xC3\xA4";
  writeRaw(path("roman"), roman);
  DiagCapture diag;
  EXPECT_EQ(getstringfromfile(path("roman")), decoded);
  EXPECT_EQ(f_LastTextEncoding, "NSMacOSRomanStringEncoding");
  // 0x8A is a UTF-8 continuation byte, so the file is already invalid at byte 0 even though the
  // odd byte lies much later.
  EXPECT_EQ(diag.text(), "getstringfromfile: Error #The file is not valid UTF-8 (byte 0)\n");
}

TEST_F(FileAccess, UnreadableTextReportsBothAttempts) {
  struct Case {
    std::string name;
    int code;
  };
  const Case cases[] = {{"missing.txt", ENOENT}, {"", EISDIR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set to a valid name first, so that the test sees it replaced by the error marker.
    f_LastTextEncoding = "NSUTF8StringEncoding";
    DiagCapture diag;
    EXPECT_EQ(getstringfromfile(path(c.name)), "");
    EXPECT_EQ(f_LastTextEncoding, "Error: Unknown Encoding");
    // Two identical lines are expected for the one failed read.
    EXPECT_EQ(diag.text(), errorLine("getstringfromfile", c.code) + errorLine("getstringfromfile", c.code));
  }
}

// ---------------------------------------------------------------- in pieces

// The pieces a reader hands over, kept in order.
struct Pieces {
  std::vector<std::string> parts;
  std::string joined() const {
    std::string all;
    for (const auto& part : parts) all += part;
    return all;
  }
};

// UTF-8 continuation bytes have 10 in their top two bits. For example, 0xA4 & 0xC0 is 0x80.
bool continuationByte(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

TEST_F(FileAccess, TextPiecesEndOnCharacterBoundaries) {
  // Two-, three- and four-byte characters cut by the reader's piece size.
  std::string text(kMiB - 1, 'a');
  text += "\xC3\xA4";
  text += std::string(kMiB - 3, 'b');
  text += "\xE2\x82\xAC";
  text += std::string(kMiB - 2, 'c');
  text += "\xF0\x9F\x98\x80" "d";
  writeRaw(path("t"), text);
  f_LastTextEncoding = "stale";
  DiagCapture diag;
  Pieces pieces;
  EXPECT_TRUE(f_ReadTextPieces(path("t"), [&](std::string_view piece) {
    pieces.parts.emplace_back(piece);
    return true;
  }));
  EXPECT_EQ(pieces.joined(), text);
  // More than two pieces shows that the 3 MiB text really was split several times.
  EXPECT_GT(pieces.parts.size(), 2u);
  for (const auto& part : pieces.parts) {
    ASSERT_FALSE(part.empty());
    // No piece may begin inside a character, which would mean its start was left in the previous
    // piece.
    EXPECT_FALSE(continuationByte(part.front()));
    // A piece that ends in a multi-byte character holds all of it.
    size_t lead = part.size() - 1;
    while (lead > 0 && continuationByte(part[lead])) --lead;
    // The loop above has walked back to the last byte that is not a continuation byte.
    const auto first = static_cast<uint8_t>(part[lead]);
    // The lead byte gives the character's length. A piece that ends with the three bytes of the 2
    // * kMiB - 2 character has its lead byte 0xE2 at size - 3, so length 3 must equal size - lead.
    const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    EXPECT_EQ(part.size() - lead, length);
  }
  EXPECT_EQ(f_LastTextEncoding, "NSUTF8StringEncoding");
  EXPECT_EQ(diag.text(), "");
}

TEST_F(FileAccess, TextPiecesFindTheFirstBadByteAnywhere) {
  // Where the UTF-8 breaks, in pieces of the reader and across them.
  struct Case {
    size_t at;
    std::string bad;
  };
  // The cut character at kMiB - 1 starts validly, and the break shows only at the "x" in the next
  // MiB. The reported offset must still be kMiB - 1, where the character began.
  const Case cases[] = {
      {0, "\x80"},
      {kMiB - 1, "\xFF"},
      {kMiB - 1, "\xE2\x82" "x"},  // cut character straddling the first piece
      {kMiB, "\xC0\x80"},
      {2 * kMiB + 3, "\xED\xA0\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    std::string file(c.at, 'a');
    file += c.bad;
    file += std::string(100, 'z');
    writeRaw(path("t"), file);
    DiagCapture diag;
    Pieces pieces;
    EXPECT_TRUE(f_ReadTextPieces(path("t"), [&](std::string_view piece) {
      pieces.parts.emplace_back(piece);
      return true;
    }));
    EXPECT_EQ(diag.text(),
              "getstringfromfile: Error #The file is not valid UTF-8 (byte " + std::to_string(c.at) + ")\n");
    EXPECT_EQ(f_LastTextEncoding, "NSMacOSRomanStringEncoding");
    // Mac OS Roman keeps ASCII and gives every other byte one character.
    const std::string decoded = pieces.joined();
    // The ASCII before the bad byte comes through unchanged, whichever encoding is used.
    EXPECT_EQ(decoded.substr(0, c.at), file.substr(0, c.at));
    // The 100 trailing bytes are ASCII too, so the converted output must end with them.
    EXPECT_EQ(decoded.substr(decoded.size() - 100), std::string(100, 'z'));
  }
}

TEST_F(FileAccess, TextPiecesStopWhenAsked) {
  writeRaw(path("ascii"), std::string(3 * kMiB, 'a'));
  writeRaw(path("roman"), std::string(3 * kMiB, '\x8A'));
  for (const char* name : {"ascii", "roman"}) {
    SCOPED_TRACE(name);
    DiagCapture quiet;
    int calls = 0;
    // The callback always answers false, so the reader must stop after the first piece and still
    // answer true. This holds for both the UTF-8 path and the Mac OS Roman path.
    EXPECT_TRUE(f_ReadTextPieces(path(name), [&](std::string_view) { return ++calls == 0; }));
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(FileAccess, TextPiecesOfAnUnreadableFileReportBothAttempts) {
  DiagCapture diag;
  int calls = 0;
  // The callback must never run for a file that cannot be opened, and the reader answers false.
  EXPECT_FALSE(f_ReadTextPieces(path("missing"), [&](std::string_view) { return ++calls > 0; }));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(f_LastTextEncoding, "Error: Unknown Encoding");
  EXPECT_EQ(diag.text(), errorLine("getstringfromfile", ENOENT) + errorLine("getstringfromfile", ENOENT));
}

TEST_F(FileAccess, BinaryPiecesStopAtTheLimitAndAnswerTheFileLength) {
  std::string file(2 * kMiB + 17, '\0');
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7 + i / 251);
  writeRaw(path("b"), file);
  writeRaw(path("empty"), "");
  struct Case {
    const char* name;
    uint64_t limit;
    // With stopAfter 1 the callback answers false on the first piece. The expected kMiB bytes show
    // that the first piece is exactly 1 MiB.
    int stopAfter;     // pieces before piece answers false; -1 never
    size_t delivered;  // bytes handed over
    Int length;
  };
  const auto size = static_cast<Int>(file.size());
  // The limit caps the bytes handed over, but the answer is always the file's full length. Limit 0
  // delivers nothing and still answers 2 * kMiB + 17. The empty file answers 0.
  const Case cases[] = {
      {"b", UINT64_MAX, -1, file.size(), size},
      {"b", file.size() + 1, -1, file.size(), size},
      {"b", kMiB + 1, -1, kMiB + 1, size},
      {"b", 1, -1, 1, size},
      {"b", 0, -1, 0, size},
      {"b", UINT64_MAX, 1, kMiB, size},
      {"empty", UINT64_MAX, -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.limit));
    DiagCapture diag;
    std::string got;
    int pieces = 0;
    EXPECT_EQ(f_ReadBinaryPieces(path(c.name), c.limit,
                                 [&](const uint8_t* data, size_t n) {
                                   got.append(reinterpret_cast<const char*>(data), n);
                                   // Answers false once the count reaches stopAfter. With -1 the
                                   // count never gets there.
                                   return ++pieces != c.stopAfter;
                                 }),
              c.length);
    EXPECT_EQ(got, file.substr(0, c.delivered));
    EXPECT_EQ(diag.text(), "");
  }
}

TEST_F(FileAccess, BinaryPiecesFromAnOffsetStayInsideTheFile) {
  std::string file(kMiB + 9, '\0');
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 13 + i / 241);
  writeRaw(path("b"), file);
  struct Case {
    uint64_t offset, limit;
    size_t delivered;  // bytes from the offset on
  };
  // An offset at or past the end delivers nothing but still answers the full length. The case with
  // offset and limit both at UINT64_MAX, whose sum would wrap around in 64 bits, must also deliver
  // nothing.
  const Case cases[] = {
      {0, UINT64_MAX, file.size()},
      {1, kMiB + 5, kMiB + 5},  // more than one piece
      {file.size() - 5, UINT64_MAX, 5},
      {file.size() - 5, 2, 2},
      {file.size(), UINT64_MAX, 0},
      {file.size() + 1, UINT64_MAX, 0},
      {UINT64_MAX, UINT64_MAX, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.limit));
    DiagCapture diag;
    std::string got;
    EXPECT_EQ(f_ReadBinaryPiecesAt(path("b"), c.offset, c.limit,
                                   [&](const uint8_t* data, size_t n) {
                                     got.append(reinterpret_cast<const char*>(data), n);
                                     return true;
                                   }),
              static_cast<Int>(file.size()));
    // substr would throw for an offset past the end, so the empty cases compare against ""
    // directly.
    EXPECT_EQ(got, c.delivered == 0 ? "" : file.substr(c.offset, c.delivered));
    EXPECT_EQ(diag.text(), "");
  }
}

TEST_F(FileAccess, BinaryPiecesOfAnUnreadableFileReportOneLine) {
  DiagCapture diag;
  // A missing file answers 0 and reports under the getbinaryfromfile name, the same as the
  // whole-file reader.
  EXPECT_EQ(f_ReadBinaryPieces(path("missing"), UINT64_MAX, [](const uint8_t*, size_t) { return true; }), 0);
  EXPECT_EQ(diag.text(), errorLine("getbinaryfromfile", ENOENT));
}

// ---------------------------------------------------------------- file table

TEST(FileTable, SixteenClosedSlotsAfterInit) {
  // Slots 3 and 15 are dirtied first, so that the reset must clear values that were set and not
  // just find them already zero.
  cpu_Files[3].FileIsOpen = true;
  cpu_Files[3].Position = 7;
  cpu_Files[3].BufferModified = true;
  cpu_Files[3].Buffer.Elements = {1, 2, 3};
  cpu_Files[15].Info.Name = "x";
  cpu_Files[15].Info.ReadOnly = true;
  cpu_Files[15].Info.Size = 9;

  // The dates are the program's clock, held still here: the system's second
  // (time()) and its milliseconds come from clocks that may disagree at a
  // second's turn, which made this test fail now and then.
  const ManualClock clock(123456789);
  // Runs while the clock is held, so every slot gets the same creation time.
  cpu_InitFileTable();

  ASSERT_EQ(cpu_Files.size(), 16u);
  for (const cpu_File& f : cpu_Files) {
    EXPECT_TRUE(f.Buffer.Elements.empty());
    // -1 is the position of a slot that is not open.
    EXPECT_EQ(f.Position, -1);
    EXPECT_FALSE(f.FileIsOpen);
    EXPECT_FALSE(f.BufferModified);
    const f_CatItem& i = f.Info;
    for (const std::string* s :
         {&i.Name, &i.Path, &i.Kind, &i.FileType, &i.FileCreator, &i.CreatedStr, &i.ModifiedStr}) {
      EXPECT_EQ(*s, "");
    }
    EXPECT_EQ(i.KindNum, 0);
    EXPECT_EQ(i.Size, 0);
    EXPECT_FALSE(i.ExtHidden || i.ReadOnly || i.Invisible || i.Alias);
    // Both dates come from the held clock, so each must equal 123456789 exactly.
    EXPECT_EQ(i.Created, 123456789);
    EXPECT_EQ(i.Modified, i.Created);
  }
}

}  // namespace
