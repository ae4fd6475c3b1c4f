#pragma once
// The design-time registry: what a package registers for the hosts that lay out components (a
// form designer, a scripting console, a test) and what those hosts ask of it. It holds
//   - the packages, each with its name and description (what a host lists for a loaded package);
//   - palette pages, each with its component classes in registration order;
//   - palette images, 24 x 24 pixels, found by the upper-case class name;
//   - component editors, found for a component by its nearest registered ancestor class, with
//     their context-menu verbs;
//   - property editors, found by the property's type, the component's class and the property name.
// The registry knows no window: the editors open theirs through the gui layer's seams.
//
// Choices:
// - A later registration of a component editor for the same class replaces the earlier one. Of
//   several property editors that fit, the one registered last is used.
// - Component and property editors tell the host's designer (TDesigner) when they changed the
//   form; a null designer is allowed (nobody listens).
// - File-name properties are plain string properties here: their editor is registered by
//   component class and property name.
// - ClearDesignRegistry forgets every registration, for a host that unloads its packages.

#include "platform/vcl/Classes.h"
#include "platform/vcl/Sets.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The host's side of the form under design: editors report their changes to it.
class TDesigner {
public:
  virtual ~TDesigner() = default;
  // The form was changed and must be stored again.
  virtual void Modified() = 0;
};

// --- Packages ---------------------------------------------------------------------------------------

// A design-time package as a host lists it.
struct TPackageInfo {
  std::string Name;
  std::string Description;
};

// Adds the package, or gives a package registered under the same name (ignoring case) the new
// description.
void RegisterPackage(const std::string& Name, const std::string& Description);
// The packages in the order of their first registration.
const std::vector<TPackageInfo>& Packages();

// --- Palette ----------------------------------------------------------------------------------------

struct TPalettePage {
  std::string Name;
  std::vector<TClass> Classes;  // in registration order
};

// Adds the classes to the named page, which is appended to the pages when new. Raises "AClass = nil".
void RegisterComponents(const std::string& Page, std::initializer_list<TClass> Classes);
// The pages in the order of their first registration.
const std::vector<TPalettePage>& PalettePages();

// A palette image: Width x Height pixels, 0xAARRGGBB, row by row from the top.
struct TPaletteImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t Pixel(int X, int Y) const { return Pixels.at(static_cast<size_t>(Y) * Width + X); }
};

// Stores the image under the upper-case form of Name (a class name); replaces an earlier one.
// Raises "Image size does not match its pixels" when Pixels is not Width x Height long.
void RegisterPaletteImage(const std::string& Name, TPaletteImage Image);
// The image of a class name, ignoring case; nullptr when there is none (the host shows its default).
const TPaletteImage* PaletteImage(std::string_view ClassName);

// --- Component editors ------------------------------------------------------------------------------

// The context-menu commands (verbs) and the double-click action of one component at design time.
// The base has no verbs and does nothing.
class TComponentEditor {
public:
  TComponentEditor(TComponent* AComponent, TDesigner* ADesigner) : FComponent(AComponent), FDesigner(ADesigner) {}
  virtual ~TComponentEditor() = default;
  TComponentEditor(const TComponentEditor&) = delete;
  TComponentEditor& operator=(const TComponentEditor&) = delete;

  TComponent* Component() const { return FComponent; }
  TDesigner* Designer() const { return FDesigner; }

  virtual int GetVerbCount() const { return 0; }
  // The caption of a verb; empty for an index without a verb. "-" is a separator line.
  virtual std::string GetVerb(int Index) const;
  virtual void ExecuteVerb(int Index);
  // A double click on the component.
  virtual void Edit() {}

protected:
  // Tells the designer, when there is one, that the form changed.
  void Modified() const;

private:
  TComponent* FComponent;
  TDesigner* FDesigner;
};

using TComponentEditorFactory = std::function<std::unique_ptr<TComponentEditor>(TComponent*, TDesigner*)>;

// Registers the editor for ComponentClass and its descendants. Raises "ComponentClass = nil".
void RegisterComponentEditor(TClass ComponentClass, TComponentEditorFactory Factory);
template <class C, class E>
void RegisterComponentEditor() {
  RegisterComponentEditor(&C::StaticClass(), [](TComponent* AComponent, TDesigner* ADesigner) {
    return std::unique_ptr<TComponentEditor>(std::make_unique<E>(AComponent, ADesigner));
  });
}
// The editor registered for the component's class or its nearest ancestor that has one; nullptr for
// a nil component or when no ancestor has an editor.
std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* Component, TDesigner* Designer);

// --- Property editors -------------------------------------------------------------------------------

enum TPropertyAttribute {
  paValueList,      // GetValues gives the values to choose from
  paSubProperties,  // the value is an object whose published properties are edited in place
  paDialog,         // Edit opens a dialog
  paReadOnly        // the value text cannot be typed
};
using TPropertyAttributes = TSet<TPropertyAttribute>;

// Edits one published property of the selected components (all of the class it was registered for).
// The base reads and writes string, integer and enumeration values as text.
class TPropertyEditor {
public:
  // Raises "Prop = nil" and "Nothing selected".
  TPropertyEditor(TDesigner* ADesigner, std::vector<TPersistent*> ASelection, const TPropInfo* AProp);
  virtual ~TPropertyEditor() = default;
  TPropertyEditor(const TPropertyEditor&) = delete;
  TPropertyEditor& operator=(const TPropertyEditor&) = delete;

  const TPropInfo& Prop() const { return *FProp; }
  int PropCount() const { return static_cast<int>(FSelection.size()); }
  // A selected object; raises "List index out of bounds (i)".
  TPersistent* GetComponent(int Index) const;
  TDesigner* Designer() const { return FDesigner; }

  virtual TPropertyAttributes GetAttributes() const { return {}; }
  // The value of the first selected object as text.
  virtual std::string GetValue() const;
  // Sets the value of every selected object, then tells the designer.
  virtual void SetValue(const std::string& Value);
  // The values to choose from (paValueList).
  virtual void GetValues(std::vector<std::string>& Values) const { (void)Values; }
  // The dialog of paDialog.
  virtual void Edit() {}

protected:
  void Modified() const;

private:
  TDesigner* FDesigner;
  std::vector<TPersistent*> FSelection;
  const TPropInfo* FProp;
};

// The editor of an object property: its value shows the class name in parentheses, and the host
// edits the object's own published properties in place (SubObject).
class TClassProperty : public TPropertyEditor {
public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() const override { return {paSubProperties, paReadOnly}; }
  std::string GetValue() const override;
  void SetValue(const std::string&) override {}
  // The object of the first selected component; nullptr when it has none.
  TObject* SubObject() const;
};

// The type a property editor applies to: a kind, and for tkClass the declared class (descendants
// included; nullptr: any class).
struct TPropertyType {
  TTypeKind Kind = tkUnknown;
  TClass ClassType = nullptr;
};

using TPropertyEditorFactory =
    std::function<std::unique_ptr<TPropertyEditor>(TDesigner*, std::vector<TPersistent*>, const TPropInfo*)>;

// Registers an editor for the properties of type PropertyType named PropertyName (ignoring case;
// empty: every name) of ComponentClass and its descendants (nullptr: every class).
void RegisterPropertyEditor(TPropertyType PropertyType, TClass ComponentClass, const std::string& PropertyName,
                            TPropertyEditorFactory Factory);
template <class E>
void RegisterPropertyEditor(TPropertyType PropertyType, TClass ComponentClass, const std::string& PropertyName) {
  RegisterPropertyEditor(PropertyType, ComponentClass, PropertyName,
                         [](TDesigner* D, std::vector<TPersistent*> S, const TPropInfo* P) {
                           return std::unique_ptr<TPropertyEditor>(std::make_unique<E>(D, std::move(S), P));
                         });
}
// The registered editor for the property PropertyName of the selection; nullptr when the first
// selected object publishes no such property, when nothing is selected or when no registration fits
// every selected object (the host uses its own default editor).
std::unique_ptr<TPropertyEditor> GetPropertyEditor(TDesigner* Designer, const std::vector<TPersistent*>& Selection,
                                                   std::string_view PropertyName);

// Forgets every package, palette page, image, component editor and property editor.
void ClearDesignRegistry();
