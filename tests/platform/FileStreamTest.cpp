/*
 * Checks the file and string streams against real files in a temporary folder: create and open
 * modes, seeking and resizing, copying through memory streams, and the exact text and class of
 * each error. Slurp and Spit read and write whole files with the standard library, apart from the
 * code under test, so each expectation checks what is really on disk rather than the stream's own
 * view. Inner scopes close a TFileStream before its file is read back or opened again. A write to
 * /dev/full gives a write failure that does not depend on how much disk is free.
 */
#include "platform/vcl/Streams.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace {

// Binary mode returns every byte unchanged, '\r' and '\0' included; a file that cannot be opened
// yields an empty string.
std::string Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spit(const std::string& name, const std::string& content) {
  // The temporary ofstream is flushed and closed at the end of this statement, so the content is
  // on disk before the caller opens the file.
  std::ofstream(name, std::ios::binary) << content;
}

}  // namespace

class FileStreamTest : public ::testing::Test {
protected:
  TempFolder dir;
};

TEST_F(FileStreamTest, CreateWritesAndTruncatesAnExistingFile) {
  const std::string name = dir.File("a.bin");
  // The old content is longer than the 3 bytes written later, so a final size of 3 shows that
  // fmCreate truncated the file rather than overwriting its start.
  Spit(name, "old content that is longer");
  {
    TFileStream f(name, fmCreate | fmShareExclusive);
    f.WriteBuffer("abc", 3);
    EXPECT_EQ(f.Position(), 3);
    EXPECT_EQ(f.Size(), 3);
    f.SetPosition(0);
    char back[3];
    f.ReadBuffer(back, 3);  // fmCreate opens for reading too
    EXPECT_EQ(std::string(back, 3), "abc");
    EXPECT_EQ(f.FileName(), name);
  }
  // Read only after the inner scope has destroyed the stream and closed the file.
  EXPECT_EQ(Slurp(name), "abc");
}

TEST_F(FileStreamTest, OpenModesGiveTheirAccess) {
  const std::string name = dir.File("b.bin");
  Spit(name, "0123456789");
  {
    TFileStream r(name, fmOpenRead | fmShareDenyWrite);
    char c[4];
    EXPECT_EQ(r.Read(c, 4), 4);
    EXPECT_EQ(std::string(c, 4), "0123");
    // Write reports the short count, 0 here, instead of throwing; WriteBuffer is expected to raise
    // EWriteError for the same refused write.
    EXPECT_EQ(r.Write("x", 1), 0);  // read-only: short write
    EXPECT_THROW(r.WriteBuffer("x", 1), EWriteError);
  }
  {
    TFileStream w(name, fmOpenWrite | fmShareDenyNone);
    // -2 from the end of the 10-byte file is offset 8, so "AB" replaces "89".
    w.Seek(-2, soEnd);
    w.WriteBuffer("AB", 2);
    char c;
    EXPECT_EQ(w.Read(&c, 1), 0);  // write-only: short read
  }
  EXPECT_EQ(Slurp(name), "01234567AB");
  {
    TFileStream rw(name, fmOpenReadWrite);
    // 2 from the start, then 1 further from the current position, gives offset 3, where "Z"
    // replaces '3'.
    rw.Seek(2, soBeginning);
    rw.Seek(1, soCurrent);
    rw.WriteBuffer("Z", 1);
    rw.SetPosition(0);
    char all[10];
    rw.ReadBuffer(all, 10);
    EXPECT_EQ(std::string(all, 10), "012Z4567AB");
    // After reading all ten bytes the position is at the end, so even one more byte must raise
    // EReadError.
    EXPECT_THROW(rw.ReadBuffer(all, 1), EReadError);
  }
}

TEST_F(FileStreamTest, SetSizeTruncatesAndExtends) {
  const std::string name = dir.File("c.bin");
  TFileStream f(name, fmCreate);
  f.WriteBuffer("abcdef", 6);
  // Shrinking from 6 to 2 bytes also pulls the position, which was 6, back to the new end.
  f.SetSize(2);
  EXPECT_EQ(f.Size(), 2);
  EXPECT_EQ(f.Position(), 2);
  f.SetSize(4);
  EXPECT_EQ(f.Size(), 4);
  // Going 10 back from the current position passes the start, and the position is expected to stop
  // at 0.
  EXPECT_EQ(f.Seek(-10, soCurrent), 0);  // before the start: clamped
}

TEST_F(FileStreamTest, CopiesThroughMemoryStreams) {
  const std::string name = dir.File("d.bin");
  TMemoryStream m;
  std::string payload(200000, '\0');
  // Since 7 is odd, i * 7 cast to char runs through all 256 byte values, '\0' included, so a
  // dropped, repeated or reordered block changes the content.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
  m.WriteBuffer(payload.data(), static_cast<int>(payload.size()));
  {
    TFileStream f(name, fmCreate);
    // m's position is at its end after WriteBuffer, so getting the full payload size back shows
    // that a count of 0 copies the whole source from its start.
    EXPECT_EQ(f.CopyFrom(m, 0), static_cast<int64_t>(payload.size()));
  }
  TFileStream f(name, fmOpenRead);
  TMemoryStream back;
  back.LoadFromStream(f);
  ASSERT_EQ(back.Size(), static_cast<int64_t>(payload.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.Memory()), payload.size()), payload);
}

TEST_F(FileStreamTest, ErrorsNameTheFileAndTheSystemMessage) {
  struct Case {
    std::string name;
    uint16_t mode;
    std::string expected;
  };
  const std::string missing = dir.File("missing.bin");
  const std::string inMissingFolder = dir.File("nofolder/x.bin");
  const std::string folder = dir.Path().string();
  // Each message names the action (open or create, which follows the mode), the quoted path, and
  // after the period the system's description of the error.
  const Case cases[] = {
      {missing, fmOpenRead, "Cannot open file \"" + missing + "\". No such file or directory"},
      {missing, fmOpenReadWrite, "Cannot open file \"" + missing + "\". No such file or directory"},
      {folder, fmOpenRead, "Cannot open file \"" + folder + "\". Is a directory"},
      {inMissingFolder, fmCreate, "Cannot create file \"" + inMissingFolder + "\". No such file or directory"},
      {folder, fmCreate, "Cannot create file \"" + folder + "\". Is a directory"},
      {missing, 3, "Cannot open file \"" + missing + "\". Invalid argument"},
  };
  for (const auto& c : cases) {
    try {
      TFileStream f(c.name, c.mode);
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const EStreamError& e) {
      EXPECT_EQ(e.Message(), c.expected);
      // Exactly one of the two classes must match: EFCreateError for fmCreate and EFOpenError for
      // every other mode, both caught through EStreamError.
      const bool isCreate = c.mode == fmCreate;
      EXPECT_EQ(dynamic_cast<const EFCreateError*>(&e) != nullptr, isCreate) << c.expected;
      EXPECT_EQ(dynamic_cast<const EFOpenError*>(&e) != nullptr, !isCreate) << c.expected;
    }
  }
  // missing was also tried with fmOpenReadWrite, so this shows that a read-write open does not
  // create the file.
  EXPECT_FALSE(std::filesystem::exists(missing));  // opening never creates
}

TEST(TStringStream, StartsWithItsStringAndKeepsTheTailOnOverwrite) {
  TStringStream s("Hello world");
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Size(), 11);
  // Reading 5 bytes leaves the position at 5, so "_W" overwrites " w" and the tail "orld" stays.
  EXPECT_EQ(s.ReadString(5), "Hello");
  s.WriteString("_W");
  EXPECT_EQ(s.DataString(), "Hello_World");
  s.Seek(0, soEnd);
  s.WriteString("!\r\n");
  EXPECT_EQ(s.DataString(), "Hello_World!\r\n");
  // Position 12 of the 14 bytes leaves only "\r\n". A count past the end returns what remains, and
  // a later or negative count returns "".
  s.SetPosition(12);
  EXPECT_EQ(s.ReadString(100), "\r\n");
  EXPECT_EQ(s.ReadString(100), "");
  EXPECT_EQ(s.ReadString(-1), "");
}

TEST(TStringStream, HoldsArbitraryBytes) {
  // The explicit length keeps the embedded '\0'; the constructor from a plain literal would stop
  // at it.
  const std::string bytes("a\0b\xff", 4);
  TStringStream s;
  s.WriteString(bytes);
  EXPECT_EQ(s.DataString(), bytes);
  s.SetSize(1);
  EXPECT_EQ(s.DataString(), "a");
}

// A write the disk refuses names the file and the system's reason; /dev/full refuses every write
// with "No space left on device".
TEST(TFileStream, WriteErrorNamesTheFileAndTheReason) {
  TFileStream full("/dev/full", fmOpenWrite);
  const char bytes[4] = {1, 2, 3, 4};
  // Write returns 0 for the refused bytes; only WriteBuffer raises.
  EXPECT_EQ(full.Write(bytes, 4), 0);
  try {
    full.WriteBuffer(bytes, 4);
    ADD_FAILURE() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Cannot write file \"/dev/full\". No space left on device");
  }
  // The same text is built from a prefix, a file name and an errno value, without a stream.
  EXPECT_EQ(FileErrorMessage("Cannot write file", "a.dat", ENOSPC), "Cannot write file \"a.dat\". No space left on device");
}
