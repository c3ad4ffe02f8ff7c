// A stage's reference to the shared rewrite-rule engine. interfaces/fe_depes.h has the details of
// each operation.
//
//   KX_TRY(rules_.Open(rsrc()));
//   KX_TRY(rules_.SetLayers({words, tags}));
//   KX_TRY(rules_.ExecModule("normout"));
//   KX_TRY(rules_.GetLayer(0, result));
#pragma once

#include <initializer_list>

#include "common/runtime/shared_object.h"
#include "interfaces/fe_depes.h"

namespace kx {

class RuleEngine {
 public:
  ErrorCode Open(const ResourceBundle& rsrc) { return object_.Open(rsrc, IFeDepes::kObjectName); }
  void Close() { object_.Close(); }
  explicit operator bool() const { return bool(object_); }

  ModuleSource ExistModule(std::string_view module) const {
    return object_.Call(&IFeDepes::ExistModule, module);
  }
  bool HasModule(std::string_view module) const {
    return ExistModule(module) != ModuleSource::kNone;
  }
  ErrorCode ExecModule(std::string_view module) const {
    return object_.Call(&IFeDepes::ExecModule, module);
  }

  // Layer 0 comes first, since it blanks the others.
  ErrorCode SetLayer(u16 layer, std::string_view text) const {
    return object_.Call(&IFeDepes::SetLayerUtf8, layer, text);
  }
  // Does nothing when the grammar lacks the layer.
  ErrorCode SetOptionalLayer(u16 layer, std::string_view text) const {
    return object_.Call(&IFeDepes::SetLayerExUtf8, layer, text);
  }
  // Layers 0, 1, ... in turn.
  ErrorCode SetLayers(std::initializer_list<std::string_view> texts) const {
    u16 layer = 0;
    for (const std::string_view text : texts) KX_TRY(SetLayer(layer++, text));
    return kOk;
  }
  // The text is the engine's: copy it before the engine is used again.
  ErrorCode GetLayer(u16 layer, std::string_view& text) const {
    return object_.Call(&IFeDepes::GetLayerUtf8, layer, text);
  }
  ErrorCode GetLayerCount(u16& count) const { return object_.Call(&IFeDepes::GetNrLayers, count); }

  ErrorCode SetMarkers(ByteSpan markers) const {
    return object_.Call(&IFeDepes::SetMarker, markers);
  }
  ErrorCode GetMarkers(ByteSpan& markers) const {
    return object_.Call(&IFeDepes::GetMarker, markers);
  }

  // The counts wrap around, so a text that has shrunk gives a "negative" one.
  ErrorCode GetInsertedBytes(InsertedBytes which, u32& count) const {
    return object_.Call(&IFeDepes::GetcbInsMrk, count, which);
  }
  ErrorCode SetInsertedBytes(InsertedBytes which, u32 count) const {
    return object_.Call(&IFeDepes::SetcbInsMrk, count, which);
  }
  ErrorCode AddInsertedBytes(InsertedBytes which, i64 growth) const {
    u32 count = 0;
    KX_TRY(GetInsertedBytes(which, count));
    return SetInsertedBytes(which, count + u32(growth));
  }

 private:
  SharedObject<IFeDepes> object_;
};

}  // namespace kx
