/*
 * Tests the catalog module: f_CatLoad fills the shared f_Catalog vector from a directory,
 * f_FileAttributes reads one path into an f_CatItem, a set of name helpers derive visibility,
 * extension, type, filter matches and size text, and f_CatStr formats an entry as one display
 * line. f_CatLoad appends to the globals and does not replace them, so the Catalog fixture clears
 * the entries, status and count before and after each test, and loops clear them again between
 * cases. Each fixture test gets its own temporary folder. Helpers create files, folders and links
 * by name, and listed() turns entries back into short relative paths. The plain TEST cases run
 * pure functions on items built by hand, with no file system involved.
 */
#include "files/places.h"
#include "selector/catalog.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder per test, and an empty catalog before and after it.
class Catalog : public testing::Test {
 protected:
  void SetUp() override {
    // The catalog lives in globals that outlive a test, so a test must not start with entries or a
    // status left by the one before.
    clearCatalog();
  }
  void TearDown() override {
    clearCatalog();
    // VolumeFolderListsOnlyDirectoriesAndLinksWhateverTheFlags points the volumes path at the test
    // folder, and a later load must not treat its folder as a volume folder.
    f_SetVolumesPath("");
    // The error code is discarded so that TearDown never throws, even if the folder is already
    // gone.
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, ignored);  // so that the folder can be removed
  }
  // Resets exactly the three globals that f_CatLoad fills.
  static void clearCatalog() {
    f_Catalog.clear();
    f_CatStatus = 0;
    f_CatCount = 0;
  }

  // The test's folder, ending with "/".
  std::string dir() const { return dir_.string() + "/"; }
  std::string path(const std::string& name) const { return dir() + name; }
  // Writes size copies of 'x', so the file has exactly that many bytes. Opening the stream
  // truncates a file that already exists.
  void file(const std::string& name, size_t size = 0) const {
    std::ofstream(path(name), std::ios::binary) << std::string(size, 'x');
  }
  void folder(const std::string& name) const { fs::create_directories(path(name)); }
  void link(const std::string& name, const std::string& target) const { fs::create_symlink(target, path(name)); }

  // Each catalog entry as its path below the test's folder.
  std::vector<std::string> listed() const {
    std::vector<std::string> names;
    for (const f_CatItem& item : f_Catalog) {
      // rfind with start position 0 only tests whether Path begins with the test folder, so every
      // entry must lie below it.
      EXPECT_EQ(item.Path.rfind(dir(), 0), 0u) << item.Path;
      // Path after the folder, plus Name: a recursive load yields names such as "a/f.txt".
      names.push_back(item.Path.substr(dir().size()) + item.Name);
    }
    return names;
  }

 private:
  // Declared before dir_ on purpose: members are built in declaration order, and dir_ is computed
  // from folder_.path().
  TempFolder folder_;
  // parent_path of a path ending in "/" drops only the slash, so "/tmp/x/" becomes "/tmp/x".
  fs::path dir_ = fs::path(folder_.path()).parent_path();  // without the final "/"
};

using Names = std::vector<std::string>;

// The text that the catalog's "Error #" diagnostics embed for an errno value.
std::string errorText(int code) { return std::error_code(code, std::generic_category()).message(); }

// Code points of a line: the catalog's lines hold one per column.
size_t columns(const std::string& line) {
  size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so "é" (0xC3 0xA9) counts
  // once.
  for (const char c : line) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The font's codes 128 and up as characters of a String.
std::string glyphs(std::initializer_list<unsigned> codes) {
  std::string text;
  for (const unsigned code : codes) {
    // Two bytes per code: for example, 130 becomes 0xC2 0x82. Four codes therefore take eight
    // bytes, which is why the tests take substr(…, 8).
    text += static_cast<char>(0xC0 | code >> 6);
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
  return text;
}

std::string blanks(size_t n) { return std::string(n, ' '); }

// Local time for the test's duration.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // An optional, so that an unset TZ can be told apart from an empty one and restored as unset.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // tzset is called again after the variable changes back, so the local-time conversions that
  // follow see the restored zone.
  ~ScopedTimeZone() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// ------------------------------------------------------------------ loading

TEST_F(Catalog, LoadSortsByLowerCaseNameAndAppends) {
  for (const char* name : {"b.TXT", "A.bin", ".hidden", "Zeta", "_under", "\u00C4rger", "\u00E4b"}) file(name);
  // '_' sorts between the upper- and the lower-case letters, and "Ä" before "ä" byte by byte.
  const Names visible = {"_under", "A.bin", "b.TXT", "Zeta", "\u00E4b", "\u00C4rger"};

  // Not recursive, no dot files, no links, no filter: ".hidden" is left out and six entries
  // remain.
  f_CatLoad(dir(), false, false, false, "");
  EXPECT_EQ(listed(), visible);
  // A status of 1 marks a load that succeeded. f_CatPath takes the folder that was loaded.
  EXPECT_EQ(f_CatStatus, 1);
  EXPECT_EQ(f_CatCount, 6);
  EXPECT_EQ(f_CatPath, dir());

  // This load is not preceded by a clear and shows dot files. It appends 7 entries to the existing
  // 6, which gives the 13 checked below.
  f_CatLoad(dir(), false, true, false, "");
  Names both = visible;
  both.push_back(".hidden");
  both.insert(both.end(), visible.begin(), visible.end());
  EXPECT_EQ(listed(), both);
  EXPECT_EQ(f_CatCount, 13);
}

TEST_F(Catalog, LoadOfAFolderNamedWithoutItsSlashGivesEntriesAFolderPath) {
  file("a.txt");
  // The folder is named without its trailing slash, but entries still get a Path that ends in "/".
  f_CatLoad(dir().substr(0, dir().size() - 1), false, false, false, "");
  ASSERT_EQ(f_Catalog.size(), 1u);
  EXPECT_EQ(f_Catalog[0].Path, dir());
}

TEST_F(Catalog, FilterAndAliases) {
  folder("sub");
  file("x.bin");
  file("y.txt");
  link("lnk", "x.bin");
  struct Case {
    bool showAliases;
    const char* filter;
    Names expected;
  };
  // The filter is a comma-separated list of types. An empty filter keeps everything, "sym" matches
  // the link's "SYM " type regardless of case, and "," keeps nothing.
  const Case cases[] = {
      {false, "DIR,BIN", {"sub", "x.bin"}},
      {true, "", {"lnk", "sub", "x.bin", "y.txt"}},
      {true, "sym", {"lnk"}},
      {true, ",", {}},
  };
  for (const Case& c : cases) {
    clearCatalog();
    f_CatLoad(dir(), false, false, c.showAliases, c.filter);
    EXPECT_EQ(listed(), c.expected) << "filter \"" << c.filter << "\"";
    // The filter is kept in f_CatFilter exactly as it was given.
    EXPECT_EQ(f_CatFilter, c.filter);
  }
}

TEST_F(Catalog, LinksThatLeadNowhereAreSkipped) {
  file("ok.txt");
  link("kept", "ok.txt");
  link("gone", "nowhere");
  DiagCapture diag;
  // "gone" points at nothing and is dropped silently, with no diagnostic, while the working link
  // "kept" is listed.
  f_CatLoad(dir(), false, false, true, "");
  EXPECT_EQ(listed(), (Names{"kept", "ok.txt"}));
  EXPECT_EQ(diag.text(), "");
}

TEST_F(Catalog, RecursiveLoadEntersEachDirectoryOnce) {
  folder("a");
  file("a/f.txt");
  folder("b");
  struct Case {
    const char* link;
    const char* target;
    Names expected;
  };
  // In both cases the link itself is listed but never entered, so neither "a/loop/…" nor "c/f.txt"
  // appears.
  const Case cases[] = {
      {"a/loop", "..", {"a", "a/f.txt", "a/loop", "b"}},  // back up to the folder of the load
      {"c", "a", {"a", "a/f.txt", "b", "c"}},             // across to a folder already listed
  };
  // Each case creates its link, loads, and removes the link again, so the second case never sees
  // the first case's loop.
  for (const Case& c : cases) {
    link(c.link, c.target);
    clearCatalog();
    DiagCapture diag;
    f_CatLoad(dir(), true, false, true, "");
    EXPECT_EQ(listed(), c.expected) << c.link;
    EXPECT_EQ(f_CatStatus, 1);
    EXPECT_EQ(f_CatCount, static_cast<Int>(c.expected.size()));
    EXPECT_EQ(f_CatPath, dir());
    EXPECT_EQ(diag.text(), "");
    fs::remove(path(c.link));
  }

  // The filter decides what is listed, not where the load goes.
  clearCatalog();
  // "a" is not listed under the TEXT filter, yet the load still descends into it and finds f.txt.
  f_CatLoad(dir(), true, false, true, "TEXT");
  EXPECT_EQ(listed(), (Names{"a/f.txt"}));
}

TEST_F(Catalog, LoadOfAPathThatIsNoDirectory) {
  file("plain.txt");
  // A file with a slash, a file without one, and a missing path all fail in the same way.
  for (const std::string& target : {path("plain.txt") + "/", path("plain.txt"), path("missing") + "/"}) {
    clearCatalog();
    // Set to a sentinel value to show that a failed load leaves f_CatPath untouched.
    f_CatPath = "before";
    DiagCapture diag;
    f_CatLoad(target, false, false, false, "");
    EXPECT_EQ(diag.text(), "f_CatLoad: Path '" + target + "' does not exist.\n");
    // A status of -2 means the path is not a directory. An unreadable directory gives -1 instead,
    // as the next test checks.
    EXPECT_EQ(f_CatStatus, -2) << target;
    EXPECT_TRUE(f_Catalog.empty());
    EXPECT_EQ(f_CatCount, 0);
    EXPECT_EQ(f_CatPath, "before");
  }
}

TEST_F(Catalog, UnlistableDirectory) {
  folder("closed");
  file("closed/x.txt");
  fs::permissions(path("closed"), fs::perms::none);
  // Root, or a user with the right capabilities, can still open the folder. The permissions are
  // restored before the skip so that the folder can be cleaned up.
  if (DIR* open = ::opendir(path("closed").c_str())) {
    ::closedir(open);
    fs::permissions(path("closed"), fs::perms::owner_all);
    GTEST_SKIP() << "permissions do not keep this user out";
  }
  DiagCapture diag;
  f_CatLoad(path("closed/"), false, false, false, "");
  // opendir fails with EACCES, and the diagnostic embeds its message text.
  EXPECT_EQ(diag.text(), "f_CatLoad: Error #" + errorText(EACCES) + "\n");
  EXPECT_EQ(f_CatStatus, -1);
  fs::permissions(path("closed"), fs::perms::owner_all);
}

TEST_F(Catalog, VolumeFolderListsOnlyDirectoriesAndLinksWhateverTheFlags) {
  folder(".Hidden");
  folder("USB");
  link("Link", "USB");
  file("notes.txt");
  // With the volumes path set to the test folder, loading that folder takes the volume branch.
  f_SetVolumesPath(dir());
  DiagCapture diag;
  // Neither the dot-file flag nor the BIN filter applies here: ".Hidden" and the link are listed,
  // and only the plain file is ignored, one diagnostic per entry.
  f_CatLoad(dir(), false, false, false, "BIN");
  EXPECT_EQ(listed(), (Names{".Hidden", "Link", "USB"}));
  EXPECT_EQ(diag.text(),
            "f_CatLoad: Volume \u201E.Hidden\u201C of type \u201EDIR \u201C added to list\n"
            "f_CatLoad: Volume \u201ELink\u201C of type \u201ESYM \u201C added to list\n"
            "f_CatLoad: Volume \u201Enotes.txt\u201C of type \u201ETEXT\u201C ignored\n"
            "f_CatLoad: Volume \u201EUSB\u201C of type \u201EDIR \u201C added to list\n");

  // Volumes show their own symbol; a folder elsewhere its folder.
  const f_CatItem& usb = f_Catalog[2];
  // Column 52 is where the type starts in a plain 80-column line: 49 name columns, 1 read-only
  // mark, then two blanks.
  EXPECT_EQ(f_CatStr(usb, 80, true).substr(52, 4), "VOL ");
  // Without plain text, the type field holds four two-byte glyphs, that is, eight bytes starting
  // at byte 52.
  EXPECT_EQ(f_CatStr(usb, 80, false).substr(52, 8), glyphs({129, 131, 131, 132}));
  // The same item, once the volumes path is cleared, is shown as an ordinary folder.
  f_SetVolumesPath("");
  EXPECT_EQ(f_CatStr(usb, 80, true).substr(52, 4), "DIR ");
  EXPECT_EQ(f_CatStr(usb, 80, false).substr(52, 8), glyphs({130, 131, 131, 132}));
}

// --------------------------------------------------------------- attributes

TEST_F(Catalog, AttributesOfEachKind) {
  file("PROG.ASM", 5);
  file("readme", 1);
  folder("sub");
  link("toSub", "sub");
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  // Binding the socket creates a socket file in the folder, so that its attributes can be read.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Checked first, so that the strcpy into sun_path fits.
  ASSERT_LT(path("sock").size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path("sock").c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  struct Case {
    std::string path;
    const char* kind;
    Int kindNum;
    const char* type;
    const char* creator;
    Int size;  // -1: not checked
    bool alias;
  };
  const Case cases[] = {
      {path("PROG.ASM"), "NSFileTypeRegular", 1, "ASM ", "????", 5, false},
      {path("readme"), "NSFileTypeRegular", 1, "????", "????", 1, false},
      {path("sub"), "NSFileTypeDirectory", 2, "DIR ", "----", -1, false},
      {path("toSub"), "NSFileTypeSymbolicLink", 3, "SYM ", "----", 3, true},  // the link, not the folder
      {path("sock"), "NSFileTypeSocket", 4, "SOC ", "----", -1, false},
      {"/dev/null", "NSFileTypeCharacterSpecial", 5, "CHR ", "----", -1, false},
      {path("pipe"), "NSFileTypeUnknown", 0, "ILL ", "----", -1, false},
  };
  for (const Case& c : cases) {
    const f_CatItem item = f_FileAttributes(c.path);
    SCOPED_TRACE(c.path);
    // Name is everything after the last '/', and Path is everything up to and including it.
    EXPECT_EQ(item.Name, c.path.substr(c.path.rfind('/') + 1));
    EXPECT_EQ(item.Path, c.path.substr(0, c.path.rfind('/') + 1));
    EXPECT_EQ(item.Kind, c.kind);
    EXPECT_EQ(item.KindNum, c.kindNum);
    EXPECT_EQ(item.FileType, c.type);
    EXPECT_EQ(item.FileCreator, c.creator);
    if (c.size >= 0) {
      EXPECT_EQ(item.Size, c.size);
    }
    EXPECT_EQ(item.Alias, c.alias);
    EXPECT_FALSE(item.ReadOnly);
    EXPECT_FALSE(item.ExtHidden);
  }
  ::close(sock);
}

TEST_F(Catalog, AttributesOfAMissingPathAreTheDefaults) {
  DiagCapture diag;
  // A path that does not exist yields a default item and one ENOENT diagnostic, not an exception.
  const f_CatItem item = f_FileAttributes(path("missing.txt"));
  EXPECT_EQ(diag.text(), "f_FileAttributes: Error #" + errorText(ENOENT) + "\n");
  EXPECT_EQ(item.Name, "");
  EXPECT_EQ(item.Path, "");
  EXPECT_EQ(item.FileType, "");
  EXPECT_EQ(item.KindNum, 0);
  EXPECT_EQ(item.ModifiedStr, "");
  EXPECT_EQ(item.Created, item.Modified);
}

TEST_F(Catalog, DatesInLocalTimeAndMillisecondsSince2001) {
  constexpr Int k2001 = 978307200;  // 2001-01-01 00:00:00 UTC in Unix seconds
  struct Case {
    const char* zone;
    time_t seconds;
    long nanos;
    const char* text;
    Int millis;
  };
  // Worked example: 1680674828 − 978307200 = 702367628 s, which gives 702367628000 ms plus the 999
  // ms from 999999999 ns. Nanoseconds are truncated, not rounded. "CET-1" is one hour east of UTC,
  // so 07:07:08.
  const Case cases[] = {
      {"UTC0", 1680674828, 999999999, "05.04.2023 06:07:08", (1680674828 - k2001) * 1000 + 999},
      {"CET-1", 1680674828, 0, "05.04.2023 07:07:08", (1680674828 - k2001) * 1000},
      // Before 2001 the milliseconds still count up from the second before.
      {"UTC0", 946684799, 500000000, "31.12.1999 23:59:59", (946684799 - k2001) * 1000 + 500},
  };
  file("dated");
  for (const Case& c : cases) {
    ScopedTimeZone zone(c.zone);
    // Access and modification times are both set to the same instant. Flags 0 means a link would
    // be followed.
    const timespec times[2] = {{c.seconds, c.nanos}, {c.seconds, c.nanos}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("dated").c_str(), times, 0), 0);
    const f_CatItem item = f_FileAttributes(path("dated"));
    EXPECT_EQ(item.ModifiedStr, c.text) << c.zone;
    EXPECT_EQ(item.Modified, c.millis) << c.text;
  }
}

TEST_F(Catalog, CreationDateIsTheBirthTimeWhereThereIsOne) {
  using namespace std::chrono;
  const auto since2001 = [] {
    // The same epoch as the item's milliseconds, read from the system clock before and after the
    // file is made.
    return duration_cast<milliseconds>(system_clock::now() - sys_days{year{2001} / January / 1}).count();
  };
  const Int before = since2001();
  file("born");
  const Int after = since2001();
  // Moving the modification time to 2023 makes Created and Modified differ wherever a birth time
  // exists.
  const timespec past[2] = {{1680674828, 0}, {1680674828, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path("born").c_str(), past, 0), 0);
  const f_CatItem item = f_FileAttributes(path("born"));
  struct statx born;
  ASSERT_EQ(::statx(AT_FDCWD, path("born").c_str(), 0, STATX_BTIME, &born), 0);
  // Not every file system reports a birth time. Where there is none, the creation date falls back
  // to the modification date.
  if (born.stx_mask & STATX_BTIME) {
    // File systems stamp with the kernel's coarse clock, a tick behind the one read here.
    EXPECT_GE(item.Created, before - 1000);
    EXPECT_LE(item.Created, after);
    EXPECT_NE(item.CreatedStr, item.ModifiedStr);
  } else {
    EXPECT_EQ(item.Created, item.Modified);
    EXPECT_EQ(item.CreatedStr, item.ModifiedStr);
  }
}

TEST_F(Catalog, ImmutableFileIsReadOnly) {
  file("locked");
  const int fd = ::open(path("locked").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  // The comma operator sets the immutable bit only after the get succeeded. Setting it usually
  // needs extra privilege, so a failure skips the test.
  const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                   (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (!set) {
    ::close(fd);
    GTEST_SKIP() << "this file system or user cannot lock a file";
  }
  const f_CatItem item = f_FileAttributes(path("locked"));
  // The bit is cleared before the check below, so that a failed expectation cannot leave an
  // undeletable file behind.
  flags &= ~FS_IMMUTABLE_FL;
  ASSERT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
  ::close(fd);
  EXPECT_TRUE(item.ReadOnly);
}

// -------------------------------------------------------------------- names

TEST(CatalogNames, InvisibleNames) {
  struct Case {
    const char* name;
    bool invisible;
  };
  // A leading dot hides a name, including "."; a trailing dot or an empty name does not.
  // "Mach_kernel" shows that this name is matched with its exact case, and "Icon\r" ends with a
  // carriage return.
  const Case cases[] = {
      {".", true},           {".x", true},           {"x.", false},           {"", false},
      {"Thumbs.DB", true},   {"thumbs.db.x", false}, {"Icon\r", true},        {"Icon", false},
      {"mach_kernel", true}, {"Mach_kernel", false}, {"Synchronize! Volume ID", true},
  };
  for (const Case& c : cases) EXPECT_EQ(f_IsInvisibleName(c.name), c.invisible) << '"' << c.name << '"';
}

TEST(CatalogNames, ExtensionAndTheNameWithoutIt) {
  struct Case {
    const char* name;
    const char* extension;
    const char* without;
  };
  // Only the last dot counts. A leading dot makes the whole rest the extension, a trailing dot
  // gives an empty one, and a dot inside a folder name ("dir.d/") is not an extension.
  const Case cases[] = {
      {"a.b.c", "c", "a.b"},
      {"readme", "", "readme"},
      {".hidden", "hidden", ""},
      {"file.", "", "file"},
      {"dir.d/file", "", "dir.d/file"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f_Extension(c.name), c.extension) << c.name;
    EXPECT_EQ(f_NameWithoutExtension(c.name), c.without) << c.name;
  }
}

TEST(CatalogNames, TypeFromExtension) {
  struct Case {
    const char* name;
    const char* type;
  };
  const Case cases[] = {
      {"PROG.ASM", "ASM "},   {"readme", "????"},    {"photo.Jpeg", "JPEG"}, {"photo.jpg", "JPEG"},
      {"disk.vol", "VOLU"},   {"disk.qxfs", "VOLU"}, {"a.txt", "TEXT"},      {"a.ovr", "TEXT"},
      {"x.database", "DATB"}, {"x.graphic", "GRPH"}, {"a.tar.gz", "????"},   {"dir.txt/readme", "????"},
      {".txt", "TEXT"},       {"a.txt.", "????"},    {"x.fpbas", "FBAS"},    {"x.bas", "BAS "},
      {"letter.ba\u212A", "TEXT"},  // the Kelvin sign lower-cases to "k"
      // What the load selector's filter "BIN,OBJ" must show.
      {"prog.S19", "OBJ "},   {"prog.s28", "OBJ "},  {"prog.s37", "OBJ "},   {"prog.srec", "OBJ "},
      {"prog.mot", "OBJ "},   {"prog.HEX", "OBJ "},  {"prog.ihex", "OBJ "},  {"prog.elf", "BIN "},
      {"prog.s1", "????"},
  };
  for (const Case& c : cases) EXPECT_EQ(f_TypeFromExtension(c.name), c.type) << c.name;
}

TEST(CatalogNames, TypeMatches) {
  struct Case {
    const char* type;
    const char* filter;
    bool matches;
  };
  // The filter is split at commas, and each part matches if it is contained in the type regardless
  // of case: "ngf" matches "PNGf", and " " matches the padded "BIN " but not "TEXT". Empty parts
  // match nothing, while an empty filter matches everything.
  const Case cases[] = {
      {"TEXT", "", true},         {"BIN ", "bin", true}, {"DIR ", "DIR,BIN", true}, {"BIN ", "DIR,BIN", true},
      {"TEXT", "DIR,BIN", false}, {"BIN ", ",", false},  {"BIN ", "DIR,", false},   {"DIR ", ",DIR", true},
      {"PNGf", "ngf", true},      {"TEXT", " ", false},  {"BIN ", " ", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(f_TypeMatches(c.type, c.filter), c.matches) << '"' << c.type << "\" with \"" << c.filter << '"';
}

TEST(CatalogNames, SizeTextAtEachUnitBoundary) {
  struct Case {
    Int size;
    const char* text;
  };
  constexpr Int k = 1024;
  // Each unit starts at the next power of 1024, and the value is truncated to a whole number.
  // Bytes take "B " with a trailing blank, so they are as wide as the two-letter units. TB is the
  // largest unit, so 3000 TB stays as it is.
  const Case cases[] = {
      {0, "0 B "},
      {1023, "1023 B "},
      {k, "1 KB"},
      {k * k - 1, "1023 KB"},
      {k * k, "1 MB"},
      {5 * k * k, "5 MB"},
      {k * k * k - 1, "1023 MB"},
      {k * k * k, "1 GB"},
      {k * k * k * k - 1, "1023 GB"},
      {k * k * k * k, "1 TB"},
      {3000 * k * k * k * k, "3000 TB"},
  };
  for (const Case& c : cases) EXPECT_EQ(f_SizeText(c.size), c.text) << c.size;
}

// -------------------------------------------------------------------- lines

f_CatItem entry(const std::string& name, Int kindNum, const std::string& type, Int size, bool readOnly = false) {
  // Built by hand with a fixed path and date, so line formatting can be tested with no file behind
  // it.
  f_CatItem item;
  item.Name = name;
  item.Path = "/home/user/";
  item.KindNum = kindNum;
  item.FileType = type;
  item.Size = size;
  item.ModifiedStr = "05.04.2023 06:07:08";
  item.ReadOnly = readOnly;
  return item;
}

TEST(CatalogLine, EightyColumnsForEachKind) {
  struct Case {
    f_CatItem item;
    bool plain;
    std::string line;
  };
  const std::string date = "  05.04.2023";
  // An 80-column line holds 49 name columns, 1 read-only mark, 7 type, 8 size and 12 date columns,
  // 77 in all. 1536 bytes show as "1 KB". Folders and devices get a blank size. Unless plain text
  // is asked for, folders and links both show the glyph form.
  const Case cases[] = {
      {entry("prog.bin", 1, "BIN ", 1536), true, "prog.bin" + blanks(41) + " " + "  BIN  " + "    1 KB" + date},
      {entry("prog.bin", 1, "BIN ", 1536), false, "prog.bin" + blanks(41) + " " + "  BIN  " + "    1 KB" + date},
      {entry("Sources", 2, "DIR ", 4096), true, "Sources" + blanks(42) + " " + "  DIR  " + blanks(8) + date},
      {entry("Sources", 2, "DIR ", 4096), false,
       "Sources" + blanks(42) + " " + "  " + glyphs({130, 131, 131, 132}) + " " + blanks(8) + date},
      {entry("link", 3, "SYM ", 7), false,
       "link" + blanks(45) + " " + "  " + glyphs({130, 131, 131, 132}) + " " + blanks(8) + date},
      {entry("tty", 5, "CHR ", 0), false, "tty" + blanks(46) + " " + "  CHR  " + blanks(8) + date},
      {entry("safe.txt", 1, "TEXT", 1023, true), true, "safe.txt" + blanks(41) + "*" + "  TEXT " + " 1023 B " + date},
      {entry("safe.txt", 1, "TEXT", 1023, true), false,
       "safe.txt" + blanks(41) + glyphs({128}) + "  TEXT " + " 1023 B " + date},
  };
  for (const Case& c : cases) {
    const std::string line = f_CatStr(c.item, 80, c.plain);
    EXPECT_EQ(line, c.line) << c.item.Name << (c.plain ? " plain" : "");
    // Counts code points, so each glyph counts as one column even though it takes two bytes.
    EXPECT_EQ(columns(line), 77u);
  }
}

TEST(CatalogLine, NarrowWidthsAndAnyOtherWidthAsSixty) {
  const f_CatItem item = entry("abcdefghijklmnopqrst", 1, "TEXT", 1024 * 1024 - 1);
  // At width 60 the line holds 32 name columns, 1 mark, 6 type, 7 size and an 11-column date, 57
  // in all. Width 0 and width 100 are both drawn this way.
  const std::string sixty = "abcdefghijklmnopqrst" + blanks(12) + " " + " TEXT " + "1023 KB" + " 05.04.2023";
  struct Case {
    Int width;
    std::string line;
  };
  const Case cases[] = {
      // Six columns keep the last six characters of "1023 KB".
      {40, "abcdefghijklmno" + std::string(" ") + " TEXT " + "023 KB" + " 05.04.23"},
      {60, sixty},
      {100, sixty},
      {0, sixty},
  };
  for (const Case& c : cases) EXPECT_EQ(f_CatStr(item, c.width, true), c.line) << c.width;
}

TEST(CatalogLine, NameColumnCountsConvertedCharacters) {
  std::string accents, ligatures;
  for (int i = 0; i < 60; ++i) accents += "\u00E9";
  for (int i = 0; i < 30; ++i) ligatures += "\u0152";  // becomes "Oe"
  std::string accents49, ligatures49;
  for (int i = 0; i < 49; ++i) accents49 += "\u00E9";
  for (int i = 0; i < 24; ++i) ligatures49 += "Oe";
  ligatures49 += "O";
  struct Case {
    std::string name;
    std::string column;
  };
  // Sixty "é" are cut to 49 code points. Each "Œ" becomes two letters, so the 60 letters are cut
  // after 24 "Oe" and one "O". "e" plus a combining accent becomes a single "é" and is padded with
  // 48 blanks.
  const Case cases[] = {
      {accents, accents49},
      {ligatures, ligatures49},
      {"e\u0301", "\u00E9" + blanks(48)},  // composed first
  };
  for (const Case& c : cases) {
    const std::string line = f_CatStr(entry(c.name, 1, "TEXT", 0), 80, true);
    EXPECT_EQ(line.substr(0, c.column.size()), c.column);
    EXPECT_EQ(columns(line), 77u);
  }
}

TEST(CatalogLine, HiddenExtensionsUpToSixCharacters) {
  struct Case {
    const char* name;
    bool hidden;
    const char* shown;
    bool tooLong;
  };
  // The limit counts characters, not bytes: six "ä" are twelve bytes and are still hidden. Seven
  // characters are only reported when hiding was asked for, and a name with no extension is left
  // alone.
  const Case cases[] = {
      {"report.abcdef", true, "report", false},
      {"report.abcdefg", true, "report.abcdefg", true},
      {"report.abcdefg", false, "report.abcdefg", false},
      {"notes.\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4", true, "notes", false},  // six characters, twelve bytes
      {"readme", true, "readme", false},
  };
  for (const Case& c : cases) {
    f_CatItem item = entry(c.name, 1, "TEXT", 0);
    item.ExtHidden = c.hidden;
    DiagCapture diag;
    const std::string line = f_CatStr(item, 80, true);
    // Names are padded to their column, so the first double blank marks where the shown name ends.
    EXPECT_EQ(line.substr(0, line.find("  ")), c.shown);
    EXPECT_EQ(diag.text(), c.tooLong ? "f_CatStr: Extension too long to hide.\n" : "") << c.name;
  }
}

}  // namespace
