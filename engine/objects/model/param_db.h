// A small table of numbered 32-bit parameters with a stored form, in which block streams keep their
// own parameters. It has nothing to do with the engine's parameter container.
#pragma once

#include <optional>

#include "common/base/vector.h"
#include "objects/model/object.h"

namespace kx::ooc {

using ParameterCheck = bool (*)(u32 value);

constexpr bool tts_kx_ParameterCheck_Boolean(u32 value) { return value <= 1; }
constexpr bool tts_kx_ParameterCheck_NonNegative(u32 value) { return i32(value) >= 0; }
constexpr bool tts_kx_ParameterCheck_Positive(u32 value) { return i32(value) > 0; }
constexpr bool tts_kx_ParameterCheck_NonNegativeShort(u32 value) { return value == u16(value); }
constexpr bool tts_kx_ParameterCheck_PositiveShort(u32 value) {
  return value > 0 && value == u16(value);
}
constexpr bool tts_kx_ParameterCheck_NoCheck(u32) { return true; }

class IComputedParam {
 public:
  virtual Status Compute(u32 id, u32& value) = 0;

 protected:
  ~IComputedParam() = default;
};

// Of two parameters with one id the first counts. An absent id reads as 0 and ignores a change.
class ParamDB : public Extends<ParamDB> {
 public:
  struct Kind {
    ParameterCheck check = nullptr;  // none: the parameter is read-only
    u32* reference = nullptr;        // holds the current value, if given
    IComputedParam* computation = nullptr;
  };
  enum class Listing { kAll, kPublic, kComputable };

  explicit ParamDB(OOCAllocator allocator) : records_(allocator) {}

  // `value` becomes the current and the factory value.
  Status AddPublicParam(u32 id, u32 value, Kind kind) { return AddParam(id, value, kind, true); }
  Status AddPrivateParam(u32 id, u32 value, Kind kind) { return AddParam(id, value, kind, false); }
  void RemoveParam(u32 id);

  bool HasParam(u32 id) const { return Find(id) != nullptr; }
  u32 GetParam(u32 id) const;
  u32 GetFactoryParam(u32 id) const;
  // These do not ask the check.
  void SetParam(u32 id, u32 value);
  void SetFactoryParam(u32 id, u32 value);
  void ResetParamToFactorySetting(u32 id) { SetParam(id, GetFactoryParam(id)); }
  void ResetAllParamsToFactorySetting();
  // A read-only parameter accepts only its current value.
  bool IsParamValueValid(u32 id, u32 value) const;

  bool IsComputedParam(u32 id) const;
  Status UpdateComputedParam(u32 id);
  Status UpdateAllComputedParams();

  Status FetchParams(Listing listing, Vector<u32>& ids) const;

  // u16 N1, u16 N2, then N1 pairs {u32 id, u32 current value} and N2 pairs {id, factory value}.
  Status FetchBinaryBuffer(Vector<u8>& buffer) const;
  // The first skips unknown ids, the second adds them. Pairs before a refused one stay applied.
  Status LoadBinaryBuffer(ByteSpan buffer) { return LoadParams(buffer, false); }
  Status LoadAllParamsFromBinaryBuffer(ByteSpan buffer) { return LoadParams(buffer, true); }

 private:
  struct Record : Kind {
    u32 id;
    u32 factory_value;
    u32 own_value;
    bool is_public;

    u32 Get() const { return reference != nullptr ? *reference : own_value; }
    void Set(u32 value) { (reference != nullptr ? *reference : own_value) = value; }
    Status Update();
  };

  const Record* Find(u32 id) const;
  Record* Find(u32 id) { return const_cast<Record*>(std::as_const(*this).Find(id)); }
  Status AddParam(u32 id, u32 value, Kind kind, bool is_public);
  Status LoadParams(ByteSpan buffer, bool add_unknown);
  Status LoadPairs(ByteSpan pairs, bool are_factory_values, bool add_unknown);

  Vector<Record> records_;
};

}  // namespace kx::ooc
