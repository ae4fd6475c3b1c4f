/*
 * Keeps the settings of TRegistry and TRegIniFile in one INI file, which is read whole on every
 * call and rewritten whole on every change. Parse turns the text into IniData (kept preamble
 * lines, then sections named by normalised key paths holding entries), and Format turns it back,
 * so lines the parser cannot read survive as raw entries. Reads go through LoadOrRaise. Changes go
 * through Modify, which holds a process mutex and a file lock while it loads, lets a callback edit
 * the IniData and saves it through ReplaceFile. System and stream errors become
 * ERegistryException, except when OpenKey creates a key, where they answer false.
 */
#include "platform/vcl/Settings.h"

#include "platform/vcl/FileReplacement.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// ---- names and escapes ----

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds only ASCII A to Z, so bytes of any other letter must match exactly.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// Path is Parent itself or lies below it.
bool IsWithin(const std::string& path, const std::string& parent) {
  // An empty parent is the root, which contains every path.
  if (parent.empty()) return true;
  if (path.size() < parent.size()) return false;
  if (!SameText(path.substr(0, parent.size()), parent)) return false;
  // The character after the prefix must be a separator: with parent "Software\A", "Software\A\B"
  // lies within it but "Software\AB" does not.
  return path.size() == parent.size() || path[parent.size()] == '\\';
}

// Joins the non-empty components of a backslash path.
std::string Normalise(const std::string& path) {
  // Empty components are dropped, so leading, trailing and doubled backslashes vanish:
  // "\Software\\A\" becomes "Software\A", and a path of only backslashes becomes "".
  std::string result, part;
  auto flush = [&] {
    if (part.empty()) return;
    if (!result.empty()) result += '\\';
    result += part;
    part.clear();
  };
  for (char c : path) {
    if (c == '\\')
      flush();
    else
      part += c;
  }
  flush();
  return result;
}

std::string Escape(const std::string& s, const char* specials) {
  static const char hex[] = "0123456789ABCDEF";
  std::string result;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    // Control bytes, DEL and '%' are always escaped, and so are the given specials. The NUL test
    // keeps strchr from matching the terminator of specials. Example: a tab becomes %09 and '%'
    // becomes %25.
    if (u < 0x20 || u == 0x7F || c == '%' || (c != '\0' && std::strchr(specials, c) != nullptr)) {
      result += '%';
      result += hex[u >> 4];
      result += hex[u & 15];
    } else {
      result += c;
    }
  }
  return result;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Unescape(const std::string& s) {
  std::string result;
  for (size_t i = 0; i < s.size(); ++i) {
    // Decodes a '%' only when two hex digits follow it; any other '%' is copied as it stands.
    if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      result += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      result += s[i];
    }
  }
  return result;
}

// '=' would end the name when the line is parsed, and a leading '[' would make the line read as a
// section header, so names escape both.
const char* const NameSpecials = "=[";

// ---- the file's content ----

struct IniEntry {
  std::string Name, Value;
  bool Raw = false;  // a line kept as read, in Name
};

struct IniSection {
  std::string Path;
  std::vector<IniEntry> Entries;
};

struct IniData {
  std::vector<std::string> Preamble;  // lines before the first section, kept as read
  std::vector<IniSection> Sections;

  // Returns the first section whose path matches ignoring case. When the file holds two such
  // sections, the later ones are never read or changed.
  IniSection* Find(const std::string& path) {
    for (auto& s : Sections)
      if (SameText(s.Path, path)) return &s;
    return nullptr;
  }
  const IniSection* Find(const std::string& path) const { return const_cast<IniData*>(this)->Find(path); }
  // Appends a new section at the end when none matches, so new keys go after the existing ones in
  // the file.
  IniSection& Get(const std::string& path) {
    if (IniSection* s = Find(path)) return *s;
    Sections.push_back(IniSection{path, {}});
    return Sections.back();
  }
  // A key exists when some section lies at or below it. The root ("") exists even in an empty
  // file.
  bool HasKey(const std::string& path) const {
    for (const auto& s : Sections)
      if (IsWithin(s.Path, path)) return true;
    return path.empty();
  }
};

// Skips raw lines, so a kept line whose text equals a name is never read or changed as a value.
IniEntry* FindEntry(IniSection& section, const std::string& name) {
  for (auto& e : section.Entries)
    if (!e.Raw && SameText(e.Name, name)) return &e;
  return nullptr;
}

// Splits on LF and drops one trailing CR, so LF and CR LF files both parse. Empty lines are
// dropped and are not written back.
IniData Parse(const std::string& text) {
  IniData data;
  IniSection* current = nullptr;
  size_t p = 0;
  while (p < text.size()) {
    size_t end = text.find('\n', p);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(p, end - p);
    p = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const size_t close = line.rfind(']');
    // A line that starts with '[' and contains ']' is a header, and the name runs to the last ']',
    // so text after it is lost. Example: "[Software\A] x" opens section "Software\A".
    if (line[0] == '[' && close != std::string::npos) {
      data.Sections.push_back(IniSection{Normalise(Unescape(line.substr(1, close - 1))), {}});
      current = &data.Sections.back();
      continue;
    }
    const size_t eq = line.find('=');
    // A line without '=' is kept raw. Otherwise the name runs to the first '=', so a value may
    // itself contain '='.
    IniEntry entry = eq == std::string::npos ? IniEntry{line, {}, true}
                                             : IniEntry{Unescape(line.substr(0, eq)), Unescape(line.substr(eq + 1)), false};
    // Lines before any header go to Preamble exactly as read, so a name=value line there is kept
    // but never read as a value.
    if (current)
      current->Entries.push_back(std::move(entry));
    else
      data.Preamble.push_back(line);
  }
  return data;
}

// A line kept as read, ended so that Parse gives it back: a line that itself ends in CR gets the
// CR that Parse takes as part of a CR LF ending.
std::string KeptLine(const std::string& line) { return line + (line.back() == '\r' ? "\r\n" : "\n"); }

// Writes the preamble, then each section with a blank line before it whenever text precedes it.
// Parse drops those blank lines, so the sections and entries read back the same.
std::string Format(const IniData& data) {
  std::string text;
  for (const auto& line : data.Preamble) text += KeptLine(line);
  for (const auto& s : data.Sections) {
    if (!text.empty()) text += "\n";
    text += "[" + Escape(s.Path, "") + "]\n";
    for (const auto& e : s.Entries)
      text += e.Raw ? KeptLine(e.Name) : Escape(e.Name, NameSpecials) + "=" + Escape(e.Value, "") + "\n";
  }
  return text;
}

// ---- the file ----

[[noreturn]] void SystemError(int error) { throw std::system_error(error, std::system_category()); }

std::string HomeFolder() {
  // Prefers a non-empty $HOME, then the password database, and falls back to the working folder.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return ".";
}

// Missing file: empty settings. Throws std::system_error when it exists but cannot be read.
IniData Load(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR (a path component is a file) counts as no settings, just as a missing file does.
    if (errno == ENOENT || errno == ENOTDIR) return IniData{};
    SystemError(errno);
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried. On any other error errno is saved before close,
    // which may change it.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      SystemError(error);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return Parse(text);
}

// Writes the file's new version by the library's rule for files (platform/vcl/FileReplacement.h):
// a temporary file of its own name per writer, flushed, renamed over the target, the folder
// flushed; a file with several names written over. Raises its EFCreateError or EWriteError; the
// stored file is then as it was.
void Save(const std::string& fileName, const IniData& data) {
  // The whole text is built first and handed to ReplaceFile as one buffer write.
  const std::string text = Format(data);
  ReplaceFile(fileName, [&](TStream& Stream) { Stream.WriteBuffer(text.data(), static_cast<int>(text.size())); });
}

// Runs Change on the current content and stores the result, holding the process's mutex and an
// advisory lock on "<file>.lock" so writers in other processes wait their turn.
void Modify(const std::string& fileName, const std::function<void(IniData&)>& change) {
  // Serialises the threads of this process over the whole load, change and save sequence, for
  // every file name alike.
  static std::mutex mutex;
  std::lock_guard<std::mutex> guard(mutex);
  std::error_code ec;
  // Creates the settings folder first, because the lock file is created beside the settings file.
  fs::create_directories(fs::path(fileName).parent_path(), ec);
  if (ec) SystemError(ec.value());
  const std::string lockName = fileName + ".lock";
  const int lock = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) SystemError(errno);
  // Blocks until other processes release the lock, and retries when a signal interrupts the wait.
  while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  // Loading inside the lock makes each change apply to the latest saved content, so concurrent
  // writers do not drop each other's values. The lock descriptor is closed on both the normal and
  // the exception path, which releases the lock.
  try {
    IniData data = Load(fileName);
    change(data);
    Save(fileName, data);
  } catch (...) {
    ::close(lock);
    throw;
  }
  ::close(lock);
}

std::string Quote(const std::string& name) { return "'" + name + "'"; }

IniData LoadOrRaise(const std::string& fileName, const std::string& name) {
  try {
    return Load(fileName);
  } catch (const std::system_error& e) {
    // name is the key path or value name the caller passes, and it appears only in the message,
    // with the system's reason.
    throw ERegistryException("Failed to get data for " + Quote(name) + ". " + e.code().message());
  }
}

void ModifyOrRaise(const std::string& fileName, const std::string& name, const std::function<void(IniData&)>& change) {
  try {
    Modify(fileName, change);
  } catch (const std::system_error& e) {
    throw ERegistryException("Failed to set data for " + Quote(name) + ". " + e.code().message());
  } catch (const EStreamError& e) {
    throw ERegistryException("Failed to set data for " + Quote(name) + ". " + e.Message());
  }
}

template <typename T>
bool ParseNumber(const std::string& text, T& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  // The whole text must be a number: "", "12abc" and out-of-range values fail. Example: "42" gives
  // 42, while " 42" fails because from_chars takes no leading space.
  return ec == std::errc() && ptr == last && !text.empty();
}

std::string FloatText(double value) {
  char buffer[64];
  // to_chars with no format gives the shortest text that reads back to the same double, with '.'
  // whatever the locale.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string SettingsFileName() {
  fs::path folder;
  // ZUNDRA_CONFIG_DIR names the folder itself, while XDG_CONFIG_HOME and the home folder get a
  // zundra subfolder. Empty variables count as unset.
  if (const char* dir = std::getenv("ZUNDRA_CONFIG_DIR"); dir && *dir)
    folder = dir;
  else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    folder = fs::path(xdg) / "zundra";
  else
    folder = fs::path(HomeFolder()) / ".config" / "zundra";
  return (folder / "registry.ini").string();
}

// ---- TRegistry ----

TRegistry::TRegistry() : FFileName(SettingsFileName()) {}

std::string TRegistry::Resolve(const std::string& Key) const {
  // Example: with current key "Software\A", "B\C" gives "Software\A\B\C", "\B" gives "B" and ""
  // gives "Software\A".
  if (!Key.empty() && Key[0] == '\\') return Normalise(Key);
  return Normalise(FCurrentPath + "\\" + Key);
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  const std::string path = Resolve(Key);
  // Existence is checked on a fresh load. A file that exists but cannot be read raises
  // ERegistryException instead of answering false.
  if (!LoadOrRaise(FFileName, path).HasKey(path)) {
    if (!CanCreate) return false;
    // Creating adds an empty section, so the key exists afterwards. A failure to store it answers
    // false instead of raising.
    try {
      Modify(FFileName, [&](IniData& data) { data.Get(path); });
    } catch (const std::system_error&) {
      return false;
    } catch (const EStreamError&) {
      return false;
    }
  }
  FCurrentPath = path;
  // Opening for writing clears a read-only state left by OpenKeyReadOnly.
  FReadOnly = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
  const std::string path = Resolve(Key);
  if (!LoadOrRaise(FFileName, path).HasKey(path)) return false;
  FCurrentPath = path;
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  FCurrentPath.clear();
  FReadOnly = false;
}

bool TRegistry::KeyExists(const std::string& Key) const {
  const std::string path = Resolve(Key);
  return LoadOrRaise(FFileName, path).HasKey(path);
}

bool TRegistry::DeleteKey(const std::string& Key) {
  const std::string path = Resolve(Key);
  // An empty path is the root, which is refused. Existence is checked on one load, and the
  // deletion re-reads the file under the lock.
  if (path.empty() || !LoadOrRaise(FFileName, path).HasKey(path)) return false;
  ModifyOrRaise(FFileName, path, [&](IniData& data) {
    // Removes the key's section and every section below it. IsWithin does the matching, so
    // "Software\AB" survives deleting "Software\A".
    std::erase_if(data.Sections, [&](const IniSection& s) { return IsWithin(s.Path, path); });
  });
  return true;
}

bool TRegistry::ValueExists(const std::string& Name) const {
  bool found = false;
  ReadText(FCurrentPath, Name, found);
  return found;
}

bool TRegistry::DeleteValue(const std::string& Name) {
  // A read-only key or a missing value answers false without touching the file.
  if (FReadOnly || !ValueExists(Name)) return false;
  // The value name, not the key path, goes into a failure message.
  ModifyOrRaise(FFileName, Name, [&](IniData& data) {
    // Removes every non-raw entry of that name in the current section, so duplicates written by
    // hand go too.
    if (IniSection* s = data.Find(FCurrentPath))
      std::erase_if(s->Entries, [&](const IniEntry& e) { return !e.Raw && SameText(e.Name, Name); });
  });
  return true;
}

std::string TRegistry::ReadText(const std::string& Path, const std::string& Name, bool& Found) const {
  // Each read loads the whole file again, so a value written by another process shows at once.
  // Name is used here only in a load failure's message.
  IniData data = LoadOrRaise(FFileName, Name);
  IniSection* section = data.Find(Path);
  const IniEntry* entry = section ? FindEntry(*section, Name) : nullptr;
  Found = entry != nullptr;
  return entry ? entry->Value : std::string();
}

void TRegistry::WriteText(const std::string& Path, const std::string& Name, const std::string& Value) {
  // The read-only check comes before any file access, so nothing is locked or written.
  if (FReadOnly) throw ERegistryException("Failed to set data for " + Quote(Name));
  ModifyOrRaise(FFileName, Name, [&](IniData& data) {
    // Get creates the section when it is missing, so writing a value also creates its key. An
    // existing entry keeps its place and the spelling of its name; only its value changes.
    IniSection& section = data.Get(Path);
    if (IniEntry* entry = FindEntry(section, Name))
      entry->Value = Value;
    else
      section.Entries.push_back(IniEntry{Name, Value, false});
  });
}

std::string TRegistry::ReadString(const std::string& Name) const {
  bool found = false;
  return ReadText(FCurrentPath, Name, found);
}

int TRegistry::ReadInteger(const std::string& Name) const {
  bool found = false;
  const std::string text = ReadText(FCurrentPath, Name, found);
  int value = 0;
  // A missing value, a non-numeric one and one outside int's range all raise the same error.
  if (!found || !ParseNumber(text, value)) throw ERegistryException("Invalid data type for " + Quote(Name));
  return value;
}

double TRegistry::ReadFloat(const std::string& Name) const {
  bool found = false;
  const std::string text = ReadText(FCurrentPath, Name, found);
  double value = 0;
  // from_chars in its general format is used, so "1e3" reads as 1000 and "inf" and "nan" are
  // accepted.
  if (!found || !ParseNumber(text, value)) throw ERegistryException("Invalid data type for " + Quote(Name));
  return value;
}

// Any parsed integer is taken: "2" reads as true, while "true" raises.
bool TRegistry::ReadBool(const std::string& Name) const { return ReadInteger(Name) != 0; }

void TRegistry::WriteString(const std::string& Name, const std::string& Value) { WriteText(FCurrentPath, Name, Value); }

void TRegistry::WriteInteger(const std::string& Name, int Value) {
  WriteText(FCurrentPath, Name, std::to_string(Value));
}

void TRegistry::WriteFloat(const std::string& Name, double Value) { WriteText(FCurrentPath, Name, FloatText(Value)); }

void TRegistry::WriteBool(const std::string& Name, bool Value) { WriteText(FCurrentPath, Name, Value ? "1" : "0"); }

// ---- TRegIniFile ----

TRegIniFile::TRegIniFile(const std::string& FileName) : FKeyName(FileName) { SetCurrentPath(Resolve(FileName)); }

// Sections lie below the key the constructor opened. Normalise lets an empty Section name that key
// itself.
std::string TRegIniFile::SectionPath(const std::string& Section) const { return Normalise(CurrentPath() + "\\" + Section); }

std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) const {
  bool found = false;
  const std::string text = ReadText(SectionPath(Section), Ident, found);
  // The default is used only when the value is missing; a file that cannot be read still raises.
  return found ? text : Default;
}

int TRegIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const {
  bool found = false;
  const std::string text = ReadText(SectionPath(Section), Ident, found);
  int value = 0;
  // Unlike TRegistry::ReadInteger, a missing or malformed value answers Default instead of
  // raising.
  return found && ParseNumber(text, value) ? value : Default;
}

bool TRegIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
  // The default goes through as 1 or 0, so either the stored integer or the default decides, with
  // non-zero meaning true.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  WriteText(SectionPath(Section), Ident, Value);
}

void TRegIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  WriteText(SectionPath(Section), Ident, std::to_string(Value));
}

void TRegIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteText(SectionPath(Section), Ident, Value ? "1" : "0");
}
