/*
 * TStrings builds text, delimited text, name=value lookup, update brackets and stream and file I/O
 * only from the virtual storage calls, and TStringList supplies that storage as a vector of
 * string/object pairs. Multi-step changes (SetText, delimited text, Put, AddStrings, Assign,
 * ReplaceLine) run inside BeginUpdate/EndUpdate, and each closes its bracket again when a step
 * throws, so a string list's OnChange fires once per batch. Sorted lists place every addition
 * through Find, which keeps the vector in CompareStrings order.
 */
#include "platform/vcl/Strings.h"

#include "platform/vcl/FileReplacement.h"

#include <algorithm>
#include <climits>

namespace {

// Only ASCII A-Z fold; UTF-8 bytes pass unchanged.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Blanks in the platform's sense: every byte up to and including the space.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Decides whether JoinDelimited must quote s, because an unquoted blank or delimiter would split
// it on the way back: with ',' the text a b would read back as a and b.
bool NeedsQuotes(const std::string& s, char delimiter, char quote) {
  // Between blank delimiters an unquoted empty string is read as more blanks, so it would vanish.
  if (s.empty()) return IsBlank(delimiter);
  return std::any_of(s.begin(), s.end(), [&](char c) { return IsBlank(c) || c == delimiter || c == quote; });
}

// Doubles each quote inside, e.g. a"b with '"' gives "a""b", which ExtractQuoted turns back into
// a"b.
std::string Quoted(const std::string& s, char quote) {
  std::string result(1, quote);
  for (char c : s) {
    result += c;
    if (c == quote) result += quote;
  }
  result += quote;
  return result;
}

// Reads a quoted string starting at the opening quote at s[pos]; doubled quotes stand for one.
// Leaves pos behind the closing quote, or at the end when the quote is never closed.
std::string ExtractQuoted(const std::string& s, size_t& pos, char quote) {
  std::string result;
  ++pos;
  // E.g. s = "a""b",c with pos at 0 yields a"b and leaves pos at 6, on the comma.
  while (pos < s.size()) {
    const char c = s[pos++];
    if (c != quote) {
      result += c;
    } else if (pos < s.size() && s[pos] == quote) {
      result += quote;
      ++pos;
    } else {
      break;
    }
  }
  return result;
}

std::string JoinDelimited(const TStrings& list, char delimiter, char quote) {
  const int n = list.Count();
  // A plain join would give "", which SplitDelimited reads back as an empty list rather than one
  // empty string.
  if (n == 1 && list.Get(0).empty()) return std::string(2, quote);
  std::string result;
  for (int i = 0; i < n; ++i) {
    const std::string s = list.Get(i);
    if (i > 0) result += delimiter;
    result += NeedsQuotes(s, delimiter, quote) ? Quoted(s, quote) : s;
  }
  return result;
}

void SplitDelimited(TStrings& list, const std::string& value, char delimiter, char quote) {
  // The catch closes the bracket before rethrowing, so a failing Add cannot leave the list stuck
  // in update.
  list.BeginUpdate();
  try {
    list.Clear();
    size_t p = 0;
    const size_t n = value.size();
    auto skipBlanks = [&] {
      while (p < n && IsBlank(value[p])) ++p;
    };
    // Unquoted strings end at a blank as well as at the delimiter, so with ',' the text a b,c
    // gives a, b and c.
    skipBlanks();
    while (p < n) {
      std::string s;
      if (value[p] == quote) {
        s = ExtractQuoted(value, p, quote);
      } else {
        const size_t start = p;
        while (p < n && !IsBlank(value[p]) && value[p] != delimiter) ++p;
        s = value.substr(start, p - start);
      }
      list.Add(s);
      skipBlanks();
      // Only one delimiter is consumed per string, so a,,b stops on the second comma, which then
      // reads as an empty unquoted string: a, "" and b.
      if (p < n && value[p] == delimiter) {
        if (p + 1 == n) list.Add(std::string());  // a trailing delimiter closes an empty string
        ++p;
        skipBlanks();
      }
    }
  } catch (...) {
    list.EndUpdate();
    throw;
  }
  list.EndUpdate();
}

// Reads everything from the position to the end, in chunks that fit the stream's int counts.
std::string ReadRest(TStream& stream) {
  // Negative when the position lies past the end; the max below then gives an empty result.
  const int64_t left = stream.Size() - stream.Position();
  std::string s(static_cast<size_t>(std::max<int64_t>(left, 0)), '\0');
  size_t done = 0;
  while (done < s.size()) {
    // Chunks are at most INT_MAX bytes because ReadBuffer takes an int count; a short read raises
    // EReadError.
    const int chunk = static_cast<int>(std::min<size_t>(s.size() - done, INT_MAX));
    stream.ReadBuffer(s.data() + done, chunk);
    done += static_cast<size_t>(chunk);
  }
  return s;
}

void WriteAll(TStream& stream, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    const int chunk = static_cast<int>(std::min<size_t>(s.size() - done, INT_MAX));
    stream.WriteBuffer(s.data() + done, chunk);
    done += static_cast<size_t>(chunk);
  }
}

}  // namespace

// ---- TStrings ----

void TStrings::Error(int Index) {
  throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

void TStrings::Put(int Index, const std::string& S) {
  // The object is fetched before Delete drops the entry and is reattached by InsertObject, so the
  // string changes while its object stays.
  TObject* object = GetObject(Index);
  BeginUpdate();
  try {
    Delete(Index);
    InsertObject(Index, S, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TObject* TStrings::GetObject(int) const { return nullptr; }

void TStrings::PutObject(int, TObject*) {}

int TStrings::Add(const std::string& S) {
  const int index = Count();
  Insert(index, S);
  return index;
}

int TStrings::AddObject(const std::string& S, TObject* AObject) {
  const int index = Add(S);
  PutObject(index, AObject);
  return index;
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::AddStrings(const TStrings& Strings) {
  std::vector<std::pair<std::string, TObject*>> items;  // a copy, so a list may add itself
  items.reserve(static_cast<size_t>(Strings.Count()));
  for (int i = 0; i < Strings.Count(); ++i) items.emplace_back(Strings.Get(i), Strings.GetObject(i));
  BeginUpdate();
  try {
    for (const auto& [s, object] : items) AddObject(s, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Assign(const TStrings& Source) {
  // Without this return, Clear would empty Source before AddStrings copied it.
  if (&Source == this) return;
  BeginUpdate();
  try {
    FDelimiter = Source.FDelimiter;
    FQuoteChar = Source.FQuoteChar;
    Clear();
    AddStrings(Source);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStrings::Text() const {
  std::string result;
  for (int i = 0; i < Count(); ++i) {
    result += Get(i);
    result += "\r\n";
  }
  return result;
}

void TStrings::SetText(const std::string& Value) {
  BeginUpdate();
  try {
    Clear();
    size_t p = 0;
    const size_t n = Value.size();
    while (p < n) {
      const size_t start = p;
      while (p < n && Value[p] != '\r' && Value[p] != '\n') ++p;
      Add(Value.substr(start, p - start));
      // CR, LF or CR LF each end one line, e.g. a\r\n\nb gives a, "" and b; a break at the very
      // end just ends the loop.
      if (p < n && Value[p] == '\r') ++p;
      if (p < n && Value[p] == '\n') ++p;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStrings::DelimitedText() const { return JoinDelimited(*this, FDelimiter, FQuoteChar); }

void TStrings::SetDelimitedText(const std::string& Value) { SplitDelimited(*this, Value, FDelimiter, FQuoteChar); }

std::string TStrings::CommaText() const { return JoinDelimited(*this, ',', '"'); }

void TStrings::SetCommaText(const std::string& Value) { SplitDelimited(*this, Value, ',', '"'); }

std::string TStrings::Names(int Index) const {
  const std::string s = Get(Index);
  const size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStrings::Values(const std::string& Name) const {
  const int index = IndexOfName(Name);
  if (index < 0) return std::string();
  const std::string s = Get(index);
  // IndexOfName matches only lines that hold '=', so find cannot be npos here.
  return s.substr(s.find('=') + 1);
}

void TStrings::SetValues(const std::string& Name, const std::string& Value) {
  const int index = IndexOfName(Name);
  if (Value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  // Existing lines go through ReplaceLine, so a sorted string list moves the line instead of
  // raising on Put.
  const std::string line = Name + "=" + Value;
  if (index < 0)
    Add(line);
  else
    ReplaceLine(index, line);
}

void TStrings::ReplaceLine(int Index, const std::string& S) { Put(Index, S); }

int TStrings::IndexOf(const std::string& S) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

int TStrings::IndexOfName(const std::string& Name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string s = Get(i);
    const size_t eq = s.find('=');
    if (eq != std::string::npos && CompareStrings(s.substr(0, eq), Name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

void TStrings::BeginUpdate() {
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  if (FUpdateCount == 0) return;
  // The count drops to 0 before SetUpdateState(false), so TStringList::Changed passes its
  // UpdateCount check and fires.
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

int TStrings::CompareStrings(const std::string& S1, const std::string& S2) const {
  const size_t n = std::min(S1.size(), S2.size());
  for (size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(FoldCase(S1[i]));
    const auto b = static_cast<unsigned char>(FoldCase(S2[i]));
    // A prefix sorts first, e.g. "ab" < "AB c"; folded bytes compare unsigned, so UTF-8 lead bytes
    // follow ASCII.
    if (a != b) return a < b ? -1 : 1;
  }
  return S1.size() < S2.size() ? -1 : (S1.size() > S2.size() ? 1 : 0);
}

// Reads from the current position, so an advanced stream loads only its rest.
void TStrings::LoadFromStream(TStream& Stream) { SetText(ReadRest(Stream)); }

void TStrings::SaveToStream(TStream& Stream) { WriteAll(Stream, Text()); }

void TStrings::LoadFromFile(const std::string& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TStrings::SaveToFile(const std::string& FileName) {
  ReplaceFile(FileName, [this](TStream& S) { SaveToStream(S); });
}

// ---- TStringList ----

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) Error(Index);
}

std::string TStringList::Get(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].FString;
}

void TStringList::Put(int Index, const std::string& S) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(Index);
  FList[static_cast<size_t>(Index)].FString = S;
  Changed();
}

TObject* TStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)].FObject;
}

void TStringList::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index);
  FList[static_cast<size_t>(Index)].FObject = AObject;
  Changed();
}

void TStringList::Insert(int Index, const std::string& S) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  if (Index < 0 || Index > Count()) Error(Index);
  InsertItem(Index, S, nullptr);
}

void TStringList::InsertItem(int Index, const std::string& S, TObject* AObject) {
  FList.insert(FList.begin() + Index, TStringItem{S, AObject});
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  FList.erase(FList.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  FList.clear();
  Changed();
}

int TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const std::string& S, TObject* AObject) {
  int index = Count();
  // Unsorted lists append at Count; sorted ones take Find's index, which for a duplicate is the
  // first equal string, so dupAccept inserts before the existing equals.
  if (FSorted && Find(S, index)) {
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
  }
  InsertItem(index, S, AObject);
  return index;
}

int TStringList::IndexOf(const std::string& S) const {
  if (!FSorted) return TStrings::IndexOf(S);
  int index = 0;
  return Find(S, index) ? index : -1;
}

// A lower-bound search: in [a, b, b, c], S = "B" ends with lo = 1, the first b, and answers true;
// S = "bb" ends at 3 and answers false.
bool TStringList::Find(const std::string& S, int& Index) const {
  int lo = 0, hi = Count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (CompareStrings(FList[static_cast<size_t>(mid)].FString, S) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  Index = lo;
  return lo < Count() && CompareStrings(FList[static_cast<size_t>(lo)].FString, S) == 0;
}

void TStringList::Sort() {
  if (Count() < 2) return;
  std::stable_sort(FList.begin(), FList.end(), [this](const TStringItem& a, const TStringItem& b) {
    return CompareStrings(a.FString, b.FString) < 0;
  });
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  // Turning Sorted on sorts first so Find's order holds; turning it off keeps the current order.
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::ReplaceLine(int Index, const std::string& S) {
  // A sorted list deletes and re-adds through AddObject, so the new string lands at its ordered
  // place under the Duplicates rule.
  if (!FSorted) {
    Put(Index, S);
    return;
  }
  TObject* object = GetObject(Index);
  BeginUpdate();
  try {
    Delete(Index);
    AddObject(S, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStringList::SetUpdateState(bool Updating) {
  if (!Updating) Changed();
}

void TStringList::Changed() {
  // Suppressed while any update is open; SetUpdateState fires it once afterwards.
  if (UpdateCount() == 0 && OnChange) OnChange(nullptr);
}
