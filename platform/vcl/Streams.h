#pragma once
// Byte streams in place of the platform's: an abstract `TStream` with the buffer helpers that raise the
// platform's read and write errors, `TMemoryStream`, a growable block in memory, `TStringStream`, a
// memory stream whose content is taken and given as a string, and `TFileStream` over a POSIX file.

#include "platform/vcl/SysUtils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EStreamError : public Exception {
public:
  using Exception::Exception;
};
class EReadError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
// "Cannot create file \"<name>\". <system message>"
class EFCreateError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
// "Cannot open file \"<name>\". <system message>"
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// The file errors' message: What + " \"" + FileName + "\". " + the system's message of Error
// (errno), e.g. "Cannot write file \"a.dat\". No space left on device".
std::string FileErrorMessage(const std::string& What, const std::string& FileName, int Error);

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;

  // Read/Write move up to Count bytes and answer how many moved; they never raise for short transfers.
  virtual int Read(void* Buffer, int Count) = 0;
  virtual int Write(const void* Buffer, int Count) = 0;
  // Moves the position and answers the new one.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual void SetSize(int64_t NewSize) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
  virtual int64_t Size();

  // Raise EReadError "Stream read error" / EWriteError on a short transfer (WriteError's message).
  void ReadBuffer(void* Buffer, int Count);
  void WriteBuffer(const void* Buffer, int Count);
  // Copies Count bytes from Source (the whole of Source from its start when Count is 0); answers the count.
  int64_t CopyFrom(TStream& Source, int64_t Count);

protected:
  // The message of a short write: "Stream write error".
  virtual std::string WriteError() const;
};

class TMemoryStream : public TStream {
public:
  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }

  void Clear();
  const uint8_t* Memory() const { return FData.data(); }
  uint8_t* Memory() { return FData.data(); }
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);

protected:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

// A memory stream whose content is a string. Writes overwrite at the position and extend the content;
// the bytes behind the written range are kept (the old platform cut them off, which lost data).
class TStringStream : public TMemoryStream {
public:
  explicit TStringStream(const std::string& AString = std::string());

  std::string DataString() const;
  // Reads up to Count bytes from the position (fewer at the end).
  std::string ReadString(int Count);
  void WriteString(const std::string& AString);
};

// File modes of TFileStream: fmCreate, or one open mode combined with a share mode. Share modes are
// accepted and ignored (POSIX files have no share locks).
constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

// A stream over a file. fmCreate creates the file or empties an existing one and opens it for reading
// and writing; it raises EFCreateError when that fails. The open modes open an existing file and
// raise EFOpenError when it is missing, is a folder or cannot be opened with that access.
// Read and Write answer short counts on errors (WriteBuffer and ReadBuffer turn them into the platform's
// errors; a short write raises EWriteError "Cannot write file \"<name>\". <system message>", e.g. "No
// space left on device"). SetSize leaves the position at the new size, as the platform does. A failing seek, resize
// or size query raises EStreamError naming the file and the system's message.
class TFileStream : public TStream {
public:
  TFileStream(const std::string& FileName, uint16_t Mode);
  // Takes over Handle, an open file that FileName names in messages (the stream closes it).
  static std::unique_ptr<TFileStream> Adopt(int Handle, const std::string& FileName);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  // A target before the start puts the position at the start, as TMemoryStream does.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  int64_t Size() override;

  const std::string& FileName() const { return FFileName; }
  int Handle() const { return FHandle; }

protected:
  std::string WriteError() const override;

private:
  TFileStream(int Handle, const std::string& FileName) : FFileName(FileName), FHandle(Handle) {}

  std::string FFileName;
  int FHandle = -1;
  int FWriteErrno = 0;  // the system's error of the last short write
};
