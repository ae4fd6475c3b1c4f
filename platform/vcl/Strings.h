#pragma once
// String lists in place of the platform's: the abstract `TStrings`, whose text, delimited text,
// name=value pairs, update bracket, stream and file forms work on any storage a descendant gives, and
// `TStringList`, the list of strings with an associated object pointer each, optionally sorted.
//
// Choices:
// - Comparisons (IndexOf, IndexOfName, Values, Find, Sort) ignore letter case, folding ASCII letters
//   only, and order bytes otherwise; strings are UTF-8.
// - Text is written with CR LF after every line; reading accepts CR LF, LF and CR. Files and streams
//   hold the text's bytes as they are, with no byte order mark.
// - Objects are not owned; the list keeps the pointers only.

#include "platform/vcl/Lists.h"
#include "platform/vcl/Streams.h"

#include <functional>
#include <string>
#include <vector>

// Errors of string lists; index errors carry the list message "List index out of bounds (<i>)".
class EStringListError : public EListError {
public:
  using EListError::EListError;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings {
public:
  virtual ~TStrings() = default;

  // The storage a descendant supplies. Index errors raise EStringListError.
  virtual int Count() const = 0;
  virtual std::string Get(int Index) const = 0;
  virtual void Put(int Index, const std::string& S);  // replaces the string, keeps the object
  virtual TObject* GetObject(int Index) const;        // nullptr for storage without objects
  virtual void PutObject(int Index, TObject* AObject);
  virtual void Insert(int Index, const std::string& S) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;

  // Appends and answers the index of the string.
  virtual int Add(const std::string& S);
  virtual int AddObject(const std::string& S, TObject* AObject);
  void InsertObject(int Index, const std::string& S, TObject* AObject);
  // Appends every string of Strings with its object.
  void AddStrings(const TStrings& Strings);
  // Replaces the strings, objects, delimiter and quote character by those of Source.
  virtual void Assign(const TStrings& Source);

  std::string Strings(int Index) const { return Get(Index); }
  void SetStrings(int Index, const std::string& S) { Put(Index, S); }
  std::string operator[](int Index) const { return Get(Index); }
  TObject* Objects(int Index) const { return GetObject(Index); }
  void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }

  // Every string followed by CR LF. Setting splits at CR LF, LF or CR; a final break adds no line.
  std::string Text() const;
  virtual void SetText(const std::string& Value);

  // Strings joined by Delimiter; a string holding a blank, a control character, the delimiter or the
  // quote character is quoted (quotes inside doubled); a single empty string is written as two quotes,
  // and so is every empty string when the delimiter is a blank or a control character (unquoted, it
  // would read back as part of the blanks between the strings).
  // Reading also splits unquoted text at blanks, as the platform does.
  std::string DelimitedText() const;
  void SetDelimitedText(const std::string& Value);
  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char Value) { FDelimiter = Value; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char Value) { FQuoteChar = Value; }
  // DelimitedText with ',' and '"', whatever Delimiter and QuoteChar are.
  std::string CommaText() const;
  void SetCommaText(const std::string& Value);

  // Name=value lines: the name is the part before the first '=' ("" when there is none).
  std::string Names(int Index) const;
  // The value of the first line named Name, or "" when there is none.
  std::string Values(const std::string& Name) const;
  // Sets or adds Name=Value; an empty Value deletes the line.
  void SetValues(const std::string& Name, const std::string& Value);

  // First index of S, ignoring case, or -1.
  virtual int IndexOf(const std::string& S) const;
  int IndexOfName(const std::string& Name) const;
  int IndexOfObject(TObject* AObject) const;

  // Brackets a batch of changes: OnChange of a string list fires once, at the outer EndUpdate.
  // An EndUpdate without its BeginUpdate is ignored.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // The text from the stream's position to its end replaces the strings.
  virtual void LoadFromStream(TStream& Stream);
  // Writes Text at the stream's position.
  virtual void SaveToStream(TStream& Stream);
  // Raise the file stream errors (EFOpenError, EFCreateError) and stream errors.
  virtual void LoadFromFile(const std::string& FileName);
  // The file's new version, by the library's rule for files (platform/vcl/FileReplacement.h): an
  // existing file stays whole until the new one is complete.
  virtual void SaveToFile(const std::string& FileName);

protected:
  virtual void SetUpdateState(bool Updating);
  // Compares as IndexOf and Sort do: < 0, 0 or > 0.
  virtual int CompareStrings(const std::string& S1, const std::string& S2) const;
  // Replaces line Index by S for SetValues.
  virtual void ReplaceLine(int Index, const std::string& S);
  [[noreturn]] static void Error(int Index);

private:
  int FUpdateCount = 0;
  char FDelimiter = ',';
  char FQuoteChar = '"';
};

// A list of strings with an object pointer each. While Sorted, strings are kept in order by
// CompareStrings, Add and AddObject find their place and handle duplicates by Duplicates (dupIgnore
// answers the index of the string already there and leaves its object; dupError raises
// EStringListError "String list does not allow duplicates"); Insert and Put, which would break the
// order, raise EStringListError "Operation not allowed on sorted list".
class TStringList : public TStrings {
public:
  // Fires after every change while no update is open, and at the outer EndUpdate. The sender is
  // passed as nullptr: the handler knows its list.
  TNotifyEvent OnChange;

  int Count() const override { return static_cast<int>(FList.size()); }
  std::string Get(int Index) const override;
  void Put(int Index, const std::string& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  void Insert(int Index, const std::string& S) override;
  void Delete(int Index) override;
  void Clear() override;
  int Add(const std::string& S) override;
  int AddObject(const std::string& S, TObject* AObject) override;
  int IndexOf(const std::string& S) const override;

  // Binary search of a sorted list: answers whether S is there and, in Index, the position of the
  // first equal string or where S would be inserted. Meaningful only while Sorted.
  bool Find(const std::string& S, int& Index) const;
  // Sorts by CompareStrings (stable among equal strings).
  virtual void Sort();
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

protected:
  void SetUpdateState(bool Updating) override;
  // A sorted list takes the line out and adds it at its place, keeping its object.
  void ReplaceLine(int Index, const std::string& S) override;
  virtual void Changed();

private:
  struct TStringItem {
    std::string FString;
    TObject* FObject = nullptr;
  };
  void CheckIndex(int Index) const;
  void InsertItem(int Index, const std::string& S, TObject* AObject);

  std::vector<TStringItem> FList;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
};
