#pragma once
// Unit Wavoras, its containers: the mark list of signals and spectra, the string list whose strings
// own memory streams, the record lists kept in templates and the store of named templates. Each
// owns a stream format (little-endian):
//
//   mark list         (Count + 1) records of four Doubles: a header (0, 0, 0, Count), then the marks
//                     (Frequency, Amplitude, Phase, Time)
//   string-stream     Int32 L, L bytes of text (every string followed by CR LF), then for every
//   list              string Int32 size and size bytes of its stream
//   template store    Int32 N and N bytes of the store's class name, Int32 TemplateIndex, then the
//                     string-stream list of the templates (each a stream of the working list)
//
// Choices:
// - Readers check every count against the rest of the stream before allocating: a count that is
//   negative, not a number, or larger than the bytes left raises EReadError "Invalid stream format".
//   A failed read leaves the list or store as it was (mark and string-stream lists read into a
//   temporary first; a template store reads the whole stream before it changes, and puts its
//   templates back when the chosen template does not read as the working list).
// - A string-stream list refuses strings holding a line break (CR or LF), which would split into
//   two names on reload: "Names must not contain a line break".
// - Every string of a TStringStreamList owns exactly one stream: strings assigned from another
//   kind of string list get empty streams, and putting another object on a string raises ENoOperation.
// - TStreamTemplates.Assign copies the source's templates with the source's current edits and
//   selects its index; the destination's old working list is dropped, not written over the copies.
// - Operations of a template store that need its working list raise "Template = nil!" without one.
// - When a component stream replaces the templates of a store (its "Templates.Strings"), the store
//   first drops its current index and empties the working list, so that the index read afterwards
//   loads the new template instead of writing the old working list over it. Each new name starts as
//   an empty template, so a stream without the templates' data still loads and saves a copy that loads.
// - Every template's data is checked when it is read, not only when it is chosen: a store stream, or
//   a component stream's "Templates.StreamBinaryData", whose data for any template does not read as
//   the working list raises that list's read error (EReadError "Invalid stream format" for a damaged
//   count) and changes nothing. Data read while a template is current reloads the working list.

#include "platform/vcl/Classes.h"
#include "platform/vcl/Lists.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/Strings.h"

#include <cstdint>
#include <functional>
#include <string>

class TFiler;
class TStreamTemplates;

// One mark; the in-memory and the stream form alike (32 bytes).
struct TMarkRecord {
  double Frequency;
  double Amplitude;
  double Phase;
  double Time;
};
static_assert(sizeof(TMarkRecord) == 32, "a mark is four adjacent doubles");

enum TSortType { srtFreq, srtAmplt, srtPhase, srtTime };

// A sortable list of marks that it owns. Sorting is the list's quicksort: not stable.
class TMarkList : public TList {
public:
  TMarkList() = default;
  ~TMarkList() override;

  // Appends a copy of Rec; answers its index.
  int Add(const TMarkRecord& Rec);
  // The mark by reference; EListError "List index out of bounds (i)" for a bad index.
  const TMarkRecord& GetValue(int Index) const { return *static_cast<const TMarkRecord*>(Items(Index)); }
  TMarkRecord& GetValue(int Index) { return *static_cast<TMarkRecord*>(Items(Index)); }
  void SetValue(int Index, const TMarkRecord& Rec);
  // Frees and removes mark Index; an index above the last does nothing.
  void Delete(int Index);
  void Clear() override;
  void Assign(const TMarkList& Source);

  TSortType SortType() const { return FSortType; }
  // Stores the type; does not sort.
  void SetSortType(TSortType Value) { FSortType = Value; }
  void Sort();
  void SortFreq();
  void SortAmplt();
  void SortPhase();
  void SortTime();

  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);

private:
  TSortType FSortType = srtFreq;
};

// A string list whose every string owns a memory stream.
class TStringStreamList : public TPersistent, public TStringList {
  ZUNDRA_CLASS(TStringStreamList, TPersistent)
public:
  TStringStreamList() = default;
  ~TStringStreamList() override;

  // The stream of string Index (EStringListError for a bad index).
  TMemoryStream& Streams(int Index) const;
  // Empties stream Index and copies the whole of Source, from its start, into it.
  void SetStreams(int Index, TStream& Source);

  // Every string comes with a new empty stream; the given object is not taken.
  int Add(const std::string& S) override;
  int AddObject(const std::string& S, TObject* AObject) override;
  void Insert(int Index, const std::string& S) override;
  void Put(int Index, const std::string& S) override;
  // Raises ENoOperation: the objects are the streams.
  void PutObject(int Index, TObject* AObject) override;
  void Delete(int Index) override;
  void Clear() override;

  // The string-stream list format (see the header comment).
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;
  // The stream part alone; loading fills the streams of the strings present.
  virtual void SaveBinaryStream(TStream& Stream) const;
  virtual void LoadBinaryStream(TStream& Stream);
  // Appends a whole string-stream list read from Stream.
  virtual void AppendFromStream(TStream& Stream);
  // Appends every string of List with a copy of its stream.
  virtual void AppendFromList(TStringStreamList& List);

  // From a TStringStreamList: names and streams, through a memory stream; from another string
  // list: the strings, each with an empty stream.
  void Assign(const TPersistent* Source) override;
  void Assign(const TStrings& Source) override;
  // "Strings" (the names) and "StreamBinaryData" (the streams), always.
  void DefineProperties(TFiler& Filer) override;

private:
  friend class TStreamTemplates;
  // Moves the strings and streams of Source here, replacing ours.
  void TakeFrom(TStringStreamList& Source);
  void ReadFrom(TStream& Stream);

  // The store these are the templates of (nil for a free list): it is told when a component stream
  // replaces the strings or the streams, and checks every stream before it is taken.
  TStreamTemplates* FStore = nullptr;
};

// A list of records of a descendant's type, kept in templates. The base streams nothing and its
// Delete only removes the pointer; descendants free their records and give the record format.
class TStreamedList : public TObject, public TList {
  ZUNDRA_CLASS(TStreamedList, TObject)
public:
  TStreamedList() = default;

  virtual void SaveToStream(TStream& Stream) { (void)Stream; }
  virtual void LoadFromStream(TStream& Stream) { (void)Stream; }
  virtual void Delete(int Index) { TList::Delete(Index); }
  // Empties the list without Delete (for records owned elsewhere).
  virtual void ClearPointers() { TList::Clear(); }
  virtual void Update() {}
  // Delete of every index from the last down, then empty.
  void Clear() override;
};

// A store of named templates of one TStreamedList: each template is a stream of that list's
// contents, and one at a time is loaded into the working list Template for editing. The stream of
// the current template is brought up to date when the index changes, on Consolidate and on
// SaveToStream.
//
// Published: Templates, TemplateIndex, TemplateName, Template (read-only); all always stored.
class TStreamTemplates : public TPersistent {
  ZUNDRA_CLASS(TStreamTemplates, TPersistent)
public:
  // AOwner (may be nil) is the component the store belongs to: GetOwner answers it, so that
  // controls showing the store can ask it for free notification.
  explicit TStreamTemplates(TComponent* AOwner);
  ~TStreamTemplates() override;
  TPersistent* GetOwner() const override;

  // The working list; not owned (the descendant sets and frees it).
  TStreamedList* Template() const { return FTemplate; }
  void SetTemplate(TStreamedList* List) { FTemplate = List; }
  TStringStreamList* Templates() const { return FTemplates; }
  // Raises "Operation not supported!": the templates are filled, never replaced.
  void SetTemplates(TStringStreamList* Value);
  int TemplateIndex() const { return FTemplateIndex; }
  // Stores the working list into the current template, then loads template Index (an invalid
  // index: no template, an empty working list). The same index again does nothing.
  void SetTemplateIndex(int Index);
  const std::string& TemplateName() const { return FTemplateName; }
  // Selects the template of that name (ignoring case); an unknown name is ignored.
  void SetTemplateName(const std::string& Name);

  // A new empty template, made current.
  virtual void AddTemplate(const std::string& Name);
  // A copy of the working list under a new name, made current.
  virtual void AddCopyTemplate(const std::string& Name);
  virtual void Clear();
  // Deletes template Index; afterwards none is current. A bad index raises EStringListError.
  virtual void Delete(int Index);
  // Template.Update.
  virtual void Update();
  // Stores the edits of the current template and reloads it.
  void Consolidate();

  virtual void SaveToStream(TStream& Stream);
  // Raises "Data format type missmatch: <stored> <> <own>" for another store class and the read
  // errors of a damaged or short stream; after any failure the store is as it was.
  virtual void LoadFromStream(TStream& Stream);
  // The file's new version, by the library's rule for files (platform/vcl/FileReplacement.h): an
  // existing file stays whole until the new one is complete. Raises the file errors.
  virtual void SaveToFile(const std::string& FileName);
  // A missing file is no error: nothing happens; a folder or an unreadable file raises EFOpenError.
  virtual void LoadFromFile(const std::string& FileName);

  void Assign(const TPersistent* Source) override;

private:
  friend class TStringStreamList;
  TStreamedList& CheckedTemplate() const;
  // Raises the working list's read error when Data does not read as that list; changes nothing.
  void CheckTemplateData(TStream& Data) const;
  // The component stream's side of the templates: new names get empty templates, new data
  // reloads the current template.
  void AfterReadNames();
  void AfterReadData();
  void StoreCurrent();
  // Forgets the current template without storing the working list, and empties the list.
  void DropCurrent();

  TComponent* FOwner;
  TStreamedList* FTemplate = nullptr;
  TStringStreamList* FTemplates;
  int FTemplateIndex = -1;
  std::string FTemplateName;
};
