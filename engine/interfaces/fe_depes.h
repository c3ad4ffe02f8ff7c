// The table of the rewrite-rule engine, the shared object "FE_DEPES". Stages use it through
// RuleEngine (fe/core/depes_client/rule_engine.h); docs/grammars.md tells what rules can do.
//
// The engine holds parallel layers of UTF-8 text, in which character i of every layer belongs to
// the same unit of text, and one marker byte for each character. Layers count from 0.
#pragma once

#include "interfaces/component_interface.h"

namespace kx {

inline constexpr ModuleInfo kFeDepesModule{"FE_DEPES", "5.0", 151};

// Keeps the layers aligned: rules pass over it and insert it. A tilde of the text is therefore
// stored as an inverted exclamation mark.
inline constexpr char kLayerFiller = '~';
inline constexpr std::string_view kLayerTilde = "\u00a1";

// Longer layer texts and marker arrays are cut.
inline constexpr size_t kMaxLayerBytes = 10000;

// Which grammar has a module. The voice's takes precedence.
enum class ModuleSource : u8 { kNone = 0, kVoice = 1, kLanguage = 2 };

// Two byte counts that the engine merely keeps for the stages that change the text's length.
enum class InsertedBytes : u32 {
  kRunning = 0,   // growth of the text since the last sentence was written back
  kFinished = 1,  // growth of the sentences before that: the offset of later marker positions
};

struct IFeDepes : ObjectInterface {
  static constexpr std::string_view kType = "IFeDepes";
  static constexpr std::string_view kObjectName = "FE_DEPES";

  // Loads the named part of the grammar files, as ObjOpen does with "fe_depes", and unloads it.
  ErrorCode (*InitModule)(SafeHandle, std::string_view part, u16& layer_count) = nullptr;
  ErrorCode (*ExitModule)(SafeHandle) = nullptr;

  ModuleSource (*ExistModule)(SafeHandle, std::string_view module) = nullptr;
  // kBadData when no grammar has the module; the layers are then untouched. Any other failure
  // leaves them with length 0.
  ErrorCode (*ExecModule)(SafeHandle, std::string_view module) = nullptr;

  // At most one byte for each character of the layers; the remaining markers become 0.
  ErrorCode (*SetMarker)(SafeHandle, ByteSpan markers) = nullptr;
  ErrorCode (*GetMarker)(SafeHandle, ByteSpan& markers) = nullptr;

  ErrorCode (*SetcbInsMrk)(SafeHandle, u32 value, InsertedBytes which) = nullptr;
  ErrorCode (*GetcbInsMrk)(SafeHandle, u32& value, InsertedBytes which) = nullptr;

  // Setting layer 0 blanks the others and fixes the length; a longer text on another layer raises
  // it. Shorter layers are padded with blanks.
  ErrorCode (*SetLayerUtf8)(SafeHandle, u16 layer, std::string_view text) = nullptr;
  // Like the markers, the text lasts until the next call that sets a layer or runs a module, and
  // has no terminator.
  ErrorCode (*GetLayerUtf8)(SafeHandle, u16 layer, std::string_view& text) = nullptr;
  // As SetLayerUtf8, but a layer that the grammar lacks is no failure.
  ErrorCode (*SetLayerExUtf8)(SafeHandle, u16 layer, std::string_view text) = nullptr;
  ErrorCode (*GetNrLayers)(SafeHandle, u16& count) = nullptr;
};

}  // namespace kx
