/*
 * Keeps every design-time registration in one function-local static registry: the Register
 * functions add to it and the lookup functions scan it. Palette images are keyed by the ASCII
 * upper-case name, so lookups ignore case. A component editor is chosen by the shortest
 * inheritance distance. Property editors are scanned from the newest registration back, so the
 * last one that fits wins. The property editor base reads from the first selected object and
 * writes to all of them before telling the designer.
 */
#include "platform/ide/DesignIntf.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {

// One component-editor registration; a class has at most one, because registering again erases the
// old entry.
struct TComponentEditorEntry {
  TClass ComponentClass;
  TComponentEditorFactory Factory;
};

// One property-editor registration. A null ComponentClass or an empty PropertyName matches
// anything, and entries are never merged or removed.
struct TPropertyEditorEntry {
  TPropertyType Type;
  TClass ComponentClass;
  std::string PropertyName;
  TPropertyEditorFactory Factory;
};

struct TDesignRegistry {
  std::vector<TPackageInfo> Packages;
  std::vector<TPalettePage> Pages;
  std::map<std::string, TPaletteImage, std::less<>> Images;
  std::vector<TComponentEditorEntry> ComponentEditors;
  std::vector<TPropertyEditorEntry> PropertyEditors;
};

// Constructed on first use, so registrations made from other static initializers find it ready.
TDesignRegistry& Registry() {
  static TDesignRegistry registry;
  return registry;
}

// Passes each byte as unsigned char so that bytes above 127 never reach toupper as negative
// values; "tButton" becomes "TBUTTON".
std::string UpperCaseAscii(std::string_view S) {
  std::string u(S);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// How many steps up from AClass ToClass lies; -1 when AClass does not descend from it.
int AncestorDistance(TClass AClass, TClass ToClass) {
  // Walks the Parent chain counting steps. If C's parent is B and B's parent is A, then C to A
  // gives 2, and C to C gives 0.
  int d = 0;
  for (TClass c = AClass; c; c = c->Parent, ++d)
    if (c == ToClass) return d;
  return -1;
}

// The kinds must match exactly. For tkClass with a ClassType set, the property's declared class
// must inherit from it, and a property without a class never fits.
bool TypeFits(const TPropertyType& Type, const TPropInfo& Prop) {
  if (Type.Kind != Prop.Kind) return false;
  if (Type.Kind != tkClass || !Type.ClassType) return true;
  const TClass c = Prop.ClassType();
  return c && c->InheritsFrom(Type.ClassType);
}

// Fits when the type fits, the name is empty or equal ignoring case, and every selected object
// inherits from the entry's class, or the entry has none.
bool EntryFits(const TPropertyEditorEntry& E, const std::vector<TPersistent*>& Selection, const TPropInfo& Prop) {
  if (!TypeFits(E.Type, Prop)) return false;
  if (!E.PropertyName.empty() && !SameText(E.PropertyName, Prop.Name)) return false;
  return std::all_of(Selection.begin(), Selection.end(), [&](const TPersistent* P) {
    return !E.ComponentClass || P->InheritsFrom(E.ComponentClass);
  });
}

// Linear search of the class's published properties, ignoring case; the first match wins.
const TPropInfo* FindProp(TClass AClass, std::string_view Name) {
  for (const TPropInfo* p : GetPropList(AClass))
    if (SameText(p->Name, Name)) return p;
  return nullptr;
}

}  // namespace

// --- Palette -----------------------------------------------------------------------------------------

void RegisterComponents(const std::string& Page, std::initializer_list<TClass> Classes) {
  // Every class is checked before any is added, so a nil in the list leaves the page unchanged.
  for (TClass c : Classes) NilCheck(c, "AClass = nil");
  auto& pages = Registry().Pages;
  // Page names compare case-sensitively, unlike package names. A class added twice appears twice
  // on its page.
  auto it = std::find_if(pages.begin(), pages.end(), [&](const TPalettePage& P) { return P.Name == Page; });
  if (it == pages.end()) it = pages.insert(pages.end(), TPalettePage{Page, {}});
  it->Classes.insert(it->Classes.end(), Classes.begin(), Classes.end());
}

const std::vector<TPalettePage>& PalettePages() { return Registry().Pages; }

void RegisterPaletteImage(const std::string& Name, TPaletteImage Image) {
  // The sign check comes before the size_t casts, so negative sizes are refused. A 24 x 24 image
  // needs exactly 576 pixels.
  if (Image.Width < 0 || Image.Height < 0 ||
      Image.Pixels.size() != static_cast<size_t>(Image.Width) * static_cast<size_t>(Image.Height))
    ERaise("Image size does not match its pixels");
  // A later image under the same upper-case name replaces the earlier one.
  Registry().Images.insert_or_assign(UpperCaseAscii(Name), std::move(Image));
}

const TPaletteImage* PaletteImage(std::string_view ClassName) {
  const auto& images = Registry().Images;
  const auto it = images.find(UpperCaseAscii(ClassName));
  return it == images.end() ? nullptr : &it->second;
}

// --- Component editors -------------------------------------------------------------------------------

std::string TComponentEditor::GetVerb(int) const { return {}; }

void TComponentEditor::ExecuteVerb(int) {}

void TComponentEditor::Modified() const {
  if (FDesigner) FDesigner->Modified();
}

void RegisterComponentEditor(TClass ComponentClass, TComponentEditorFactory Factory) {
  NilCheck(ComponentClass, "ComponentClass = nil");
  auto& editors = Registry().ComponentEditors;
  // Erasing first keeps at most one entry per class; the new entry goes to the end.
  std::erase_if(editors, [&](const TComponentEditorEntry& E) { return E.ComponentClass == ComponentClass; });
  editors.push_back({ComponentClass, std::move(Factory)});
}

std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* Component, TDesigner* Designer) {
  if (!Component) return nullptr;
  // Keeps the entry with the smallest ancestor distance. Take editors for A and B, and a component
  // of class C whose parent is B: the distances are 2 and 1, so B's editor is used.
  const TComponentEditorEntry* best = nullptr;
  int bestDistance = -1;
  for (const auto& e : Registry().ComponentEditors) {
    const int d = AncestorDistance(Component->ClassType(), e.ComponentClass);
    if (d >= 0 && (!best || d < bestDistance)) {
      best = &e;
      bestDistance = d;
    }
  }
  return best ? best->Factory(Component, Designer) : nullptr;
}

// --- Property editors --------------------------------------------------------------------------------

TPropertyEditor::TPropertyEditor(TDesigner* ADesigner, std::vector<TPersistent*> ASelection, const TPropInfo* AProp)
    : FDesigner(ADesigner), FSelection(std::move(ASelection)), FProp(AProp) {
  // Each check raises before anything is used, so a built editor has a property and a non-empty
  // selection without nulls.
  NilCheck(AProp, "Prop = nil");
  if (FSelection.empty()) ERaise("Nothing selected");
  for (const TPersistent* p : FSelection) NilCheck(p, "Nothing selected");
}

TPersistent* TPropertyEditor::GetComponent(int Index) const {
  // With two objects selected, index 2 raises "List index out of bounds (2)".
  if (Index < 0 || Index >= PropCount()) ERaise("List index out of bounds (" + std::to_string(Index) + ")");
  return FSelection[static_cast<size_t>(Index)];
}

std::string TPropertyEditor::GetValue() const {
  // Only the first selected object is read; front() has an element because the constructor refuses
  // an empty selection.
  const TObject& first = *FSelection.front();
  switch (FProp->Kind) {
    case tkString: return GetStrProp(first, *FProp);
    case tkEnumeration: return GetEnumProp(first, *FProp);
    case tkInteger:
    case tkInt64: return std::to_string(GetOrdProp(first, *FProp));
    default: return {};
  }
}

void TPropertyEditor::SetValue(const std::string& Value) {
  // Writes in selection order. For any other kind the loop returns before Modified, so the
  // designer is not told. StrToInt runs inside the loop, so text it refuses raises at the first
  // object before anything is written.
  for (TPersistent* p : FSelection) switch (FProp->Kind) {
      case tkString: SetStrProp(*p, *FProp, Value); break;
      case tkEnumeration: SetEnumProp(*p, *FProp, Value); break;
      case tkInteger:
      case tkInt64: SetOrdProp(*p, *FProp, StrToInt(Value)); break;
      default: return;
    }
  Modified();
}

void TPropertyEditor::Modified() const {
  if (FDesigner) FDesigner->Modified();
}

std::string TClassProperty::GetValue() const {
  // Shows the property's declared class, not the class of the object it holds, in the form
  // "(TFont)".
  const TClass c = Prop().ClassType();
  return c ? "(" + c->Name + ")" : std::string();
}

// Reads the object from the first selected component only.
TObject* TClassProperty::SubObject() const { return GetObjectProp(*GetComponent(0), Prop()); }

void RegisterPropertyEditor(TPropertyType PropertyType, TClass ComponentClass, const std::string& PropertyName,
                            TPropertyEditorFactory Factory) {
  // No duplicate check: every registration is kept, and the lookup takes the newest one that fits.
  Registry().PropertyEditors.push_back({PropertyType, ComponentClass, PropertyName, std::move(Factory)});
}

std::unique_ptr<TPropertyEditor> GetPropertyEditor(TDesigner* Designer, const std::vector<TPersistent*>& Selection,
                                                   std::string_view PropertyName) {
  // A null anywhere in the selection gives nullptr rather than calling a factory whose editor
  // constructor would raise.
  if (Selection.empty() || std::find(Selection.begin(), Selection.end(), nullptr) != Selection.end()) return nullptr;
  // The property is found on the first object's class; EntryFits then checks the class filter
  // against every selected object.
  const TPropInfo* prop = FindProp(Selection.front()->ClassType(), PropertyName);
  if (!prop) return nullptr;
  const auto& editors = Registry().PropertyEditors;
  // Reverse scan, so the latest fitting registration wins over earlier, more general ones.
  for (auto it = editors.rbegin(); it != editors.rend(); ++it)
    if (EntryFits(*it, Selection, *prop)) return it->Factory(Designer, Selection, prop);
  return nullptr;
}

void RegisterPackage(const std::string& Name, const std::string& Description) {
  std::vector<TPackageInfo>& packages = Registry().Packages;
  // Names compare ignoring case; the first registration keeps its place and its spelling.
  const auto known = std::find_if(packages.begin(), packages.end(),
                                  [&](const TPackageInfo& P) { return SameText(P.Name, Name); });
  if (known != packages.end())
    known->Description = Description;
  else
    packages.push_back({Name, Description});
}

const std::vector<TPackageInfo>& Packages() { return Registry().Packages; }

// Assigns a fresh registry. The vectors returned by PalettePages and Packages become empty, and
// pointers from PaletteImage no longer refer to a stored image.
void ClearDesignRegistry() { Registry() = TDesignRegistry{}; }
