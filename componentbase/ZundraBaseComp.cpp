/*
 * Implements the component base's streaming. A stream is a length-prefixed class-name header
 * followed by the component stream, which is written with the component's Name emptied and
 * restored on every path. Loads run through AllOrNothing, so a failed header check or read
 * restores the earlier state. The template forms wrap the plain operations in BlockAssign. Assign
 * copies between components of one class by saving the source and loading that stream over a
 * defaulted target. ResetPublishedDefaults walks the published properties, recursing into owned
 * persistent objects.
 */
#include "componentbase/ZundraBaseComp.h"

#include "core/ScalarMath.h"
#include "platform/vcl/ComponentStream.h"
#include "platform/vcl/FileReplacement.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace {

// Empties the component's Name for the length of a scope and puts it back on every path, so that
// the stream's root name is empty and no name is ever lost.
class TNameHider {
public:
  // The name is taken before it is emptied, so the destructor can restore it whatever happens in
  // between.
  explicit TNameHider(TComponent& Component) : FComponent(Component), FName(Component.Name()) {
    FComponent.SetName("");
  }
  TNameHider(const TNameHider&) = delete;
  TNameHider& operator=(const TNameHider&) = delete;
  ~TNameHider() {
    try {
      FComponent.SetName(FName);
    } catch (...) {  // the name was valid before; a failure here cannot happen short of memory
    }
  }

private:
  TComponent& FComponent;
  std::string FName;
};

template <class F>
void InTemplateMode(TZundraComponent& Component, F&& Action) {
  Component.SetBlockAssign(true);
  TScopeExit lower([&] { Component.SetBlockAssign(false); });
  Action();
}


}  // namespace

ZUNDRA_PUBLISH(TZundraComponent) {}

void WriteClassNameHeader(TStream& Stream, const std::string& Name) {
  // Example: "TAbc" gives the bytes 04 00 00 00 and then the four name bytes; an empty name writes
  // only the four length bytes.
  const auto n = static_cast<int32_t>(Name.size());
  uint8_t len[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                    static_cast<uint8_t>(n >> 24)};
  Stream.WriteBuffer(len, 4);
  if (n > 0) Stream.WriteBuffer(Name.data(), n);
}

std::string ReadClassNameHeader(TStream& Stream) {
  uint8_t len[4];
  Stream.ReadBuffer(len, 4);
  int32_t n = static_cast<int32_t>(static_cast<uint32_t>(len[0]) | static_cast<uint32_t>(len[1]) << 8 |
                                   static_cast<uint32_t>(len[2]) << 16 | static_cast<uint32_t>(len[3]) << 24);
  // A length above 254 reads only 254 bytes, and a negative one (top byte bit set) reads none.
  // Either way the stored name cannot match a class name, and LoadFromStream then raises its
  // mismatch.
  if (n > 254) n = 254;
  if (n < 0) n = 0;
  std::string name(static_cast<size_t>(n), '\0');
  if (n > 0) Stream.ReadBuffer(name.data(), n);
  return name;
}

void TZundraComponent::SaveToStream(TStream& Stream) {
  WriteClassNameHeader(Stream, ClassName());
  // The name stays empty while WriteComponent runs, so the stream's root name is empty.
  TNameHider hide(*this);
  WriteComponent(Stream, *this);
}

std::unique_ptr<TFileStream> OpenExistingForRead(const std::string& FileName) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing and its open
  // raises. Only a true not-found returns nullptr.
  if (std::filesystem::symlink_status(FileName, ec).type() == std::filesystem::file_type::not_found) return nullptr;
  return std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
}

void TZundraComponent::LoadFromStream(TStream& Stream) {
  AllOrNothing([&] {
    // The class check comes before any property is read, inside AllOrNothing, so a mismatch
    // changes nothing.
    const std::string stored = ReadClassNameHeader(Stream);
    if (stored != ClassName()) ERaise("Data format type missmatch: " + stored + " <> " + ClassName());
    TNameHider hide(*this);
    ReadComponent(Stream, this);
  });
}

void TZundraComponent::ResetToDefaults() { ResetPublishedDefaults(this); }

void TZundraComponent::RestoreFrom(TMemoryStream& Before) noexcept {
  try {
    // Rewound because saving the stream left its position at the end.
    Before.SetPosition(0);
    ResetToDefaults();
    LoadFromStream(Before);
  } catch (...) {  // the component's own stream reads back; nothing more can be done here
  }
}

void TZundraComponent::SaveToFile(const std::string& FileName) {
  ReplaceFile(FileName, [this](TStream& S) { SaveToStream(S); });
}

void LoadExistingFile(const std::string& FileName, const std::function<void(TStream&)>& Load) {
  const auto file = OpenExistingForRead(FileName);
  if (!file) return;
  try {
    // Stream errors are rethrown as EReadError and other exceptions as the platform's exception,
    // both with the file name prefixed.
    Load(*file);
  } catch (const EStreamError& e) {
    throw EReadError(FileName + ": " + e.Message());
  } catch (const Exception& e) {
    ERaise(FileName + ": " + e.Message());
  }
}

void TZundraComponent::LoadFromFile(const std::string& FileName) {
  LoadExistingFile(FileName, [this](TStream& Stream) { LoadFromStream(Stream); });
}

void TZundraComponent::LoadTemplateFromStream(TStream& Stream) {
  InTemplateMode(*this, [&] { LoadFromStream(Stream); });
}

void TZundraComponent::LoadTemplateFromFile(const std::string& FileName) {
  InTemplateMode(*this, [&] { LoadFromFile(FileName); });
}

void TZundraComponent::SaveTemplateToStream(TStream& Stream) {
  InTemplateMode(*this, [&] { SaveToStream(Stream); });
}

void TZundraComponent::SaveTemplateToFile(const std::string& FileName) {
  InTemplateMode(*this, [&] { SaveToFile(FileName); });
}

void TZundraComponent::AssignTemplate(TPersistent* Source) {
  auto* source = dynamic_cast<TZundraComponent*>(Source);
  if (!source) AssignError(Source);
  // Both components stay in template mode for the whole Assign, so the source's SaveToStream also
  // writes its settings only.
  InTemplateMode(*this, [&] { InTemplateMode(*source, [&] { Assign(source); }); });
}

void TZundraComponent::Assign(const TPersistent* Source) {
  if (!Source || Source->ClassName() != ClassName()) {
    inherited::Assign(Source);
    return;
  }
  // The source streams itself (and empties its name for that), which the platform allows on a
  // const source; the object itself is never const.
  auto* source = const_cast<TZundraComponent*>(static_cast<const TZundraComponent*>(Source));
  TMemoryStream stream;
  source->SaveToStream(stream);
  // Rewound after the source's write left the position at the end.
  stream.SetPosition(0);
  // ResetToDefaults, not the plain property reset: a class whose stored default no setter reaches
  // (a filter's Order 0) gets it back, so the copy holds exactly what the source stored.
  AllOrNothing([&] {
    ResetToDefaults();
    LoadFromStream(stream);
  });
}

void ResetPublishedDefaults(TPersistent* Instance) {
  if (!Instance) return;
  for (const TPropInfo* p : GetPropList(Instance->ClassType())) {
    // Properties that are not stored, or have no getter, are skipped. Read-only properties are
    // kept only for the class kind, whose object is reset in place.
    if (!p->IsStored(*Instance) || !p->HasGetter()) continue;
    if (!p->HasSetter() && p->Kind != tkClass) continue;
    switch (p->Kind) {
      case tkInteger:
      case tkChar:
      case tkEnumeration:
      case tkSet:
        // An ordinal property with no declared default keeps its value.
        if (p->HasDefault) p->SetOrd(*Instance, p->Default);
        break;
      case tkFloat:
        p->SetFloat(*Instance, p->FloatDefault);
        break;
      case tkInt64:
        p->SetOrd(*Instance, 0);
        break;
      case tkVariant:
        if (p->HasDefault) p->SetVar(*Instance, TVariant(p->Default));
        break;
      case tkClass: {
        auto* object = dynamic_cast<TPersistent*>(p->GetObj(*Instance));
        // The object == Instance test stops recursion into itself.
        if (!object || object == Instance) break;
        auto* component = dynamic_cast<TComponent*>(object);
        // Components that are not sub-components are skipped, so a reference to another component
        // never resets that component.
        if (!component || component->ComponentStyle().Contains(csSubComponent)) ResetPublishedDefaults(object);
        break;
      }
      default:
        break;
    }
  }
}
