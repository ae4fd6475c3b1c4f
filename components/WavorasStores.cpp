/*
 * Keeps peak marks and named binary streams and writes both to streams. TMarkList owns copies of
 * TMarkRecord and writes them as records of four Doubles, after a header record that carries the
 * count. TStringStreamList gives each of its strings an owned memory stream. It writes the
 * strings' text and then each stream as an Int32 byte count followed by its bytes, and it reads
 * everything before it changes anything. TStreamTemplates keeps such a list of named templates and
 * a working list (FTemplate) that shows one of them. The string list calls back into its store
 * (FStore) to check template data and to refresh the working list after a read.
 */
#include "components/WavorasStores.h"
#include "components/RecordBytes.h"

#include "componentbase/ZundraBaseComp.h"
#include "components/WavorasAnalysis.h"
#include "core/ScalarMath.h"
#include "platform/vcl/ComponentStream.h"
#include "platform/vcl/FileReplacement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The bytes from the position to the end. Counts read from a stream are checked against this, so a
// count beyond the stream is refused.
int64_t Remaining(TStream& Stream) { return Stream.Size() - Stream.Position(); }

void WriteInt32(TStream& Stream, int32_t Value) {
  uint8_t b[4];
  PutField(b, Value);
  Stream.WriteBuffer(b, 4);
}

int32_t ReadInt32(TStream& Stream) {
  uint8_t b[4];
  Stream.ReadBuffer(b, 4);
  return GetField<int32_t>(b);
}

// A byte count of Int32 that the rest of the stream holds.
int32_t ReadCount(TStream& Stream) {
  const int32_t n = ReadInt32(Stream);
  // A negative count, or one larger than what is left, raises before any buffer is sized from it.
  if (n < 0 || n > Remaining(Stream)) BadRecordStream();
  return n;
}

void WriteDouble(TStream& Stream, double Value) {
  uint8_t b[8];
  PutField(b, Value);
  Stream.WriteBuffer(b, 8);
}

// Either CR or LF counts. The names are saved as Text and read back with SetText, so a name
// holding a break would come back as two names, and the streams would no longer pair with them.
bool HasLineBreak(const std::string& S) { return S.find_first_of("\r\n") != std::string::npos; }

void CheckName(const std::string& S) {
  if (HasLineBreak(S)) ERaise("Names must not contain a line break");
}

// The object a string of a TStringStreamList holds: its stream.
class TStreamHolder : public TObject {
public:
  // Each string's stream, owned by the holder that the string list keeps as that string's object.
  TMemoryStream Stream;
};

// Compares one Double field of two records for TList::Sort, which gives ascending order by that
// field.
template <double TMarkRecord::*Field>
int CompareMarks(void* Item1, void* Item2) {
  const double a = static_cast<const TMarkRecord*>(Item1)->*Field;
  const double b = static_cast<const TMarkRecord*>(Item2)->*Field;
  if (a > b) return 1;
  if (a == b) return 0;
  return -1;
}

}  // namespace

// ---- TMarkList ----

TMarkList::~TMarkList() { Clear(); }

// The unique_ptr frees the copy if TList::Add throws; after a successful Add the list owns it.
int TMarkList::Add(const TMarkRecord& Rec) {
  auto rec = std::make_unique<TMarkRecord>(Rec);
  const int index = TList::Add(rec.get());
  rec.release();
  return index;
}

// Copies Rec over the record the list already owns, so the stored pointer stays the same.
void TMarkList::SetValue(int Index, const TMarkRecord& Rec) { GetValue(Index) = Rec; }

// An index at or past Count is ignored; otherwise the record is freed before its pointer leaves
// the list.
void TMarkList::Delete(int Index) {
  if (Index >= Count()) return;
  delete static_cast<TMarkRecord*>(Items(Index));
  TList::Delete(Index);
}

void TMarkList::Clear() {
  for (int i = Count() - 1; i >= 0; --i) delete static_cast<TMarkRecord*>(Items(i));
  TList::Clear();
}

// Returns early on self-assignment, because Clear would otherwise free the records about to be
// copied.
void TMarkList::Assign(const TMarkList& Source) {
  if (&Source == this) return;
  Clear();
  for (int i = 0; i < Source.Count(); ++i) Add(Source.GetValue(i));
}

void TMarkList::Sort() {
  switch (FSortType) {
    case srtFreq: SortFreq(); break;
    case srtAmplt: SortAmplt(); break;
    case srtPhase: SortPhase(); break;
    case srtTime: SortTime(); break;
  }
}

void TMarkList::SortFreq() { TList::Sort(CompareMarks<&TMarkRecord::Frequency>); }
void TMarkList::SortAmplt() { TList::Sort(CompareMarks<&TMarkRecord::Amplitude>); }
void TMarkList::SortPhase() { TList::Sort(CompareMarks<&TMarkRecord::Phase>); }
void TMarkList::SortTime() { TList::Sort(CompareMarks<&TMarkRecord::Time>); }

// Writes Count + 1 records of 32 bytes: a header whose Time field holds the count, then each mark
// in list order. For example, three marks take 128 bytes.
void TMarkList::SaveToStream(TStream& Stream) const {
  const TMarkRecord header{0, 0, 0, static_cast<double>(Count())};
  auto write = [&](const TMarkRecord& r) {
    WriteDouble(Stream, r.Frequency);
    WriteDouble(Stream, r.Amplitude);
    WriteDouble(Stream, r.Phase);
    WriteDouble(Stream, r.Time);
  };
  write(header);
  for (int i = 0; i < Count(); ++i) write(GetValue(i));
}

// The header and every record are read into buffers before Clear, so a short stream raises with
// the list unchanged.
void TMarkList::LoadFromStream(TStream& Stream) {
  uint8_t header[32];
  Stream.ReadBuffer(header, 32);
  const double stored = GetField<double>(header + 24);
  // The count is rounded to the nearest integer; it must fit in what is left.
  const int64_t room = std::min<int64_t>(Remaining(Stream), INT32_MAX) / 32;
  // The negated test also refuses NaN. Example: with 100 bytes left, room is 3; a stored 3.4
  // rounds to 3 and loads, while 3.5 is refused.
  if (!(stored > -0.5) || stored >= static_cast<double>(room) + 0.5) BadRecordStream();
  const auto count = static_cast<int>(std::nearbyint(stored));
  std::vector<uint8_t> block(static_cast<size_t>(count) * 32);
  // count * 32 fits in an int, because room was capped at INT32_MAX / 32.
  if (count > 0) Stream.ReadBuffer(block.data(), count * 32);
  Clear();
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = block.data() + static_cast<size_t>(i) * 32;
    Add(TMarkRecord{GetField<double>(p), GetField<double>(p + 8), GetField<double>(p + 16), GetField<double>(p + 24)});
  }
}

// ---- TStringStreamList ----

ZUNDRA_PUBLISH(TStringStreamList) {}

// Clear frees every holder along with its stream.
TStringStreamList::~TStringStreamList() { Clear(); }

// Relies on each string's object being a TStreamHolder, as AddObject and Insert put there.
TMemoryStream& TStringStreamList::Streams(int Index) const {
  return static_cast<TStreamHolder*>(TStringList::GetObject(Index))->Stream;
}

// CopyFrom with a count of 0 copies the whole of Source from its start. A stream handed itself is
// left as it is.
void TStringStreamList::SetStreams(int Index, TStream& Source) {
  TMemoryStream& stream = Streams(Index);
  if (&stream == &Source) return;
  stream.Clear();
  stream.CopyFrom(Source, 0);
}

int TStringStreamList::Add(const std::string& S) { return AddObject(S, nullptr); }

// The object passed in is ignored; a new holder takes its place.
int TStringStreamList::AddObject(const std::string& S, TObject*) {
  CheckName(S);
  auto holder = std::make_unique<TStreamHolder>();
  const int index = TStringList::AddObject(S, holder.get());
  if (TStringList::GetObject(index) == holder.get()) holder.release();  // a sorted list may refuse it
  return index;
}

// If the insert throws, the unique_ptr frees the holder; otherwise the list takes it over.
void TStringStreamList::Insert(int Index, const std::string& S) {
  CheckName(S);
  auto holder = std::make_unique<TStreamHolder>();
  TStringList::Insert(Index, S);
  TStringList::PutObject(Index, holder.release());
}

// Renames only; the stream at Index stays.
void TStringStreamList::Put(int Index, const std::string& S) {
  CheckName(S);
  TStringList::Put(Index, S);
}

// The objects are the list's own holders, so setting one from outside raises ENoOperation.
void TStringStreamList::PutObject(int, TObject*) { throw ENoOperation(); }

void TStringStreamList::Delete(int Index) {
  // The holder is freed and its slot nulled before the base Delete runs.
  delete TStringList::GetObject(Index);
  TStringList::PutObject(Index, nullptr);
  TStringList::Delete(Index);
}

void TStringStreamList::Clear() {
  for (int n = Count(); n > 0; --n) Delete(0);
}

// Writes an Int32 length of Text, the text itself, and then one block per name in list order.
void TStringStreamList::SaveToStream(TStream& Stream) {
  const std::string text = Text();
  if (text.size() > INT32_MAX) throw EWriteError("Stream write error");
  WriteInt32(Stream, static_cast<int32_t>(text.size()));
  if (!text.empty()) Stream.WriteBuffer(text.data(), static_cast<int>(text.size()));
  SaveBinaryStream(Stream);
}

void TStringStreamList::ReadFrom(TStream& Stream) {
  // ReadCount bounds the text length by the bytes left in the stream.
  const int32_t n = ReadCount(Stream);
  std::string text(static_cast<size_t>(n), '\0');
  if (n > 0) Stream.ReadBuffer(text.data(), n);
  SetText(text);
  LoadBinaryStream(Stream);
}

void TStringStreamList::LoadFromStream(TStream& Stream) {
  // Reads into a scratch list and moves its entries over only after all of it has read, so a
  // failing read leaves this list as it was.
  TStringStreamList loaded;
  loaded.ReadFrom(Stream);
  TakeFrom(loaded);
}

void TStringStreamList::SaveBinaryStream(TStream& Stream) const {
  for (int i = 0; i < Count(); ++i) {
    TMemoryStream& s = Streams(i);
    if (s.Size() > INT32_MAX) throw EWriteError("Stream write error");
    WriteInt32(Stream, static_cast<int32_t>(s.Size()));
    if (s.Size() > 0) Stream.WriteBuffer(s.Memory(), static_cast<int>(s.Size()));
  }
}

void TStringStreamList::LoadBinaryStream(TStream& Stream) {
  // Read (and for a store check) everything first, so that a short or damaged stream changes no
  // stream here.
  std::vector<std::vector<uint8_t>> blocks(static_cast<size_t>(Count()));
  for (auto& block : blocks) {
    block.resize(static_cast<size_t>(ReadCount(Stream)));
    if (!block.empty()) Stream.ReadBuffer(block.data(), static_cast<int>(block.size()));
  }
  // The store checks every block before any stream here is written, so data that does not load as
  // the working list's class raises with nothing changed.
  if (FStore)
    for (const auto& block : blocks) {
      TMemoryStream data;
      if (!block.empty()) data.WriteBuffer(block.data(), static_cast<int>(block.size()));
      data.SetPosition(0);
      FStore->CheckTemplateData(data);
    }
  for (int i = 0; i < Count(); ++i) {
    TMemoryStream& s = Streams(i);
    const auto& block = blocks[static_cast<size_t>(i)];
    s.SetSize(static_cast<int64_t>(block.size()));
    if (!block.empty()) std::memcpy(s.Memory(), block.data(), block.size());
    s.SetPosition(0);
  }
  // With the data in place, the store reloads its current template into the working list.
  if (FStore) FStore->AfterReadData();
}

void TStringStreamList::AppendFromStream(TStream& Stream) {
  TStringStreamList loaded;
  loaded.ReadFrom(Stream);
  AppendFromList(loaded);
}

void TStringStreamList::AppendFromList(TStringStreamList& List) {
  // Appending a list to itself goes through a copy, because Add would grow List while it is being
  // read.
  if (&List == this) {
    TStringStreamList copy;
    copy.Assign(&List);
    AppendFromList(copy);
    return;
  }
  for (int i = 0; i < List.Count(); ++i) {
    TMemoryStream& source = List.Streams(i);
    source.SetPosition(0);
    const int index = Add(List.Get(i));
    Streams(index).CopyFrom(source, 0);
  }
}

// Moves Source's holders without copying them: each object is taken and Source's slot nulled, so
// clearing Source frees none of them. EndUpdate runs on the failing path as well.
void TStringStreamList::TakeFrom(TStringStreamList& Source) {
  BeginUpdate();
  try {
    Clear();
    for (int i = 0; i < Source.Count(); ++i) {
      TStringList::AddObject(Source.Get(i), Source.TStringList::GetObject(i));
      Source.TStringList::PutObject(i, nullptr);
    }
    Source.TStringList::Clear();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// A stream list goes to the TStrings overload, so its streams come along with the names.
void TStringStreamList::Assign(const TPersistent* Source) {
  if (const auto* source = dynamic_cast<const TStringStreamList*>(Source)) {
    Assign(static_cast<const TStrings&>(*source));
    return;
  }
  inherited::Assign(Source);
}

// A stream list is copied by writing it to memory and reading it back, which takes names and
// streams together; other TStrings pass through TStringList::Assign.
void TStringStreamList::Assign(const TStrings& Source) {
  if (&Source == this) return;
  if (const auto* source = dynamic_cast<const TStringStreamList*>(&Source)) {
    TMemoryStream copy;
    const_cast<TStringStreamList*>(source)->SaveToStream(copy);  // writing does not change it
    copy.SetPosition(0);
    LoadFromStream(copy);
    return;
  }
  TStringList::Assign(Source);
}

void TStringStreamList::DefineProperties(TFiler& Filer) {
  // The names are written as the list "Strings" and the streams as the binary "StreamBinaryData",
  // one block per name.
  Filer.DefineProperty(
      "Strings",
      [this](TReader& Reader) {
        Reader.ReadListBegin();
        // The current template is dropped because the names are about to change. Afterwards
        // AfterReadNames gives every name the emptied working list, until the binary data replaces
        // it.
        if (FStore) FStore->DropCurrent();
        BeginUpdate();
        try {
          Clear();
          while (!Reader.EndOfList()) Add(Reader.ReadString());
        } catch (...) {
          EndUpdate();
          throw;
        }
        EndUpdate();
        Reader.ReadListEnd();
        if (FStore) FStore->AfterReadNames();
      },
      [this](TWriter& Writer) {
        Writer.WriteListBegin();
        for (int i = 0; i < Count(); ++i) Writer.WriteString(Get(i));
        Writer.WriteListEnd();
      },
      true);
  Filer.DefineBinaryProperty(
      "StreamBinaryData", [this](TStream& S) { LoadBinaryStream(S); }, [this](TStream& S) { SaveBinaryStream(S); },
      true);
}

// ---- TStreamedList ----

ZUNDRA_PUBLISH(TStreamedList) {}

void TStreamedList::Clear() {
  // Deletes from the back, so the indices still to be visited stay valid.
  for (int i = Count() - 1; i >= 0; --i) Delete(i);
  TList::Clear();
}

// ---- TStreamTemplates ----

ZUNDRA_PUBLISH(TStreamTemplates) {
  P.Prop("Templates", &TStreamTemplates::Templates, &TStreamTemplates::SetTemplates);
  P.Prop("TemplateIndex", &TStreamTemplates::TemplateIndex, &TStreamTemplates::SetTemplateIndex);
  P.Prop("TemplateName", &TStreamTemplates::TemplateName, &TStreamTemplates::SetTemplateName);
  P.Prop("Template", &TStreamTemplates::Template);
}

TStreamTemplates::TStreamTemplates(TComponent* AOwner) : FOwner(AOwner), FTemplates(new TStringStreamList) {
  // Registers the store with its list, so that reads of the list call back here.
  FTemplates->FStore = this;
}

// Loads Data into a fresh list of the working list's class, so data that does not read raises
// there; the position is then reset for the caller. With no working list, or a class without
// NewObject, nothing is checked.
void TStreamTemplates::CheckTemplateData(TStream& Data) const {
  if (!FTemplate) return;
  const TClass listClass = FTemplate->ClassType();
  // A fresh list of the working list's class (every list class kept in templates has a default
  // constructor), so the working list and its owner see nothing.
  std::unique_ptr<TObject> made(listClass->NewObject ? listClass->NewObject() : nullptr);
  auto* scratch = dynamic_cast<TStreamedList*>(made.get());
  if (!scratch) return;
  scratch->LoadFromStream(Data);
  Data.SetPosition(0);
}

// Fills every template's stream with the working list's current content. Read with names only,
// that is the list DropCurrent emptied.
void TStreamTemplates::AfterReadNames() {
  if (!FTemplate) return;
  for (int i = 0; i < FTemplates->Count(); ++i) {
    TMemoryStream& stream = FTemplates->Streams(i);
    FTemplate->SaveToStream(stream);  // the working list, emptied by DropCurrent
    stream.SetPosition(0);
  }
}

void TStreamTemplates::AfterReadData() {
  // An index out of range, as DropCurrent leaves it, loads nothing.
  if (!FTemplate || FTemplateIndex < 0 || FTemplateIndex >= FTemplates->Count()) return;
  TMemoryStream& stream = FTemplates->Streams(FTemplateIndex);
  stream.SetPosition(0);
  FTemplate->LoadFromStream(stream);
  stream.SetPosition(0);
}

// Forgets the current template without writing the working list's edits into its stream.
void TStreamTemplates::DropCurrent() {
  FTemplateIndex = -1;
  FTemplateName.clear();
  if (FTemplate) FTemplate->Clear();
}

TStreamTemplates::~TStreamTemplates() { delete FTemplates; }

TPersistent* TStreamTemplates::GetOwner() const { return FOwner; }

TStreamedList& TStreamTemplates::CheckedTemplate() const {
  NilCheck(FTemplate, "Template = nil!");
  return *FTemplate;
}

void TStreamTemplates::SetTemplates(TStringStreamList*) { ERaise("Operation not supported!"); }

void TStreamTemplates::StoreCurrent() {
  // With no current template there is nowhere to store, so nothing happens.
  if (FTemplateIndex < 0 || FTemplateIndex >= FTemplates->Count()) return;
  TMemoryStream& stream = FTemplates->Streams(FTemplateIndex);
  stream.Clear();
  CheckedTemplate().SaveToStream(stream);
  stream.SetPosition(0);
}

void TStreamTemplates::SetTemplateIndex(int Index) {
  if (Index == FTemplateIndex) return;
  TStreamedList& list = CheckedTemplate();
  // The edits of the template being left reach its stream first. An out-of-range index, -1
  // included, then empties the working list and the name.
  StoreCurrent();
  if (Index < 0 || Index >= FTemplates->Count()) {
    FTemplateIndex = -1;
    list.Clear();
    FTemplateName.clear();
    return;
  }
  TMemoryStream& stream = FTemplates->Streams(Index);
  stream.SetPosition(0);
  list.LoadFromStream(stream);
  stream.SetPosition(0);
  // The name and index are set only after the load succeeds.
  FTemplateName = FTemplates->Get(Index);
  FTemplateIndex = Index;
}

void TStreamTemplates::SetTemplateName(const std::string& Name) {
  const int index = FTemplates->IndexOf(Name);
  if (index >= 0) SetTemplateIndex(index);
}

// Leaving the current template (which saves its edits) empties the working list, so the new
// template starts empty.
void TStreamTemplates::AddTemplate(const std::string& Name) {
  TStreamedList& list = CheckedTemplate();
  const int index = FTemplates->Add(Name);
  SetTemplateIndex(-1);
  list.SaveToStream(FTemplates->Streams(index));
  SetTemplateIndex(index);
}

// Unlike AddTemplate, the new template takes the working list's present content. SetTemplateIndex
// then stores that content into the previously current template as well.
void TStreamTemplates::AddCopyTemplate(const std::string& Name) {
  TStreamedList& list = CheckedTemplate();
  const int index = FTemplates->Add(Name);
  list.SaveToStream(FTemplates->Streams(index));
  SetTemplateIndex(index);
}

void TStreamTemplates::Delete(int Index) {
  if (Index < 0 || Index >= FTemplates->Count()) FTemplates->Streams(Index);  // the list's index error
  // Leaving first stores the edits and empties the working list, so the list never shows a deleted
  // template.
  SetTemplateIndex(-1);
  FTemplates->Delete(Index);
}

void TStreamTemplates::Clear() {
  TStreamedList& list = CheckedTemplate();
  SetTemplateIndex(-1);
  FTemplates->Clear();
  list.Clear();
}

// Leaving and re-entering the current template writes the working list's edits into its stream and
// reloads the list from there.
void TStreamTemplates::Consolidate() {
  const int index = FTemplateIndex;
  SetTemplateIndex(-1);
  SetTemplateIndex(index);
}

void TStreamTemplates::Update() { CheckedTemplate().Update(); }

void TStreamTemplates::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TStreamTemplates*>(Source);
  if (!source) {
    inherited::Assign(Source);
    return;
  }
  if (source == this) return;
  CheckedTemplate();
  // The source's templates with the edits of its current one, without disturbing the source.
  TStringStreamList copy;
  // The copy comes from the source's saved stream, so the source's list is not changed.
  copy.Assign(static_cast<const TPersistent*>(source->FTemplates));
  const int index = source->FTemplateIndex;
  if (index >= 0 && index < copy.Count() && source->FTemplate) {
    TMemoryStream& stream = copy.Streams(index);
    stream.Clear();
    source->FTemplate->SaveToStream(stream);
    stream.SetPosition(0);
  }
  // Our working list belongs to templates that are being replaced: drop it.
  FTemplates->Assign(static_cast<const TPersistent*>(&copy));
  DropCurrent();
  // Loads the source's current template into our working list; -1 leaves the list empty.
  SetTemplateIndex(index);
}

// Consolidate first moves the current edits into their stream. Then come the class-name header,
// the current index as an Int32, and the template list.
void TStreamTemplates::SaveToStream(TStream& Stream) {
  Consolidate();
  WriteClassNameHeader(Stream, ClassName());
  WriteInt32(Stream, FTemplateIndex);
  FTemplates->SaveToStream(Stream);
}

void TStreamTemplates::LoadFromStream(TStream& Stream) {
  // The whole stream is read before the store changes.
  CheckedTemplate();
  const std::string stored = ReadClassNameHeader(Stream);
  if (stored != ClassName()) ERaise("Data format type missmatch: " + stored + " <> " + ClassName());
  const int32_t index = ReadInt32(Stream);
  TStringStreamList loaded;
  loaded.LoadFromStream(Stream);
  // Each template must read as the working list's class before anything here changes.
  for (int i = 0; i < loaded.Count(); ++i) CheckTemplateData(loaded.Streams(i));
  const int before = FTemplateIndex;
  SetTemplateIndex(-1);  // the edits of the current template reach its stream
  TStringStreamList kept;
  kept.Assign(static_cast<const TPersistent*>(FTemplates));
  FTemplates->Assign(static_cast<const TPersistent*>(&loaded));
  try {
    SetTemplateIndex(index);
  } catch (...) {
    // The chosen template does not read as the working list: back to the store as it was.
    FTemplates->Assign(static_cast<const TPersistent*>(&kept));
    DropCurrent();
    SetTemplateIndex(before);
    throw;
  }
}

void TStreamTemplates::SaveToFile(const std::string& FileName) {
  ReplaceFile(FileName, [this](TStream& S) { SaveToStream(S); });
}

void TStreamTemplates::LoadFromFile(const std::string& FileName) {
  LoadExistingFile(FileName, [this](TStream& Stream) { LoadFromStream(Stream); });
}
