#pragma once
// Published-property reflection: what the component stream, Assign through the stream and the
// property editors need to know about a class without knowing the class.
//
// A class lists its published properties once, in the ZUNDRA_PUBLISH body of its source file
// (see Classes.h). The kind of each property follows from its getter's type:
//   bool -> enumeration (False, True)      char -> character
//   enum declared with ZUNDRA_ENUM -> enumeration, streamed by identifier (`ftLowPass`)
//   int, int16_t, uint8_t, ... -> integer  int64_t -> 64-bit integer
//   double -> float (float: a single float) std::string -> string
//   TVariant -> variant                    a TSet-like set of an enumeration -> set
//   pointer to a TCollection -> collection, to a TComponent -> component reference,
//   to another TPersistent -> object (its own properties stream under "Prop.Sub")
//   a public std::function member (an event) -> event
// Inherited properties come first, in declaration order; a descendant that declares a property of
// the same name (to give it another default) takes over the ancestor's place in that order.

#include "platform/vcl/SysUtils.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

class TObject;
class TPersistent;
class TComponent;
class TCollection;
class TCollectionItem;
struct TClassInfo;
using TClass = const TClassInfo*;

// Raised by the property access routines: unknown property, a value of the wrong kind or class.
class EPropertyError : public Exception {
public:
  using Exception::Exception;
};

enum TTypeKind { tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass,
                 tkMethod, tkVariant, tkInt64 };

// The identifiers of an enumeration in ordinal order; look-up by identifier ignores case.
class TEnumInfo {
public:
  // Identifiers separated by commas, as the preprocessor spells an enumerator list.
  TEnumInfo(std::string TypeName, std::string_view CommaList);
  TEnumInfo(std::string TypeName, std::vector<std::string> Identifiers);

  const std::string& TypeName() const { return FTypeName; }
  int Count() const { return static_cast<int>(FNames.size()); }
  // The identifier of an ordinal; empty for an ordinal out of range.
  std::string Name(int64_t Ordinal) const;
  // The ordinal of an identifier, -1 when the type has none of that name.
  int ValueOf(std::string_view Identifier) const;

private:
  std::string FTypeName;
  std::vector<std::string> FNames;
};

// The identifiers False and True of Boolean properties.
const TEnumInfo& BooleanTypeInfo();

// Declares an enumeration and the identifiers that the stream writes for it, e.g.
//   ZUNDRA_ENUM(TFilterType, ftLowPass, ftHighPass, ftBandPass, ftBandStop)
// Ordinals run from 0 without gaps, as in a Pascal enumeration; the enumerators take no values.
#define ZUNDRA_ENUM(Type, ...)                                                    \
  enum Type { __VA_ARGS__ };                                                      \
  inline const TEnumInfo& EnumTypeInfo(Type) {                                    \
    static const TEnumInfo info(#Type, #__VA_ARGS__);                             \
    return info;                                                                  \
  }
// The identifiers of an enumeration declared elsewhere (the same list, in the same order).
#define ZUNDRA_ENUM_INFO(Type, ...)                                               \
  inline const TEnumInfo& EnumTypeInfo(Type) {                                    \
    static const TEnumInfo info(#Type, #__VA_ARGS__);                             \
    return info;                                                                  \
  }

// A variant property's value: unassigned, Null, integer, float, Boolean or string.
struct TVarNull {
  friend bool operator==(TVarNull, TVarNull) { return true; }
};
using TVariant = std::variant<std::monostate, TVarNull, int64_t, double, bool, std::string>;

// One published property. Accessors that the property lacks stay empty; which ones it has
// follows from Kind: ordinal kinds (integer, character, enumeration, set, 64-bit integer) use
// GetOrd/SetOrd (a set as a bit mask of element ordinals), float GetFloat/SetFloat, string
// GetStr/SetStr, class GetObj/SetObj, variant GetVar/SetVar, event EventAssigned/ClearEvent.
struct TPropInfo {
  std::string Name;
  TTypeKind Kind = tkUnknown;
  const TEnumInfo* EnumType = nullptr;  // enumeration identifiers, or the element type of a set
  TClass (*ClassTypeOf)() = nullptr;    // declared class of an object property (looked up late:
                                        // a class may publish a property of its own type)
  int64_t MinValue = 0, MaxValue = 0;   // range of an ordinal property
  bool IsSingle = false;                // float property held as a single float
  bool HasDefault = false;              // declared default (ordinal kinds and variants)
  int64_t Default = 0;
  double FloatDefault = 0;              // declared default of a float property (0 when none)

  std::function<int64_t(const TObject&)> GetOrd;
  std::function<void(TObject&, int64_t)> SetOrd;
  std::function<double(const TObject&)> GetFloat;
  std::function<void(TObject&, double)> SetFloat;
  std::function<std::string(const TObject&)> GetStr;
  std::function<void(TObject&, const std::string&)> SetStr;
  std::function<TObject*(const TObject&)> GetObj;
  std::function<void(TObject&, TObject*)> SetObj;
  std::function<TVariant(const TObject&)> GetVar;
  std::function<void(TObject&, const TVariant&)> SetVar;
  std::function<bool(const TObject&)> EventAssigned;
  std::function<void(TObject&)> ClearEvent;

  std::function<bool(const TObject&)> StoredProc;  // empty: StoredConst decides
  bool StoredConst = true;
  // While it answers true, a stream read skips the property's value: the property keeps what it
  // holds (a template load keeps the connections it does not carry).
  std::function<bool(const TObject&)> KeptProc;
  // An integer that sizes storage whose bytes follow in the same stream: the bytes one unit of the
  // value stands for. A stream read refuses a value the rest of the stream cannot hold.
  std::function<int64_t(const TObject&)> StreamedBytesPer;

  TClass ClassType() const { return ClassTypeOf ? ClassTypeOf() : nullptr; }
  bool HasGetter() const;
  bool HasSetter() const;
  // The stored condition for this instance.
  bool IsStored(const TObject& Instance) const;
  // Whether a stream read leaves the property as it is for this instance (KeptProc).
  bool IsKept(const TObject& Instance) const { return KeptProc && KeptProc(Instance); }
  bool IsCollection() const;
  bool IsComponentRef() const;  // declared class is a component
};

// A class: its name, its parent, its published properties and how to create it by name.
struct TClassInfo {
  TClassInfo(std::string AName, TClass AParent);
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;
  TClassInfo(TClassInfo&&) = default;

  std::string Name;
  TClass Parent = nullptr;
  std::vector<TPropInfo> OwnProps;        // declared by this class, in order
  std::vector<const TPropInfo*> Props;    // all published, inherited first

  // Factories; the one that fits the class's constructor is set, the others stay empty.
  std::function<TComponent*(TComponent*)> NewComponent;
  std::function<TCollectionItem*(TCollection*)> NewItem;
  std::function<TObject*()> NewObject;

  bool InheritsFrom(TClass AClass) const;
  // Fills Props from the parent's list and OwnProps; called once when the class is built.
  void Finish();
};

// Property look-up and access by name or descriptor. Look-up ignores case. The routines taking a
// name raise EPropertyError "Property X does not exist" for an unknown name.
const TPropInfo* GetPropInfo(TClass AClass, std::string_view PropName);
const TPropInfo* GetPropInfo(const TObject& Instance, std::string_view PropName);
const std::vector<const TPropInfo*>& GetPropList(TClass AClass);
bool IsPublishedProp(const TObject& Instance, std::string_view PropName);
bool IsStoredProp(const TObject& Instance, const TPropInfo& Prop);

int64_t GetOrdProp(const TObject& Instance, const TPropInfo& Prop);
void SetOrdProp(TObject& Instance, const TPropInfo& Prop, int64_t Value);  // range-checked
double GetFloatProp(const TObject& Instance, const TPropInfo& Prop);
void SetFloatProp(TObject& Instance, const TPropInfo& Prop, double Value);
std::string GetStrProp(const TObject& Instance, const TPropInfo& Prop);
void SetStrProp(TObject& Instance, const TPropInfo& Prop, const std::string& Value);
TObject* GetObjectProp(const TObject& Instance, const TPropInfo& Prop);
// Raises EPropertyError "Invalid property value" when Value is not of the declared class.
void SetObjectProp(TObject& Instance, const TPropInfo& Prop, TObject* Value);
TVariant GetVariantProp(const TObject& Instance, const TPropInfo& Prop);
void SetVariantProp(TObject& Instance, const TPropInfo& Prop, const TVariant& Value);
// Enumeration values by identifier ("ftLowPass"); raise EPropertyError on an unknown identifier.
std::string GetEnumProp(const TObject& Instance, const TPropInfo& Prop);
void SetEnumProp(TObject& Instance, const TPropInfo& Prop, std::string_view Identifier);
// Ordinal, float, string and enumeration values by name, for quick use from code and tests.
int64_t GetOrdProp(const TObject& Instance, std::string_view PropName);
void SetOrdProp(TObject& Instance, std::string_view PropName, int64_t Value);
std::string GetEnumName(const TEnumInfo& Info, int64_t Ordinal);
int GetEnumValue(const TEnumInfo& Info, std::string_view Identifier);

bool SameText(std::string_view A, std::string_view B);

// Set types: TSet<E> (anything with Contains/Include over an enumeration) maps to a bit mask of
// element ordinals, which is how the reflection carries sets.
namespace zundra_detail {
template <class S>
struct SetTraits {
  static constexpr bool IsSet = false;
};
template <template <class> class S, class E>
  requires std::is_enum_v<E> && requires(S<E> s, const S<E> c, E e) {
    s.Include(e);
    { c.Contains(e) } -> std::convertible_to<bool>;
  }
struct SetTraits<S<E>> {
  static constexpr bool IsSet = true;
  using Element = E;
  static int64_t ToMask(const S<E>& s) {
    const int n = EnumTypeInfo(E{}).Count();
    int64_t mask = 0;
    for (int i = 0; i < n && i < 63; ++i)
      if (s.Contains(static_cast<E>(i))) mask |= int64_t{1} << i;
    return mask;
  }
  static S<E> FromMask(int64_t mask) {
    S<E> s;
    for (int i = 0; i < 63; ++i)
      if (mask & (int64_t{1} << i)) s.Include(static_cast<E>(i));
    return s;
  }
};

template <class R>
struct IsStdFunction : std::false_type {};
template <class F>
struct IsStdFunction<std::function<F>> : std::true_type {};
}  // namespace zundra_detail

// What a property declaration answers, so that modifiers can follow it:
//   P.Prop("Active", &TAnalysis::Active, &TAnalysis::SetActive).Default(true);
class TPropDecl {
public:
  explicit TPropDecl(TPropInfo& Info) : FInfo(Info) {}
  // The declared default of an ordinal, variant or float property (not written while equal to it).
  // A float property's default is what a new instance holds; without one it is 0.
  template <class V>
  TPropDecl& Default(V Value) {
    FInfo.HasDefault = true;
    if constexpr (std::is_floating_point_v<V>)
      FInfo.FloatDefault = static_cast<double>(Value);
    else if constexpr (zundra_detail::SetTraits<V>::IsSet)
      FInfo.Default = zundra_detail::SetTraits<V>::ToMask(Value);
    else
      FInfo.Default = static_cast<int64_t>(Value);
    return *this;
  }
  TPropDecl& Stored(bool Value) {
    FInfo.StoredConst = Value;
    return *this;
  }
  template <class C>
  TPropDecl& Stored(bool (C::*Pred)() const) {
    FInfo.StoredProc = [Pred](const TObject& o) { return (static_cast<const C&>(o).*Pred)(); };
    return *this;
  }
  // While Pred answers true, a stream read skips the value and the property keeps what it holds.
  template <class C>
  TPropDecl& KeptWhile(bool (C::*Pred)() const) {
    FInfo.KeptProc = [Pred](const TObject& o) { return (static_cast<const C&>(o).*Pred)(); };
    return *this;
  }
  // An integer property that sizes storage whose bytes follow it in the stream, BytesPer bytes for
  // each unit of the value: a read refuses, before the setter runs, a value the rest of the stream
  // cannot hold (EReadError "Invalid stream format").
  template <class C>
  TPropDecl& SizesStreamedData(int (C::*BytesPer)() const) {
    FInfo.StreamedBytesPer = [BytesPer](const TObject& o) { return int64_t{(static_cast<const C&>(o).*BytesPer)()}; };
    return *this;
  }
  TPropInfo& Info() { return FInfo; }

private:
  TPropInfo& FInfo;
};

// Builds the property list of class T inside its ZUNDRA_PUBLISH body. Getters are const member
// functions of T or of a base; setters take the value by value or by const reference.
template <class T>
class TPublisher {
public:
  explicit TPublisher(std::vector<TPropInfo>& Out) : FOut(Out) {}

  // A read-write property.
  template <class C, class R, class RS, class V>
  TPropDecl Prop(std::string Name, R (C::*Get)() const, RS (C::*Set)(V)) {
    TPropInfo& p = Add(std::move(Name));
    Bind<std::remove_cvref_t<R>>(
        p, [Get](const TObject& o) -> std::remove_cvref_t<R> { return (Cast(o).*Get)(); },
        [Set](TObject& o, std::remove_cvref_t<V> v) { (Cast(o).*Set)(std::move(v)); });
    return TPropDecl(p);
  }
  // Setter declared in another base than the getter.
  template <class C, class D, class R, class RS, class V>
    requires(!std::is_same_v<C, D>)
  TPropDecl Prop(std::string Name, R (C::*Get)() const, RS (D::*Set)(V)) {
    TPropInfo& p = Add(std::move(Name));
    Bind<std::remove_cvref_t<R>>(
        p, [Get](const TObject& o) -> std::remove_cvref_t<R> { return (Cast(o).*Get)(); },
        [Set](TObject& o, std::remove_cvref_t<V> v) { (Cast(o).*Set)(std::move(v)); });
    return TPropDecl(p);
  }
  // A property without a setter: not streamed, except an object property, whose object is read
  // into as it stands.
  template <class C, class R>
  TPropDecl Prop(std::string Name, R (C::*Get)() const) {
    TPropInfo& p = Add(std::move(Name));
    Bind<std::remove_cvref_t<R>>(
        p, [Get](const TObject& o) -> std::remove_cvref_t<R> { return (Cast(o).*Get)(); }, nullptr);
    return TPropDecl(p);
  }
  // A public field, typically an event (`TNotifyEvent OnFoo`).
  template <class C, class M>
  TPropDecl Prop(std::string Name, M C::*Field) {
    TPropInfo& p = Add(std::move(Name));
    Bind<M>(
        p, [Field](const TObject& o) -> M { return Cast(o).*Field; },
        [Field](TObject& o, M v) { Cast(o).*Field = std::move(v); });
    return TPropDecl(p);
  }

private:
  static const T& Cast(const TObject& o) { return static_cast<const T&>(o); }
  static T& Cast(TObject& o) { return static_cast<T&>(o); }

  TPropInfo& Add(std::string Name) {
    FOut.emplace_back();
    FOut.back().Name = std::move(Name);
    return FOut.back();
  }

  template <class R, class G, class S>
  static void Bind(TPropInfo& p, G get, S set) {
    constexpr bool hasSet = !std::is_same_v<S, std::nullptr_t>;
    if constexpr (std::is_same_v<R, bool> || std::is_same_v<R, char> || std::is_enum_v<R> ||
                  (std::is_integral_v<R> && sizeof(R) <= 4) || zundra_detail::SetTraits<R>::IsSet) {
      BindOrdinal<R>(p, get, set);
    } else if constexpr (std::is_same_v<R, int64_t>) {
      p.Kind = tkInt64;
      p.MinValue = std::numeric_limits<int64_t>::min();
      p.MaxValue = std::numeric_limits<int64_t>::max();
      p.GetOrd = [get](const TObject& o) { return static_cast<int64_t>(get(o)); };
      if constexpr (hasSet) p.SetOrd = [set](TObject& o, int64_t v) { set(o, v); };
    } else if constexpr (std::is_floating_point_v<R>) {
      p.Kind = tkFloat;
      p.IsSingle = std::is_same_v<R, float>;
      p.GetFloat = [get](const TObject& o) { return static_cast<double>(get(o)); };
      if constexpr (hasSet) p.SetFloat = [set](TObject& o, double v) { set(o, static_cast<R>(v)); };
    } else if constexpr (std::is_same_v<R, std::string>) {
      p.Kind = tkString;
      p.GetStr = get;
      if constexpr (hasSet) p.SetStr = [set](TObject& o, const std::string& v) { set(o, v); };
    } else if constexpr (std::is_same_v<R, TVariant>) {
      p.Kind = tkVariant;
      p.GetVar = get;
      if constexpr (hasSet) p.SetVar = [set](TObject& o, const TVariant& v) { set(o, v); };
    } else if constexpr (zundra_detail::IsStdFunction<R>::value) {
      p.Kind = tkMethod;
      p.EventAssigned = [get](const TObject& o) { return static_cast<bool>(get(o)); };
      if constexpr (hasSet) p.ClearEvent = [set](TObject& o) { set(o, R{}); };
    } else if constexpr (std::is_pointer_v<R> && std::is_class_v<std::remove_pointer_t<R>>) {
      using P = std::remove_cv_t<std::remove_pointer_t<R>>;
      p.Kind = tkClass;
      p.ClassTypeOf = []() -> TClass { return &P::StaticClass(); };
      p.GetObj = [get](const TObject& o) -> TObject* { return const_cast<P*>(get(o)); };
      if constexpr (hasSet)
        p.SetObj = [set](TObject& o, TObject* v) {
          P* typed = v ? dynamic_cast<P*>(v) : nullptr;
          if (v && !typed) throw EPropertyError("Invalid property value");
          set(o, typed);
        };
    } else {
      static_assert(sizeof(R) == 0, "this type cannot be a published property");
    }
  }

  template <class R, class G, class S>
  static void BindOrdinal(TPropInfo& p, G get, S set) {
    constexpr bool hasSet = !std::is_same_v<S, std::nullptr_t>;
    if constexpr (zundra_detail::SetTraits<R>::IsSet) {
      using Tr = zundra_detail::SetTraits<R>;
      p.Kind = tkSet;
      p.EnumType = &EnumTypeInfo(typename Tr::Element{});
      p.MinValue = 0;
      p.MaxValue = (p.EnumType->Count() >= 63) ? std::numeric_limits<int64_t>::max()
                                               : (int64_t{1} << p.EnumType->Count()) - 1;
      p.GetOrd = [get](const TObject& o) { return Tr::ToMask(get(o)); };
      if constexpr (hasSet) p.SetOrd = [set](TObject& o, int64_t v) { set(o, Tr::FromMask(v)); };
    } else {
      if constexpr (std::is_same_v<R, bool>) {
        p.Kind = tkEnumeration;
        p.EnumType = &BooleanTypeInfo();
        p.MinValue = 0;
        p.MaxValue = 1;
      } else if constexpr (std::is_same_v<R, char>) {
        p.Kind = tkChar;
        p.MinValue = 0;
        p.MaxValue = 255;
      } else if constexpr (std::is_enum_v<R>) {
        p.Kind = tkEnumeration;
        p.EnumType = &EnumTypeInfo(R{});
        p.MinValue = 0;
        p.MaxValue = p.EnumType->Count() - 1;
      } else {
        p.Kind = tkInteger;
        p.MinValue = std::numeric_limits<R>::min();
        p.MaxValue = std::numeric_limits<R>::max();
      }
      p.GetOrd = [get](const TObject& o) -> int64_t {
        if constexpr (std::is_same_v<R, char>)
          return static_cast<unsigned char>(get(o));
        else
          return static_cast<int64_t>(get(o));
      };
      if constexpr (hasSet) p.SetOrd = [set](TObject& o, int64_t v) { set(o, static_cast<R>(v)); };
    }
  }

  std::vector<TPropInfo>& FOut;
};
