#pragma once
// The settings store in place of the current user's registry: keys written as backslash paths
// ("\Software\Orvanth\Quorbel") holding named values, kept in one INI file.
//
// Choices:
// - The file is "registry.ini" in $ZUNDRA_CONFIG_DIR when set, else in $XDG_CONFIG_HOME/zundra, else in
//   ~/.config/zundra. Each key is a section named by its path without the leading backslash; a key
//   exists while its section or a section below it does. Key paths and value names ignore letter case
//   (ASCII), as the registry does, and keep the case they were written with.
// - Every value is stored as text: integers in decimal, Booleans as 1 and 0 (the platform's encoding,
//   which its INI-style access reads back as integers), floats in the shortest form that reads back
//   to the same Double, always with '.' whatever the locale. '%', control characters and, in names,
//   '=' and '[' are written as %XX so that any text survives; a line the store does not understand is
//   kept as it stands.
// - Every change re-reads the file and writes its new version by the library's rule for files
//   (platform/vcl/FileReplacement.h), under a lock that serialises the writers of all processes:
//   through a temporary file and a rename, or, for a file with several names, over its old contents
//   once the new version is whole in memory, the old contents put back when a write fails. Only a
//   crash while a file with several names is written over leaves a half-written file.
// - With no key open, values belong to the root key.

#include "platform/vcl/SysUtils.h"

#include <string>

// Raised by reads of a missing or malformed typed value ("Invalid data type for '<name>'"), writes
// that cannot be stored ("Failed to set data for '<name>'", with the system's reason when there is
// one) and a settings file that exists but cannot be read ("Failed to get data for '<name>'. ...").
class ERegistryException : public Exception {
public:
  using Exception::Exception;
};

// The file the store uses now, from the environment at the time of the call.
std::string SettingsFileName();

class TRegistry {
public:
  TRegistry();
  virtual ~TRegistry() = default;

  // A key starting with '\' is taken from the root, any other below the current key. OpenKey makes
  // the key current when it exists or, with CanCreate, after creating it; it answers False otherwise
  // (also when the key cannot be stored). OpenKeyReadOnly refuses writes until CloseKey.
  bool OpenKey(const std::string& Key, bool CanCreate);
  bool OpenKeyReadOnly(const std::string& Key);
  void CloseKey();
  // The current key's path without the leading backslash ("" for the root).
  const std::string& CurrentPath() const { return FCurrentPath; }

  bool KeyExists(const std::string& Key) const;
  // Deletes the key with its values and every key below it; answers whether it existed. The root
  // cannot be deleted.
  bool DeleteKey(const std::string& Key);
  bool ValueExists(const std::string& Name) const;
  bool DeleteValue(const std::string& Name);

  // A missing string value reads as "", as the platform's does. The typed reads raise
  // ERegistryException "Invalid data type for '<name>'" for a value that is missing or does not hold
  // their type; ReadBool takes any integer, non-zero being True.
  std::string ReadString(const std::string& Name) const;
  int ReadInteger(const std::string& Name) const;
  double ReadFloat(const std::string& Name) const;
  bool ReadBool(const std::string& Name) const;
  // Raise ERegistryException "Failed to set data for '<name>'" on a read-only key or when the file
  // cannot be written; the stored settings are then unchanged (the file as it was).
  void WriteString(const std::string& Name, const std::string& Value);
  void WriteInteger(const std::string& Name, int Value);
  void WriteFloat(const std::string& Name, double Value);
  void WriteBool(const std::string& Name, bool Value);

protected:
  // The full path of Key: below the current key unless it starts with '\'.
  std::string Resolve(const std::string& Key) const;
  std::string ReadText(const std::string& Path, const std::string& Name, bool& Found) const;
  void WriteText(const std::string& Path, const std::string& Name, const std::string& Value);
  void SetCurrentPath(const std::string& Path) { FCurrentPath = Path; }

private:
  std::string FFileName;
  std::string FCurrentPath;
  bool FReadOnly = false;
};

// INI-style access: values in sections, a section being a key below the key this object opened.
// Reads answer the given default when the section or value is missing or does not hold the type;
// nothing is written until a Write call.
class TRegIniFile : public TRegistry {
public:
  explicit TRegIniFile(const std::string& FileName);

  const std::string& FileName() const { return FKeyName; }

  using TRegistry::ReadBool;
  using TRegistry::ReadInteger;
  using TRegistry::ReadString;
  using TRegistry::WriteBool;
  using TRegistry::WriteInteger;
  using TRegistry::WriteString;

  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

private:
  std::string SectionPath(const std::string& Section) const;

  std::string FKeyName;
};
