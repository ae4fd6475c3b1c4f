/*
 * Runtime type information for published properties: case-insensitive name matching, enumeration
 * tables mapping ordinals to identifiers, and class records whose property list merges each
 * class's own properties onto its parent's. TPropInfo holds optional accessor callbacks; the
 * Get/Set functions check that the callback, or for enumerations the kind, they need is there,
 * raising EPropertyError "Invalid property type: <name>" otherwise. The name-based overloads look
 * the property up first and raise when it is absent. Enumeration properties go through the ordinal
 * accessors, translating identifiers with the property's TEnumInfo.
 */
#include "platform/vcl/TypInfo.h"

#include "platform/vcl/Classes.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

// Lengths must match, and letters fold through std::tolower in the current C locale, so "Left" and
// "LEFT" match.
bool SameText(std::string_view A, std::string_view B) {
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(), [](unsigned char a, unsigned char b) {
           return std::tolower(a) == std::tolower(b);
         });
}

namespace {
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

[[noreturn]] void UnknownProperty(std::string_view Name) {
  throw EPropertyError("Property " + std::string(Name) + " does not exist");
}

[[noreturn]] void InvalidValue() { throw EPropertyError("Invalid property value"); }

void CheckKind(const TPropInfo& Prop, bool Ok) {
  if (!Ok) throw EPropertyError("Invalid property type: " + Prop.Name);
}
}  // namespace

// Splits at every comma and trims blanks: "A, B" gives [A, B], start ending at 5, past the end. An
// empty list, a trailing comma or a name with '=' throws std::logic_error.
TEnumInfo::TEnumInfo(std::string TypeName, std::string_view CommaList) : FTypeName(std::move(TypeName)) {
  size_t start = 0;
  while (start <= CommaList.size()) {
    size_t comma = CommaList.find(',', start);
    if (comma == std::string_view::npos) comma = CommaList.size();
    std::string name = Trim(CommaList.substr(start, comma - start));
    // Enumerators with explicit values would break the ordinal-to-identifier mapping.
    if (name.empty() || name.find('=') != std::string::npos)
      throw std::logic_error("enumeration " + FTypeName + " must list plain identifiers");
    FNames.push_back(std::move(name));
    start = comma + 1;
  }
}

TEnumInfo::TEnumInfo(std::string TypeName, std::vector<std::string> Identifiers)
    : FTypeName(std::move(TypeName)), FNames(std::move(Identifiers)) {}

std::string TEnumInfo::Name(int64_t Ordinal) const {
  // Ordinals outside 0..Count-1 give an empty string rather than raising.
  if (Ordinal < 0 || Ordinal >= Count()) return {};
  return FNames[static_cast<size_t>(Ordinal)];
}

// Answers the position of the first case-insensitive match in the identifier list, or -1.
int TEnumInfo::ValueOf(std::string_view Identifier) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(FNames[static_cast<size_t>(i)], Identifier)) return i;
  return -1;
}

const TEnumInfo& BooleanTypeInfo() {
  // Built once on first call; False is ordinal 0, True ordinal 1.
  static const TEnumInfo info("Boolean", std::vector<std::string>{"False", "True"});
  return info;
}

bool TPropInfo::HasGetter() const {
  // Readable when any one getter is set, events counting through EventAssigned.
  return GetOrd || GetFloat || GetStr || GetObj || GetVar || EventAssigned;
}

bool TPropInfo::HasSetter() const {
  return SetOrd || SetFloat || SetStr || SetObj || SetVar || ClearEvent;
}

bool TPropInfo::IsStored(const TObject& Instance) const {
  // A StoredProc, when set, decides per instance; otherwise the fixed StoredConst answers.
  return StoredProc ? StoredProc(Instance) : StoredConst;
}

bool TPropInfo::IsCollection() const {
  // Needs ClassTypeOf set; the ancestor walk lets descendants of TCollection count too.
  return Kind == tkClass && ClassTypeOf && ClassType()->InheritsFrom(&TCollection::StaticClass());
}

bool TPropInfo::IsComponentRef() const {
  return Kind == tkClass && ClassTypeOf && ClassType()->InheritsFrom(&TComponent::StaticClass());
}

TClassInfo::TClassInfo(std::string AName, TClass AParent) : Name(std::move(AName)), Parent(AParent) {}

bool TClassInfo::InheritsFrom(TClass AClass) const {
  // Walks from this class up through Parent, so a class inherits from itself and a null AClass
  // never matches.
  for (TClass c = this; c; c = c->Parent)
    if (c == AClass) return true;
  return false;
}

void TClassInfo::Finish() {
  // Copies the parent's merged list, so the parent must be finished first; e.g. parent [Left, Top]
  // and own [Top, Color] give [Left, own Top, Color].
  Props = Parent ? Parent->Props : std::vector<const TPropInfo*>{};
  for (const TPropInfo& own : OwnProps) {
    auto same = std::find_if(Props.begin(), Props.end(),
                             [&](const TPropInfo* p) { return SameText(p->Name, own.Name); });
    if (same != Props.end())
      *same = &own;  // redeclared: keeps the ancestor's place
    else
      Props.push_back(&own);
  }
}

// Searches the merged Props, so inherited properties are found once Finish has run; nullptr when
// absent.
const TPropInfo* GetPropInfo(TClass AClass, std::string_view PropName) {
  for (const TPropInfo* p : AClass->Props)
    if (SameText(p->Name, PropName)) return p;
  return nullptr;
}

const TPropInfo* GetPropInfo(const TObject& Instance, std::string_view PropName) {
  return GetPropInfo(Instance.ClassType(), PropName);
}

const std::vector<const TPropInfo*>& GetPropList(TClass AClass) { return AClass->Props; }

bool IsPublishedProp(const TObject& Instance, std::string_view PropName) {
  return GetPropInfo(Instance, PropName) != nullptr;
}

bool IsStoredProp(const TObject& Instance, const TPropInfo& Prop) { return Prop.IsStored(Instance); }

int64_t GetOrdProp(const TObject& Instance, const TPropInfo& Prop) {
  CheckKind(Prop, static_cast<bool>(Prop.GetOrd));
  return Prop.GetOrd(Instance);
}

void SetOrdProp(TObject& Instance, const TPropInfo& Prop, int64_t Value) {
  CheckKind(Prop, static_cast<bool>(Prop.SetOrd));
  // Out-of-range ordinals would be undefined once cast to the property's type.
  if (Value < Prop.MinValue || Value > Prop.MaxValue) InvalidValue();
  Prop.SetOrd(Instance, Value);
}

double GetFloatProp(const TObject& Instance, const TPropInfo& Prop) {
  CheckKind(Prop, static_cast<bool>(Prop.GetFloat));
  return Prop.GetFloat(Instance);
}

void SetFloatProp(TObject& Instance, const TPropInfo& Prop, double Value) {
  CheckKind(Prop, static_cast<bool>(Prop.SetFloat));
  Prop.SetFloat(Instance, Value);
}

std::string GetStrProp(const TObject& Instance, const TPropInfo& Prop) {
  CheckKind(Prop, static_cast<bool>(Prop.GetStr));
  return Prop.GetStr(Instance);
}

void SetStrProp(TObject& Instance, const TPropInfo& Prop, const std::string& Value) {
  CheckKind(Prop, static_cast<bool>(Prop.SetStr));
  Prop.SetStr(Instance, Value);
}

TObject* GetObjectProp(const TObject& Instance, const TPropInfo& Prop) {
  CheckKind(Prop, static_cast<bool>(Prop.GetObj));
  return Prop.GetObj(Instance);
}

void SetObjectProp(TObject& Instance, const TPropInfo& Prop, TObject* Value) {
  CheckKind(Prop, static_cast<bool>(Prop.SetObj));
  Prop.SetObj(Instance, Value);
}

TVariant GetVariantProp(const TObject& Instance, const TPropInfo& Prop) {
  CheckKind(Prop, static_cast<bool>(Prop.GetVar));
  return Prop.GetVar(Instance);
}

void SetVariantProp(TObject& Instance, const TPropInfo& Prop, const TVariant& Value) {
  CheckKind(Prop, static_cast<bool>(Prop.SetVar));
  Prop.SetVar(Instance, Value);
}

std::string GetEnumProp(const TObject& Instance, const TPropInfo& Prop) {
  CheckKind(Prop, Prop.Kind == tkEnumeration);
  // An ordinal outside the enumeration comes back as an empty identifier through TEnumInfo::Name.
  return Prop.EnumType->Name(GetOrdProp(Instance, Prop));
}

void SetEnumProp(TObject& Instance, const TPropInfo& Prop, std::string_view Identifier) {
  CheckKind(Prop, Prop.Kind == tkEnumeration);
  // An unknown identifier raises "Invalid property value"; a known one must still pass
  // SetOrdProp's MinValue/MaxValue check.
  const int v = Prop.EnumType->ValueOf(Identifier);
  if (v < 0) InvalidValue();
  SetOrdProp(Instance, Prop, v);
}

int64_t GetOrdProp(const TObject& Instance, std::string_view PropName) {
  const TPropInfo* p = GetPropInfo(Instance, PropName);
  // The name-based overloads raise "Property <name> does not exist" instead of returning a null
  // info.
  if (!p) UnknownProperty(PropName);
  return GetOrdProp(Instance, *p);
}

void SetOrdProp(TObject& Instance, std::string_view PropName, int64_t Value) {
  const TPropInfo* p = GetPropInfo(Instance, PropName);
  if (!p) UnknownProperty(PropName);
  SetOrdProp(Instance, *p, Value);
}

std::string GetEnumName(const TEnumInfo& Info, int64_t Ordinal) { return Info.Name(Ordinal); }

int GetEnumValue(const TEnumInfo& Info, std::string_view Identifier) { return Info.ValueOf(Identifier); }
