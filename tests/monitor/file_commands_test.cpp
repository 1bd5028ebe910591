/*
 * These tests check the monitor's file commands: "h" saves a range as hex text, "w" saves it as
 * raw bytes and "r" loads a file. Each test feeds a command line to `run`, answers every file
 * dialog from a ScriptedSelector and then checks the files written, memory read back with peek,
 * the diagnostic log in diag_ and monitor state such as cpu_MonitorAdr and cpu_MonitorParam2. The
 * file commands on a line take the scripted answers in order, so each selector is set up before
 * the `run` that consumes it. Some tests call cpu_SaveBinHex or cpu_LoadFile directly to test
 * format handling without a dialog. ScopedPageTable remaps pages where a test needs unreadable
 * memory, spare memory or the top of the virtual space.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "files/places.h"
#include "memory/mmu.h"
#include "monitor/monitor.h"
#include "monitor/program.h"
#include "monitor/run.h"
#include "selector/selector.h"
#include "terminal/output.h"
#include "terminal/readback.h"
#include "terminal/window.h"
#include "tests/support/capture.h"
#include "tests/support/monitor_fixture.h"
#include "tests/support/page_table.h"
#include "tests/support/scripted_selector.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_fixture.h"
#include "util/hex.h"

namespace {

namespace fs = std::filesystem;

// The monitor's own terminal window; the selector test draws over it and checks that it comes back
// unchanged.
constexpr uint8_t kWindow = MonitorFixture::kMonitorWindow;

// A page-table entry that maps a page to CPU memory with every right.
constexpr uint32_t cpuPage(uint32_t physicalPage) { return physicalPage << 8 | 0xF0 | mmu_KindCpu; }
// A page of main memory (FE0000-FE00FF) that no other test uses.
constexpr uint32_t kSparePage = 0xFE00;

// Adds a scratch folder and raw file and memory helpers to MonitorFixture; every file a test
// writes or reads lives in dir_.
class FileCommands : public MonitorFixture {
 protected:
  // path("") gives the folder with a trailing separator, which the recursive scans and the
  // empty-name case build on.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Removing and recreating the folder lets filesInFolder count only what the current case wrote.
  void clearFolder() {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Counts top-level entries of any kind, so a leftover subfolder would count as well.
  size_t filesInFolder() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  // Truncation matters because cases reuse one name; a shorter file must not keep the tail of the
  // previous one.
  void writeRaw(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the code under test opens the file.
    std::ofstream(path(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  // A missing file gives an empty string, because the unopened stream yields no characters.
  std::string readRaw(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Writes one byte at a time through the MMU, so the bytes go through whatever page mapping the
  // test has set.
  static void poke(Int address, const std::string& bytes) {
    // Byte i lands at address + i; a string of 33 bytes poked at 3000 fills 3000-3020.
    for (size_t i = 0; i < bytes.size(); ++i)
      mmu_SetByte(address + static_cast<Int>(i), static_cast<uint8_t>(bytes[i]), 1);
  }
  // n bytes that differ from their neighbours and from a wiped (FF) memory.
  static std::string pattern(size_t n, unsigned seed = 1) {
    std::string bytes(n, '\0');
    // The seed is scaled first so that different seeds start the generator at different states.
    uint32_t x = seed * 2654435761u;
    for (auto& b : bytes) {
      x = x * 1103515245u + 12345u;
      // Taking the value modulo 255 keeps every byte in 00-FE, so a pattern can never be mistaken
      // for memory wiped to FF.
      b = static_cast<char>((x >> 16) % 255);
    }
    return bytes;
  }

 private:
  // folder_ has to be declared before dir_: members are initialised in declaration order, and dir_
  // reads folder_.path().
  TempFolder folder_;
  // Taking the parent path removes the final separator, so dir_ / name gives a single separator.
  fs::path dir_ = fs::path(folder_.path()).parent_path();  // without the final "/"
};

// The hex-text header as the format lays it out.
std::string header(const std::string& name, const std::string& start, const std::string& end,
                   const std::string& length) {
  // Header lines end in CR, and a second CR leaves the empty line that separates the header from
  // the data lines.
  return "Filename: " + name + "\rStart   : " + start + "\rEnd     : " + end + "\rLength  : " + length +
         "\rCPU     : 68k\r\r";
}

// ---------------------------------------------------------------- saving

TEST_F(FileCommands, HexTextLinesHoldSixteenBytesAndOnlyFullLinesEndInCr) {
  // The 17 bytes are b*11h/2 for b from 0 to 10h, giving 00 08 11 19 … 7F 88; they are all
  // different so that any shift would show.
  std::string bytes;
  for (int b = 0; b < 0x11; ++b) bytes += static_cast<char>(b * 0x11 / 2);
  // The seven FF bytes after 88 fill 1011-1017, which the 1008.1017 case reads.
  poke(0x1000, bytes + std::string(7, '\xFF'));
  // One full line of sixteen bytes: an eight-digit address, then every byte followed by a blank,
  // then CR.
  const std::string full = "00001000: 00 08 11 19 22 2A 33 3B 44 4C 55 5D 66 6E 77 7F\r";
  struct Case {
    const char* line;
    std::string file;
    std::string diag;
  };
  // 1000.100F is 16 bytes, exactly one line ending in CR. 1000.1010 is 17 bytes, so the 17th byte
  // starts a second line with no CR. The Bytes count in the log is hex: 10 for 16 and 11 for 17.
  const Case cases[] = {
      {"1000.100fh", header("dump.bin", "00001000", "0000100F", "00000010") + full,
       "cpu_Monitor_57: Write BinHex Start = 4096, Ende = 4111\n"
       "cpu_SaveBinHex: 'dump.bin' with 10 Bytes from1000 to 100F.\n"},
      {"1000.1010h", header("dump.bin", "00001000", "00001010", "00000011") + full + "00001010: 88 ",
       "cpu_Monitor_57: Write BinHex Start = 4096, Ende = 4112\n"
       "cpu_SaveBinHex: 'dump.bin' with 11 Bytes from1000 to 1010.\n"},
      // Lines count from the start, not from 16-byte boundaries.
      {"1008.1017h",
       header("dump.bin", "00001008", "00001017", "00000010") +
           "00001008: 44 4C 55 5D 66 6E 77 7F 88 FF FF FF FF FF FF FF\r",
       "cpu_Monitor_57: Write BinHex Start = 4104, Ende = 4119\n"
       "cpu_SaveBinHex: 'dump.bin' with 10 Bytes from1008 to 1017.\n"},
  };
  // Each case saves to the same name, so readRaw always sees the file that this case wrote.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The answer "dump" has no extension, and the hex save stores it as dump.bin.
    ScriptedSelector selector({path("dump")});
    const std::string shown = run(c.line);
    EXPECT_EQ(readRaw("dump.bin"), c.file);
    // The first log line shows the range start taken from the first four characters of the line,
    // for example $1000 or $1008.
    EXPECT_EQ(diag_.text(),
              "cpu_Monitor_46: Set cpu_MonitorParam2 = $" + std::string(c.line).substr(0, 4) + "\n" + c.diag);
    EXPECT_EQ(shown.substr(0, 7), "\rWrite ");
    // After a save the second range parameter is reset to -1, so it does not carry over to the
    // next command.
    EXPECT_EQ(cpu_MonitorParam2, -1);
  }
}

TEST_F(FileCommands, UnreadableBytesAreFfOrFeInHexTextAndZeroInBinary) {
  ScopedPageTable map;
  // 50h in place of F0h leaves this page write-only; its bytes read as -2, whose low byte is FE.
  map.set(0x30, (0x30u << 8) | 0x50 | mmu_KindCpu);  // 3000-30FF: writing only, reads answer -2
  // With entry 0 the page is unmapped and reads give -1, or FF in hex text.
  map.set(0x31, 0);                                  // 3100-31FF: unmapped, reads answer -1
  ScriptedSelector selector({path("h"), path("w")});
  run("30fe.3101h 30fe.3101w");
  // 30FE and 30FF are on the write-only page (FE), and 3100 and 3101 are unmapped (FF); four bytes
  // in all.
  EXPECT_EQ(readRaw("h.bin"), header("h.bin", "000030FE", "00003101", "00000004") + "000030FE: FE FE FF FF ");
  // The binary save writes 00 for every byte it cannot read, whatever the reason.
  EXPECT_EQ(readRaw("w.bin"), std::string(4, '\0'));
}

TEST_F(FileCommands, SaveNamesAreNormalisedInTheirLastComponent) {
  // A folder whose own name ends in .bin shows that only the last path component is renamed.
  fs::create_directory(path("sub.bin"));
  struct Case {
    const char* line;
    std::string answer;
    std::string written;  // "" for none
  };
  // Hex saves keep x.OBJ, add .bin to dump, lower-case z.Bin and turn p.obj.bin into p.obj. Binary
  // saves add .bin to x.obj, lower-case y.BIN and keep a.bin.bin. An empty last component, or one
  // that is only ".bin", cancels the save.
  const Case cases[] = {
      {"1000.100fh", "x.OBJ", "x.OBJ"},
      {"1000.100fh", "dump", "dump.bin"},
      {"1000.100fh", "z.Bin", "z.bin"},
      {"1000.100fh", "p.obj.bin", "p.obj"},
      {"1000.100fw", "x.obj", "x.obj.bin"},
      {"1000.100fw", "y.BIN", "y.bin"},
      {"1000.100fw", "a.bin.bin", "a.bin.bin"},
      {"1000.100fw", "sub.bin/q", "sub.bin/q.bin"},  // a ".bin" folder stays as it is
      {"1000.100fh", ".bin", ""},
      {"1000.100fw", ".BIN", ""},
      {"1000.100fw", "", ""},
      {"1000.100fw", "sub.bin/", ""},
      {"1000.100fh", "sub.bin/.bin", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " " + c.answer);
    // Only regular files are deleted, so the sub.bin folder stays for the nested case.
    std::vector<fs::path> old;
    for (const auto& entry : fs::recursive_directory_iterator(path(""))) {
      if (entry.is_regular_file()) old.push_back(entry.path());
    }
    for (const auto& file : old) fs::remove(file);
    // An empty answer stands for a cancelled dialog; path("") would be the folder itself and could
    // not mean that.
    ScriptedSelector selector({c.answer.empty() ? "" : path(c.answer)});
    const std::string shown = run(c.line);
    // Each case opens the dialog exactly once, even when the save is cancelled afterwards.
    EXPECT_EQ(selector.asked(), 1u);
    size_t files = 0;
    // The scan is recursive, so a file written inside sub.bin is counted as well.
    for (const auto& entry : fs::recursive_directory_iterator(path(""))) files += entry.is_regular_file();
    if (c.written.empty()) {
      EXPECT_EQ(shown, "\rCancel");
      EXPECT_EQ(files, 0u);
    } else {
      // The shown name is the last component only, for example q.bin rather than sub.bin/q.bin.
      EXPECT_EQ(shown, "\rWrite 00001000.0000100F: " + fs::path(c.written).filename().string());
      EXPECT_TRUE(fs::is_regular_file(path(c.written)));
      EXPECT_EQ(files, 1u);
    }
    // The range start becomes the monitor address whether the save succeeds or is cancelled.
    EXPECT_EQ(cpu_MonitorAdr, 0x1000);
    EXPECT_EQ(cpu_MonitorParam2, -1);
  }
}

// A save refused before its selector opens writes nothing; a scripted answer
// meant for it is taken all the same, so that the next one goes to the next
// command.
TEST_F(FileCommands, SavesWithoutAGoodRangeOpenNoSelectorAndTakeTheirAnswer) {
  // The trailing 07 is the bell character that follows each error message.
  const std::string endBeforeStart = "\r*** End address must be greater than start address\x07";
  struct Case {
    const char* line;
    std::string shown;
    std::string diag;  // the save command's line, "" for none
  };
  // When no end is given, the end is -1. The binary log prints it in hex as FFFFFFFFFFFFFFFF and
  // the hex-text log prints it in decimal as -1. Commands without a range ("1000w", "w") show
  // nothing and log nothing. A range ending at 1000000 (16777216) or beyond is too large.
  const Case cases[] = {
      {"1000.fffw", endBeforeStart, "cpu_Monitor_17: Binary Write Start = 1000, End = FFF"},
      {"1000.w", endBeforeStart, "cpu_Monitor_17: Binary Write Start = 1000, End = FFFFFFFFFFFFFFFF"},
      {"1000.fffh", endBeforeStart, "cpu_Monitor_57: Write BinHex Start = 4096, Ende = 4095"},
      {"1000.h", endBeforeStart, "cpu_Monitor_57: Write BinHex Start = 4096, Ende = -1"},
      {"1000w", "", ""},
      {"1000h", "", ""},
      {"w", "", ""},
      {"0.1000000h", "\r*** Range too large\x07", "cpu_Monitor_57: Write BinHex Start = 0, Ende = 16777216"},
      {"0.7fffffffffffffffh", "\r*** Range too large\x07",
       "cpu_Monitor_57: Write BinHex Start = 0, Ende = 9223372036854775807"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The answer "never" must go unused by any dialog, yet asked() still counts it as taken.
    ScriptedSelector selector({path("never")});
    EXPECT_EQ(run(c.line), c.shown);
    EXPECT_EQ(selector.asked(), 1u);
    if (c.diag.empty()) {
      // For the cases without a range, nothing containing "Write" may appear anywhere in the log.
      EXPECT_EQ(diag_.text().find("Write"), std::string::npos);
    } else {
      EXPECT_EQ(lastDiag(), c.diag);
    }
    EXPECT_EQ(cpu_MonitorParam2, -1);
    EXPECT_EQ(filesInFolder(), 0u);
  }
  // A range end of 2^32 makes the direct call return an empty name and write no file.
  EXPECT_EQ(cpu_SaveBinHex(path("huge"), 0, Int{1} << 32, "68k", cpu_MonitorCpu), "");
  EXPECT_EQ(filesInFolder(), 0u);
}

TEST_F(FileCommands, BinarySavesStayInsideTheFirstSixteenMegabytes) {
  ScopedPageTable map;
  // Top page FFFF normally holds devices; here it is mapped to spare RAM, so FFFF00-FFFFFF read as
  // plain memory.
  map.set(0xFFFF, cpuPage(kSparePage));  // FFFF00-FFFFFF as plain memory instead of devices
  struct Case {
    const char* line;
    std::string shown;
    size_t size;  // of the file written; 0 for none
  };
  // Any range that reaches 1000000 or beyond writes nothing and shows no name. The shown end keeps
  // eight hex digits, so 7FFFFFFFFFFFFFFF appears as FFFFFFFF. FFFF00.FFFFFF writes 100h bytes,
  // and 0.0 writes one byte.
  const Case cases[] = {
      {"fff000.1000010w", "\rWrite 00FFF000.01000010: ", 0},
      {"ffff00.1000000w", "\rWrite 00FFFF00.01000000: ", 0},
      {"1000000.1000000w", "\rWrite 01000000.01000000: ", 0},
      {"0.7fffffffffffffffw", "\rWrite 00000000.FFFFFFFF: ", 0},
      {"ffff00.ffffffw", "\rWrite 00FFFF00.00FFFFFF: b.bin", 0x100},
      {"0.0w", "\rWrite 00000000.00000000: b.bin", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Clearing the folder before each case lets a refused case prove that it wrote nothing.
    clearFolder();
    ScriptedSelector selector({path("b")});
    EXPECT_EQ(run(c.line), c.shown);
    EXPECT_EQ(selector.asked(), 1u);
    if (c.size == 0) {
      EXPECT_EQ(filesInFolder(), 0u);
      // A refused binary save does not even reach cpu_SaveBinary, so the log has no line from it.
      EXPECT_EQ(diag_.text().find("cpu_SaveBinary"), std::string::npos);
    } else {
      EXPECT_EQ(fs::file_size(path("b.bin")), c.size);
    }
  }
}

TEST_F(FileCommands, FailedWritesShowNoName) {
  // The folder "missing" does not exist, so both writes fail when they open their files.
  ScriptedSelector selector({path("missing/a"), path("missing/b")});
  // A failed write shows the range followed by an empty name.
  EXPECT_EQ(run("1000.100fw 1000.100fh"), "\rWrite 00001000.0000100F: \rWrite 00001000.0000100F: ");
  const std::string diag = diag_.text();
  // The binary writer and the text writer each log the system error text for the missing folder.
  EXPECT_NE(diag.find("setbinarytofile: Error #No such file or directory\n"), std::string::npos);
  EXPECT_NE(diag.find("setstringtofile: Error #No such file or directory\n"), std::string::npos);
}

TEST_F(FileCommands, TheSelectorLeavesScreenAndCursorAsTheyWere) {
  t_Print(kWindow, std::string("what the monitor showed"));
  t_Htab(kWindow, 7);
  t_Vtab(kWindow, 12);
  // The screen contents and cursor position are taken before the dialog draws, as the reference
  // for each command.
  const std::string before = t_GetScreen(kWindow, "");
  // The dialog draws over the window and moves the cursor.
  const auto draw = [] {
    t_Htab(kWindow, 1);
    t_Vtab(kWindow, 2);
    t_Print(kWindow, std::string(200, '#'));
  };
  // "r" is included so that the load dialog is checked as well as both kinds of save.
  for (const char* line : {"1000.100fh", "1000.100fw", "r"}) {
    SCOPED_TRACE(line);
    // The answer "" cancels, and draw runs while the dialog is open, changing the window and the
    // cursor.
    ScriptedSelector selector({""}, draw);
    run(line);
    EXPECT_EQ(selector.asked(), 1u);
    // Both the window contents and the cursor at column 7, row 12 have to be restored after the
    // dialog.
    EXPECT_EQ(t_GetScreen(kWindow, ""), before);
    EXPECT_EQ(t_Hpos(kWindow), 7);
    EXPECT_EQ(t_Vpos(kWindow), 12);
  }
}

// ---------------------------------------------------------------- loading

TEST_F(FileCommands, SavedRangesLoadBackWhereAsked) {
  // 21h bytes exactly fill the range 3000-3020 that the cases save.
  const std::string data = pattern(0x21);
  struct Case {
    const char* save;
    const char* load;
    Int at;
    std::string shown;
    std::string diag;
  };
  // A hex-text file loads at the start in its header unless the command gives an address, and the
  // log then names the file's start as its default. A binary file has no start of its own and
  // loads at 1000 unless an address is given.
  const Case cases[] = {
      {"3000.3020h", "2000r", 0x2000, "\rRead 00002000.00002020: f.obj",
       "cpu_LoadBinary: Start = $2000 (File-Default = $3000), End = $2020"},
      {"3000.3020h", "r", 0x3000, "\rRead 00003000.00003020: f.obj",
       "cpu_LoadBinary: Start = $3000 (File-Default = $3000), End = $3020"},
      {"3000.3020w", "r", 0x1000, "\rRead 00001000.00001020: f.obj.bin", "cpu_LoadBinary: Start = $1000, End = $1020"},
      {"3000.3020w", "2000r", 0x2000, "\rRead 00002000.00002020: f.obj.bin",
       "cpu_LoadBinary: Start = $2000, End = $2020"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.save) + " " + c.load);
    clearFolder();
    poke(0x3000, data);
    // The loaded file's name is the last word of the expected output: the hex save keeps f.obj,
    // while the binary save writes f.obj.bin.
    const std::string file = c.shown.substr(c.shown.rfind(' ') + 1);
    {
      // The save's selector ends with this block, so the load's selector is the only one set up
      // when "r" runs.
      ScriptedSelector selector({path("f.obj")});
      run(c.save);
    }
    // Both the source range and the target are wiped to FF, so the check below proves that the
    // load wrote the bytes.
    poke(0x3000, std::string(data.size(), '\xFF'));
    poke(c.at, std::string(data.size(), '\xFF'));
    ScriptedSelector selector({path(file)});
    EXPECT_EQ(run(c.load), c.shown);
    EXPECT_EQ(lastDiag(), c.diag);
    EXPECT_EQ(peek(c.at, static_cast<Int>(data.size())), data);
    // A load leaves the monitor address at the place where the data landed.
    EXPECT_EQ(cpu_MonitorAdr, c.at);
  }
  // "1000.r" loads at 1000 as "1000r" does; the range start stays pending,
  // so the end of the line dumps it.
  poke(0x1000, std::string(data.size(), '\xFF'));
  // "1000.r" takes 1000 as the load address.
  ScriptedSelector selector({path("f.obj.bin")});
  const std::string read = "\rRead 00001000.00001020: f.obj.bin";
  const std::string shown = run("1000.r");
  // The 13 extra characters are CR, a ten-digit address and ": ": the start of the dump the line
  // ends with.
  EXPECT_EQ(shown.substr(0, read.size() + 13), read + "\r0000001000: ");
  EXPECT_EQ(peek(0x1000, static_cast<Int>(data.size())), data);
}

TEST_F(FileCommands, HexTextIsToldApartByItsFirstCharacters) {
  const std::string rest = "\rStart   : 00002000\rEnd     : 00002001\rLength  : 00000002\rCPU     : 68k\r\r00: 41 42 ";
  const auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // A file counts as hex text only when it starts with "Filename:" in this exact case and "Start
  // :" begins no later than character 510. Characters are counted, not bytes: ä counts as one, and
  // e followed by a combining accent counts as two. For example, 10 + 499 + 1 puts the label at
  // 510.
  struct Case {
    const char* what;
    std::string file;
    bool hexText;
    Int start = 0;  // of a hex-text file
  };
  // "Start   :" begins after "Filename: " (10 characters), the name and CR.
  const Case cases[] = {
      {"as written", "Filename: t" + rest, true, 0x2000},
      {"label in lower case", "filename: t" + rest, false},
      {"no blank needed", "Filename:" + rest, true, 0x2000},
      {"label alone", "Filename:", false},
      {"start label at 510", "Filename: " + std::string(499, 'x') + rest, true, 0x2000},
      {"start label at 511", "Filename: " + std::string(500, 'x') + rest, false},
      {"two-byte characters, at 510", "Filename: " + repeat("\xC3\xA4", 499) + rest, true, 0x2000},
      {"two-byte characters, at 511", "Filename: " + repeat("\xC3\xA4", 500) + rest, false},
      {"combining marks count apart, at 510", "Filename: " + repeat("e\xCC\x81", 249) + "x" + rest, true, 0x2000},
      {"combining marks count apart, at 511", "Filename: " + repeat("e\xCC\x81", 250) + rest, false},
      {"start label in the first line", "Filename: Start   :\rBegin   : 3000\r\r\r\r00: 41 42", true, 0x3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeRaw("t", c.file);
    // A start of -1 asks for the file's own start; a file that is not hex text then loads at 1000.
    const cpu_LoadResult result = cpu_LoadFile(path("t"), -1, cpu_MonitorCpu);
    EXPECT_EQ(result.Name, "t");
    if (c.hexText) {
      EXPECT_EQ(result.Start, c.start);
      EXPECT_EQ(result.End, c.start + 1);
    } else {
      // A rejected file is loaded as plain bytes, so its end is 1000 plus its byte count minus
      // one.
      EXPECT_EQ(result.Start, 0x1000);
      EXPECT_EQ(result.End, 0x1000 + static_cast<Int>(c.file.size()) - 1);
    }
  }
}

TEST_F(FileCommands, DamagedFilesStopWithTheirDiagnostic) {
  // The End and Length values of 0 in the header do not matter; the loaded range comes from Start
  // and the data lines.
  const std::string head = "Filename: t\rStart   : 00002000\rEnd     : 0\rLength  : 0\rCPU     : 68k\r";
  const std::string invalidData = "cpu_LoadBinary: File has invalid binary data.";
  struct Case {
    const char* what;
    std::string file;
    std::string shown;   // after "\rRead "
    std::string diag;    // the last line
    std::string memory;  // at 2000 afterwards, FF where nothing was written
  };
  // Failures before any data show FFFFFFFF.FFFFFFFF and no name. Fewer than five line ends make an
  // invalid header, and no empty line after the header means no data. A bad character stops the
  // load but keeps the bytes before it. Hex digits pair up across blanks, a single leftover digit
  // on a line is dropped, lines without a colon are skipped, and the address before each colon is
  // not used.
  const Case cases[] = {
      {"empty", "", "FFFFFFFF.FFFFFFFF: ", "cpu_LoadBinary: File is empty.", "\xFF"},
      {"three line ends", "Filename: t\rStart   : 2000\rEnd\r41",
       "FFFFFFFF.FFFFFFFF: ", "cpu_LoadBinary: File has invalid header.", "\xFF"},
      {"four line ends", "Filename: t\rStart   : 2000\rE\rL\rCPU     : 68k",
       "FFFFFFFF.FFFFFFFF: ", "cpu_LoadBinary: File has invalid header.", "\xFF"},
      {"header ends at the end", head, "FFFFFFFF.FFFFFFFF: ", "cpu_LoadBinary: File has no binary data.", "\xFF"},
      {"no empty line", head + "X\r00: 41", "FFFFFFFF.FFFFFFFF: ", "cpu_LoadBinary: File has no binary data.", "\xFF"},
      {"no data lines", head + "\r", "00002000.00001FFF: t",
       "cpu_LoadBinary: Start = $2000 (File-Default = $2000), End = $1FFF", "\xFF"},
      {"empty line 4 begins the data", "Filename: t\rStart   : 2000\rE\rL\r\r00: 41 42", "00002000.00002001: t",
       "cpu_LoadBinary: Start = $2000 (File-Default = $2000), End = $2001", "\x41\x42\xFF"},
      {"data after any empty line", head + "X\r\rY\r00: 41", "00002000.00002000: t",
       "cpu_LoadBinary: Start = $2000 (File-Default = $2000), End = $2000", "\x41\xFF"},
      {"G stops the load", head + "\r00002000: 41 42\r00002002: 43 G4 45\r00002005: 46",
       "00002000.FFFFFFFF: ", invalidData, "\x41\x42\x43\xFF"},
      {"second colon", head + "\r00: 41:42", "00002000.FFFFFFFF: ", invalidData, "\x41\xFF"},
      {"tab", head + "\r00: 41\t42", "00002000.FFFFFFFF: ", invalidData, "\x41\xFF"},
      {"non-ASCII digit", head + "\r00: 41 \xEF\xBC\x91\xEF\xBC\x92", "00002000.FFFFFFFF: ", invalidData, "\x41\xFF"},
      {"binary garbage", head + "\r00: 41 \xFF\xFE\x00\x01", "00002000.FFFFFFFF: ", invalidData, "\x41\xFF"},
      {"digits in any case, blanks anywhere", head + "\r00: a b  C d\r", "00002000.00002001: t",
       "cpu_LoadBinary: Start = $2000 (File-Default = $2000), End = $2001", "\xAB\xCD\xFF"},
      {"a digit alone is dropped", head + "\r00: 41 4\r00: 42", "00002000.00002001: t",
       "cpu_LoadBinary: Start = $2000 (File-Default = $2000), End = $2001", "\x41\x42\xFF"},
      {"lines without a colon are skipped", head + "\rjunk\r00: 41", "00002000.00002000: t",
       "cpu_LoadBinary: Start = $2000 (File-Default = $2000), End = $2000", "\x41\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Four FF bytes at 2000 show where the load stopped writing.
    poke(0x2000, std::string(4, '\xFF'));
    writeRaw("t", c.file);
    ScriptedSelector selector({path("t")});
    // The range shown after a failed load starts with its start, or with FFFFFFFF when the header
    // was never accepted.
    EXPECT_EQ(run("r"), "\rRead " + c.shown);
    EXPECT_EQ(lastDiag(), c.diag);
    EXPECT_EQ(diag_.text().find("Address not in"), std::string::npos);
    EXPECT_EQ(peek(0x2000, static_cast<Int>(c.memory.size())), c.memory);
    // The monitor address is -1 only when the load failed before it found a start; a load that
    // stops mid-data still leaves 2000.
    EXPECT_EQ(cpu_MonitorAdr, c.shown[0] == 'F' ? -1 : 0x2000);
  }
}

TEST_F(FileCommands, HexTextLoadsWhateverItsLinesEndWith) {
  // As written (CR), as an editor on Linux (LF) or Windows (CR LF) leaves it.
  const auto file = [](const std::string& end) {
    return "Filename: t" + end + "Start   : 00002000" + end + "End     : 00002011" + end + "Length  : 00000012" +
           end + "CPU     : 68k" + end + end + "00002000: 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50" + end +
           "00002010: 51 52 ";
  };
  // Eighteen bytes, from 2000 to 2011, across one full line and a two-byte line.
  const std::string data = "ABCDEFGHIJKLMNOPQR";
  const std::string loaded = "cpu_LoadBinary: Start = $2000 (File-Default = $2000), End = $2011";
  struct Case {
    const char* what;
    std::string text;
  };
  // The byte-order mark is skipped before the label test. In the last case CR ends the lines, so
  // the LF becomes part of the name: substr(11) drops "Filename: t".
  const Case cases[] = {
      {"CR", file("\r")},
      {"LF", file("\n")},
      {"CR LF", file("\r\n")},
      {"CR LF and a final line end", file("\r\n") + "\r\n"},
      {"a byte-order mark before CR LF", "\xEF\xBB\xBF" + file("\r\n")},
      {"CR, with an LF in the name", "Filename: a\nb" + file("\r").substr(11)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One byte past the data is wiped as well, so the check shows that nothing is written past
    // 2011.
    poke(0x2000, std::string(data.size() + 1, '\xFF'));
    writeRaw("t", c.text);
    ScriptedSelector selector({path("t")});
    EXPECT_EQ(run("r"), "\rRead 00002000.00002011: t");
    EXPECT_EQ(lastDiag(), loaded);
    EXPECT_EQ(peek(0x2000, static_cast<Int>(data.size()) + 1), data + "\xFF");
  }
  // Empty lines in the data part count as lines, as in a file written here.
  writeRaw("t", "Filename: t\nStart   : 2000\nE\nL\nC\n\n\n00: 41\n\n00: 42\n");
  // The empty lines between data lines add no bytes: 41 and 42 land next to each other, so the end
  // is 2001.
  const cpu_LoadResult result = cpu_LoadFile(path("t"), -1, cpu_MonitorCpu);
  EXPECT_EQ(result.End, 0x2001);
  EXPECT_EQ(peek(0x2000, 2), "AB");
}

TEST_F(FileCommands, HeaderValuesAreReadUpToTheirFirstOtherCharacter) {
  struct Case {
    std::string startLine, cpuLine;
    Int start;
    std::string cpu;
  };
  // A value is read from character 10 of its line up to the first character that is not a hex
  // digit. "CPU:68k" is too short and gives an empty CPU; "CPU     :68k" gives "8k". Seventeen hex
  // digits wrap, leaving 1, and the CPU name is cut to 256 characters.
  const Case cases[] = {
      {"Start   : 2a00xyz", "CPU     : 68010", 0x2A00, "68010"},
      {"Start   : ", "CPU:68k", 0, ""},
      {"Start   : x2000", "CPU     :68k", 0, "8k"},
      {"St\xC3\xA4rt   : 2000", "CPU     : 68k", 0x2000, "68k"},  // characters, not bytes
      {"Start   : 10000000000000001", "CPU     : " + std::string(1000, 'c'), 1, std::string(256, 'c')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startLine);
    // The name holds the label that makes this a hex-text file whatever line 1 says.
    writeRaw("t", "Filename: Start   :\r" + c.startLine + "\rE\rL\r" + c.cpuLine + "\r\r");
    const cpu_LoadResult result = cpu_LoadFile(path("t"), -1, cpu_MonitorCpu);
    EXPECT_EQ(result.Start, c.start);
    // With no data lines the range ends one byte before its start.
    EXPECT_EQ(result.End, c.start - 1);  // no data lines
    EXPECT_EQ(result.Cpu, c.cpu);
  }
}

TEST_F(FileCommands, UnreadableFilesAndEmptyNamesFail) {
  struct Case {
    std::string path;
    std::string diag;
  };
  // A missing file logs the read error twice and then reads as empty. A path ending in a separator
  // has an empty name and fails before anything is read.
  const Case cases[] = {
      {path("missing"),
       "getstringfromfile: Error #No such file or directory\n"
       "getstringfromfile: Error #No such file or directory\n"
       "cpu_LoadBinary: File is empty.\n"},
      {path("") + "/", "cpu_LoadBinary: FileName is an empty string.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The log is cleared so each case is compared in full, not only by its last line.
    diag_.clear();
    const cpu_LoadResult result = cpu_LoadFile(c.path, 0x2000, cpu_MonitorCpu);
    EXPECT_EQ(result.Name, "");
    EXPECT_EQ(result.Start, -1);
    EXPECT_EQ(result.End, -1);
    EXPECT_EQ(diag_.text(), c.diag);
  }
  ScriptedSelector selector({""});
  // After what the line showed before, whole.
  const Bytes dump = cpu_MonitorDumpLine(0x1000, 2, 16, cpu_MonitorCpu);
  // The range dumps first; then the cancelled read shows "Cancel." after it.
  EXPECT_EQ(run("1000.1001 r"), "\r" + std::string(dump.begin(), dump.end()) + "\rCancel.");
}

TEST_F(FileCommands, TextThatIsNotUtf8IsReadAsMacRoman) {
  // "Filename: ä" in Mac OS Roman, then a binary that happens to start like text.
  writeRaw("roman.obj", "Filename: \x8A.obj" + std::string("\rStart   : 00002000\rE\rL\rC\r\r00: 41 42"));
  // It does not start with "Filename:", so it is not checked as UTF-8 and no error is logged.
  writeRaw("code.bin", std::string("\x4E\x75\xFF\x00", 4));
  struct Case {
    const char* name;
    std::string diag;
  };
  // The UTF-8 error is only logged; the text is still read, and the file loads as hex text at
  // 2000.
  const Case cases[] = {
      {"roman.obj",
       "getstringfromfile: Error #The file is not valid UTF-8 (byte 10)\n"
       "cpu_LoadBinary: Start = $2000 (File-Default = $2000), End = $2001\n"},
      // Only what may be a hex-text file is read as text.
      {"code.bin", "cpu_LoadBinary: Start = $2000, End = $2003\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    diag_.clear();
    EXPECT_EQ(cpu_LoadFile(path(c.name), 0x2000, cpu_MonitorCpu).Name, c.name);
    EXPECT_EQ(diag_.text(), c.diag);
  }
  // code.bin loads second, so its four bytes replace the 41 42 that roman.obj put at 2000.
  EXPECT_EQ(peek(0x2000, 4), std::string("\x4E\x75\xFF\x00", 4));
}

TEST_F(FileCommands, BytesBeyondTheVirtualSpaceCountButAreNotWritten) {
  ScopedPageTable map;
  // The last virtual page, FFFFFFxx, is mapped to spare RAM, so bytes below 2^32 can be read back.
  map.set(0xFFFFFF, cpuPage(kSparePage));  // the top page of the virtual space as memory
  const std::string data = pattern(32);
  std::string hexLine = "FFFFFFF0: ";
  // A single data line of 32 bytes; the loader places bytes in order and does not require 16 to a
  // line.
  for (const char b : data) hexLine += u_HexByte(static_cast<uint8_t>(b)) + " ";
  // The header's End and Length are not used to work out the range.
  writeRaw("top.obj", header("top.obj", "FFFFFFF0", "0000000F", "00000020") + hexLine);
  writeRaw("top.bin", data);
  struct Case {
    const char* line;
    const char* file;
    std::string shown;
    std::string diag;
    size_t written;  // bytes that land below the top
  };
  // The end counts every byte of the file, for example FFFFFFF0 + 20h - 1 = 10000000F, even past
  // the top. The shown range keeps eight hex digits. Only bytes below 2^32 are written: 16 from
  // FFFFFFF0, 1 from FFFFFFFF and none from 100000000 or higher.
  const Case cases[] = {
      {"r", "top.obj", "\rRead FFFFFFF0.0000000F: top.obj",
       "cpu_LoadBinary: Start = $FFFFFFF0 (File-Default = $FFFFFFF0), End = $10000000F", 16},
      {"fffffff0r", "top.bin", "\rRead FFFFFFF0.0000000F: top.bin",
       "cpu_LoadBinary: Start = $FFFFFFF0, End = $10000000F", 16},
      {"ffffffffr", "top.bin", "\rRead FFFFFFFF.0000001E: top.bin",
       "cpu_LoadBinary: Start = $FFFFFFFF, End = $10000001E", 1},
      {"100000000r", "top.bin", "\rRead 00000000.0000001F: top.bin",
       "cpu_LoadBinary: Start = $100000000, End = $10000001F", 0},
      {"100000000r", "top.obj", "\rRead 00000000.0000001F: top.obj",
       "cpu_LoadBinary: Start = $100000000 (File-Default = $FFFFFFF0), End = $10000001F", 0},
      {"7fffffffffffffffr", "top.obj", "\rRead FFFFFFFF.0000001E: top.obj",
       "cpu_LoadBinary: Start = $7FFFFFFFFFFFFFFF (File-Default = $FFFFFFF0), End = $800000000000001E", 0},
      {"7fffffffffffffffr", "top.bin", "\rRead FFFFFFFF.0000001E: top.bin",
       "cpu_LoadBinary: Start = $7FFFFFFFFFFFFFFF, End = $800000000000001E", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " " + c.file);
    // The top 16 bytes are wiped each time, so every case shows only what it wrote itself.
    poke(0xFFFFFFF0, std::string(16, '\xFF'));
    ScriptedSelector selector({path(c.file)});
    EXPECT_EQ(run(c.line), c.shown);
    EXPECT_EQ(lastDiag(), c.diag);
    EXPECT_EQ(diag_.text().find("Address not in"), std::string::npos);
    // The written bytes are the last `written` bytes below 2^32: for 16, the check reads
    // FFFFFFF0-FFFFFFFF.
    const Int first = 0x100000000 - static_cast<Int>(c.written);
    EXPECT_EQ(peek(first, static_cast<Int>(c.written)), data.substr(0, c.written));
  }
}

TEST_F(FileCommands, BinaryFilesLargerThanTheVirtualSpaceAreReadOnlyUpToItsTop) {
  ScopedPageTable map;
  map.set(0xFFFFFF, cpuPage(kSparePage));
  // Five GiB, sparse; not UTF-8 from its first byte, so telling its kind reads little.
  writeRaw("huge.bin", std::string("\xFF\x01\x02\x03", 4));
  // 5 << 30 is 140000000h bytes.
  constexpr uintmax_t kSize = uintmax_t{5} << 30;
  // Extending the file fills it with zero bytes, without writing them out.
  fs::resize_file(path("huge.bin"), kSize);
  ScriptedSelector selector({path("huge.bin")});
  // The end counts every byte: FFFFFFFE + 140000000 - 1.
  EXPECT_EQ(run("fffffffer"), "\rRead FFFFFFFE.3FFFFFFD: huge.bin");
  // The log shows the full end, FFFFFFFE + 140000000h - 1 = 23FFFFFFD.
  EXPECT_EQ(lastDiag(), "cpu_LoadBinary: Start = $FFFFFFFE, End = $23FFFFFFD");
  EXPECT_EQ(diag_.text().find("Address not in"), std::string::npos);
  // Only the two bytes below 2^32 can land, and they are the file's first two.
  EXPECT_EQ(peek(0xFFFFFFFE, 2), "\xFF\x01");
}

TEST_F(FileCommands, NamesBeyondLatin1SurviveSaveAndLoad) {
  const std::string data = pattern(16, 7);
  poke(0x1000, data);
  // The answers are used in order: the hex save, the binary save, then the two loads of the files
  // those saves wrote.
  ScriptedSelector selector({path("Z\xC3\xA4hler\xE2\x82\xAC"), path("\xE6\x97\xA5\xE6\x9C\xAC.BIN"),
                             path("Z\xC3\xA4hler\xE2\x82\xAC.bin"), path("\xE6\x97\xA5\xE6\x9C\xAC.bin")});
  // On screen, ä shows as byte E4, while € and each Japanese character show as 7F; the files are
  // still named in full.
  EXPECT_EQ(run("1000.100fh 1000.100fw"),
            "\rWrite 00001000.0000100F: Z\xE4hler\x7F.bin\rWrite 00001000.0000100F: \x7F\x7F.bin");
  EXPECT_TRUE(fs::is_regular_file(path("\xE6\x97\xA5\xE6\x9C\xAC.bin")));
  // The header keeps the UTF-8 name: 10 + 14 bytes of name + CR = 25.
  EXPECT_EQ(readRaw("Z\xC3\xA4hler\xE2\x82\xAC.bin").substr(0, 25), "Filename: Z\xC3\xA4hler\xE2\x82\xAC.bin\r");
  poke(0x1000, std::string(16, '\xFF'));
  // The hex file loads at the 2000 it is given; the binary file, with no address, loads at 1000.
  EXPECT_EQ(run("2000r r"), "\rRead 00002000.0000200F: Z\xE4hler\x7F.bin\rRead 00001000.0000100F: \x7F\x7F.bin");
  EXPECT_EQ(peek(0x2000, 16), data);
  EXPECT_EQ(peek(0x1000, 16), data);
}

TEST_F(FileCommands, EachFileCommandOfALineTakesItsOwnAnswer) {
  poke(0x1000, pattern(16, 3));
  // "a" becomes a.bin for the hex save, and the final answer loads that file back.
  ScriptedSelector selector({path("a"), path("b"), path("a.bin")});
  // Three commands take three answers in turn, and each shows its own result.
  EXPECT_EQ(run("1000.100fh 1000.100fw 2000r"),
            "\rWrite 00001000.0000100F: a.bin\rWrite 00001000.0000100F: b.bin\r"
            "Read 00002000.0000200F: a.bin");
  EXPECT_EQ(selector.asked(), 3u);
  // The binary save of the same range is the plain bytes.
  EXPECT_EQ(readRaw("b.bin"), pattern(16, 3));
  EXPECT_EQ(peek(0x2000, 16), pattern(16, 3));
}

TEST_F(FileCommands, LargeRangesRoundTripAcrossReadingPieces) {
  // More than a MiB of hex text, so lines and characters are cut between pieces.
  const std::string data = pattern(0x60000, 11);
  poke(0x100000, data);
  // "big" becomes big.bin for the hex save and "big.obj" becomes big.obj.bin for the binary save;
  // the last two answers load them back.
  ScriptedSelector selector({path("big"), path("big.obj"), path("big.bin"), path("big.obj.bin")});
  run("100000.15ffffh 100000.15ffffw");
  EXPECT_GT(fs::file_size(path("big.bin")), size_t{1} << 20);
  EXPECT_EQ(readRaw("big.obj.bin"), data);
  // Each later `run` takes the next answer from the same selector.
  EXPECT_EQ(run("300000r"), "\rRead 00300000.0035FFFF: big.bin");
  EXPECT_EQ(peek(0x300000, static_cast<Int>(data.size())), data);
  EXPECT_EQ(run("400000r"), "\rRead 00400000.0045FFFF: big.obj.bin");
  EXPECT_EQ(peek(0x400000, static_cast<Int>(data.size())), data);
}

TEST_F(FileCommands, TheLibraryHoldsTheSampleInBothFormats) {
  // The library as the program finds it in the build tree, not the test's resources.
  struct Restore {
    // The three globals are saved here and put back by the destructor, even when the ASSERT below
    // ends the test early.
    std::string resources = f_ResourceDirectory(), library = cpu_LibraryPath, selector = f_DefaultPath;
    ~Restore() {
      f_SetResourceDirectory(resources);
      cpu_LibraryPath = library;
      f_DefaultPath = selector;
    }
  } restore;
  // An empty resource directory makes cpu_MonitorLibraryPath look up the library as the program
  // would.
  f_SetResourceDirectory("");
  // Setting the library path also makes it the selector's default folder, which the next check
  // confirms.
  cpu_MonitorLibraryPath(cpu_MonitorCpu);
  EXPECT_EQ(f_DefaultPath, cpu_LibraryPath);
  // ASSERT stops the test when the sample is missing and prints the path it looked in.
  ASSERT_TRUE(fs::is_regular_file(cpu_LibraryPath + "FillSum.bin")) << cpu_LibraryPath;
  const Int size = static_cast<Int>(fs::file_size(cpu_LibraryPath + "FillSum.bin"));
  ScriptedSelector selector({cpu_LibraryPath + "FillSum.obj", cpu_LibraryPath + "FillSum.bin"});
  // The size of FillSum.bin gives the end of both loads; FillSum.obj, given no address, loads at
  // 1000.
  EXPECT_EQ(run("r"), "\rRead 00001000." + u_HexLong(0x1000 + size - 1) + ": FillSum.obj");
  EXPECT_EQ(run("3000r"), "\rRead 00003000." + u_HexLong(0x3000 + size - 1) + ": FillSum.bin");
  // Both formats of the sample must put the same bytes in memory.
  EXPECT_EQ(peek(0x1000, size), peek(0x3000, size));
}

}  // namespace

namespace {

// What a load tells the screen and the processor: the range it wrote, or
// that it wrote nothing; a file's entry point, else where it begins, becomes
// the PC.
TEST_F(FileCommands, ALoadShowsWhatItWroteAndSetsThePcToItsEntry) {
  // An S9 record alone gives an entry point of 1234 and no data.
  writeRaw("entry.s19", "S9031234B6\n");                       // an entry and no data
  // The S1 record puts AA BB at 1000, and the S9 record sets the entry point to 2000.
  writeRaw("data.s19", "S1051000AABB85\nS9032000DC\n");         // two bytes at 1000, entry 2000
  writeRaw("plain.bin", std::string("\x4E\x71\x4E\x75", 4));   // no entry: where it lands
  struct Case {
    const char* line;
    const char* file;
    std::string shown;
    uint32_t pc;
  };
  // With no bytes written, the load shows "nothing" in place of a range. The PC takes the file's
  // entry when it has one; otherwise it takes the address where the load began, 3000 for the plain
  // binary.
  const Case cases[] = {
      {"r", "entry.s19", "\rRead nothing: entry.s19", 0x1234},
      {"r", "data.s19", "\rRead 00001000.00001001: data.s19", 0x2000},
      {"3000r", "plain.bin", "\rRead 00003000.00003003: plain.bin", 0x3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ScriptedSelector selector({path(c.file)});
    EXPECT_EQ(run(c.line), c.shown);
    // The PC is read from the monitor's core right after each load.
    EXPECT_EQ(cpu_Get(cpu_MonitorCore(), cpu_Register::PC), c.pc);
  }
}

}  // namespace
