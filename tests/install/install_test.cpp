// The installed program: `cmake --install` into a folder of the test's own,
// then the tree is checked the way a desktop and a user meet it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QMimeDatabase>
#include <QSettings>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_folder.h"
#include "util/hex.h"

namespace fs = std::filesystem;

namespace {

// Result of one command: everything it printed and its exit code. The status stays -1 when the
// pipe cannot be opened or the command does not end with an exit of its own, for instance when a
// signal kills it.
struct Shell {
  std::string out;
  int status = -1;
};

// Runs a shell command; standard error joins standard output.
Shell shell(const std::string& command) {
  Shell run;
  // The " 2>&1" goes inside the command text, so the shell sends standard error into the same
  // pipe; error messages then show up in the out text that failed assertions print.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  // If popen fails, the result has empty output and status -1, which every status check below
  // counts as a failure.
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  // pclose gives a wait status, not an exit code; WIFEXITED/WEXITSTATUS turn a normal exit into
  // 0..255 and map any other ending to -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Single quotes make the shell read a path that contains blanks as one word, for example '/tmp/a
// b/prefix'.
std::string inQuotes(const fs::path& path) { return "'" + path.string() + "'"; }

// The file is read whole in binary mode. A file that cannot be opened gives an empty string, not
// an error, so comparisons with it simply fail.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Installed : public testing::Test {
 protected:
  // Runs once before the suite's first test, so the install happens once for all tests. A failure
  // is only recorded here; each test reports it in SetUp together with the install log.
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    const Shell run = shell(std::string(QUORVEL_CMAKE) + " --install " + inQuotes(QUORVEL_BUILD_DIR) + " --prefix " +
                          inQuotes(prefix()));
    installed_ = run.status == 0;
    installLog_ = new std::string(run.out);
  }
  // The pointers are reset to null so that a repeated run of the suite starts over with a fresh
  // folder and log.
  static void TearDownTestSuite() {
    delete folder_;
    delete installLog_;
    folder_ = nullptr;
    installLog_ = nullptr;
  }
  // A failed install stops each test at once and prints the cmake output, so the file checks do
  // not stack up failures that say nothing.
  void SetUp() override { ASSERT_TRUE(installed_) << *installLog_; }

  // The prefix passed to --install lies inside the test's temporary folder, and every path below
  // is derived from it.
  static fs::path prefix() { return fs::path(folder_->path()) / "prefix"; }
  static fs::path data() { return prefix() / "share" / "quorvel"; }
  static fs::path source() { return QUORVEL_SOURCE_DIR; }

  static inline TempFolder* folder_ = nullptr;
  static inline bool installed_ = false;
  static inline std::string* installLog_ = nullptr;
};

TEST_F(Installed, EveryResourceLandsInTheDataFolder) {
  size_t files = 0;
  // Each regular file under the source tree's resources must appear at the same relative path
  // under share/quorvel with identical bytes. Shell scripts are skipped because they are build
  // scripts, which is checked below.
  for (const auto& entry : fs::recursive_directory_iterator(source() / "resources")) {
    if (!entry.is_regular_file() || entry.path().extension() == ".sh") continue;
    const fs::path relative = fs::relative(entry.path(), source() / "resources");
    SCOPED_TRACE(relative.string());
    ++files;
    ASSERT_TRUE(fs::is_regular_file(data() / relative));
    EXPECT_EQ(contents(data() / relative), contents(entry.path()));
  }
  // Without this check, an empty or moved resources folder would let the loop pass without
  // checking anything.
  EXPECT_GT(files, 0u);
  EXPECT_FALSE(fs::exists(data() / "ZendrikLibrary" / "make_sample.sh")) << "a build script is no resource";
  EXPECT_TRUE(fs::is_regular_file(prefix() / "bin" / "quorvel"));
}

TEST_F(Installed, DesktopEntryNamesTheProgramItsIconAndDeclaredTypes) {
  const fs::path entry = prefix() / "share" / "applications" / "quorvel.desktop";
  // The validator must both exit with 0 and print nothing, so warnings fail the test too.
  const Shell validation = shell("desktop-file-validate " + inQuotes(entry));
  EXPECT_EQ(validation.status, 0) << validation.out;
  EXPECT_EQ(validation.out, "");

  QSettings desktop(QString::fromStdString(entry.string()), QSettings::IniFormat);
  desktop.beginGroup("Desktop Entry");
  // Exec is split at blanks: the first word names the program under prefix/bin and a field code
  // such as %F must be present. For example, "quorvel %F" gives ["quorvel", "%F"].
  const QStringList exec = desktop.value("Exec").toString().split(' ');
  ASSERT_FALSE(exec.isEmpty());
  EXPECT_TRUE(fs::is_regular_file(prefix() / "bin" / exec.first().toStdString()));
  EXPECT_TRUE(exec.contains("%F")) << "files opened from a file manager reach the program";
  const std::string icon = desktop.value("Icon").toString().toStdString();
  for (const char* size : {"48x48", "128x128", "256x256"})
    EXPECT_TRUE(fs::is_regular_file(prefix() / "share/icons/hicolor" / size / "apps" / (icon + ".png"))) << size;
  EXPECT_TRUE(fs::is_regular_file(prefix() / "share/icons/hicolor/scalable/apps" / (icon + ".svg")));

  // MimeType is a list that ends with ';', and SkipEmptyParts drops the empty last piece:
  // "a/x;b/y;" gives [a/x, b/y].
  const QStringList types = desktop.value("MimeType").toString().split(';', Qt::SkipEmptyParts);
  EXPECT_FALSE(types.isEmpty());
  const std::string declared = contents(prefix() / "share/mime/packages/quorvel.xml");
  for (const QString& type : types) {
    EXPECT_NE(type, "application/octet-stream") << "would offer the program for every file";
    // This is a plain substring search for the type attribute in the package XML, so a type must
    // be declared with exactly this spelling.
    EXPECT_NE(declared.find("<mime-type type=\"" + type.toStdString() + "\""), std::string::npos)
        << type.toStdString() << " is listed but not declared";
  }
}

// The file types as a desktop sees them once the package's declarations are
// merged into the system's database.
TEST_F(Installed, FileTypesAreRecognisedByNameAndContent) {
  // The system's package files are copied next to the program's XML and compiled by
  // update-mime-database into a private folder. The program's types are then resolved against the
  // system's types, as on a desktop, without writing to /usr/share.
  const fs::path share = fs::path(folder_->path()) / "system";
  fs::create_directories(share / "mime" / "packages");
  for (const auto& package : fs::directory_iterator("/usr/share/mime/packages"))
    fs::copy_file(package.path(), share / "mime" / "packages" / package.path().filename());
  fs::copy_file(prefix() / "share/mime/packages/quorvel.xml", share / "mime/packages/quorvel.xml");
  const Shell update = shell("update-mime-database " + inQuotes(share / "mime"));
  ASSERT_EQ(update.status, 0) << update.out;
  // Read on the database's first use, which is below.
  setenv("XDG_DATA_DIRS", share.c_str(), 1);
  // XDG_DATA_HOME points into the test folder, so MIME data in the real user's home cannot sway
  // the results.
  setenv("XDG_DATA_HOME", (fs::path(folder_->path()) / "home").c_str(), 1);

  const std::string hexText = contents(data() / "ZendrikLibrary" / "FillSum.obj");
  struct Case {
    const char* name;
    std::string text;
    const char* type;
  };
  // The case without an extension must be recognised from its content alone. For model.obj, a null
  // type means any type outside the program's own is accepted, so a foreign .obj file is not
  // claimed.
  const Case cases[] = {
      {"FillSum.obj", hexText, "application/x-quorvel-hex"},
      {"FillSum.bin", contents(data() / "ZendrikLibrary" / "FillSum.bin"), "application/x-quorvel-binary"},
      {"KICKSTART.ROM", std::string("\x11\x14\x4e\xf9", 4), "application/x-quorvel-rom"},
      {"hex-text without a name", hexText, "application/x-quorvel-hex"},
      {"model.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", nullptr},  // another program's .obj
      {"prog.s19", "S00600004844521B\n", "application/x-quorvel-srec"},
      {"prog.hex", ":00000001FF\n", "application/x-quorvel-ihex"},
      {"Checksum.elf", contents(data() / "ZendrikLibrary" / "Checksum.elf"), "application/x-quorvel-elf"},
  };
  QMimeDatabase database;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is written under typed/ with its own name and text, and the returned path is what
    // the database classifies by name and content.
    const std::string path = folder_->file(std::string("typed/") + c.name, c.text);
    const QString type = database.mimeTypeForFile(QString::fromStdString(path)).name();
    if (c.type)
      EXPECT_EQ(type.toStdString(), c.type);
    else
      EXPECT_FALSE(type.startsWith("application/x-quorvel")) << type.toStdString();
  }
}

TEST_F(Installed, InstalledProgramLoadsItsFontsAndSamples) {
  const fs::path sample = data() / "ZendrikLibrary" / "FillSum.bin";
  const std::string bytes = contents(sample);
  // At least four bytes are needed because the dump check below reads the sample's first four
  // bytes.
  ASSERT_GE(bytes.size(), 4u);
  // Going by the output checked below, the script loads the sample at 1000 and then shows the
  // bytes 1000..1003.
  const std::string script = folder_->file("script.txt", "1000r\n" + sample.string() + "\n1000.1003\n");
  // From a folder away from the build tree: only the installed resources are near.
  const Shell run = shell("cd " + inQuotes(folder_->path()) + " && " + inQuotes(prefix() / "bin" / "quorvel") +
                        " --batch script.txt");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.find("Could not load"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("has no text font"), std::string::npos) << run.out;
  // The last loaded address is 0x1000 + size - 1; a 0x20-byte sample, for example, ends at 0x101F.
  const std::string end = u_HexLong(static_cast<Int>(0x1000 + bytes.size() - 1));
  EXPECT_NE(run.out.find("Read 00001000." + end + ": FillSum.bin"), std::string::npos) << run.out;
  std::string firstBytes;
  // Each of the first four bytes becomes u_HexByte's text followed by a blank, which is how the
  // dump line after the address is expected to look.
  for (size_t i = 0; i < 4; ++i) firstBytes += u_HexByte(static_cast<uint8_t>(bytes[i])) + " ";
  EXPECT_NE(run.out.find("0000001000: " + firstBytes), std::string::npos) << run.out;
}

}  // namespace
