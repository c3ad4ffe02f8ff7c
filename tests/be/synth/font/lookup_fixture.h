// Opens either lookup on a file in an install in memory.
#pragma once

#include <gmock/gmock.h>

#include "be/synth/decoders/decoders.h"
#include "be/synth/font/lookups.h"
#include "common/runtime/shared_object.h"
#include "tests/support/test_install.h"

namespace kx::test {

template <class I, GetInterfaceFunction kGetInterface>
class LookupFixture : public testing::Test {
 protected:
  LookupFixture() {
    install_.AddComponent("decoder/vssq5", tts_kx_qsmc_vssq5_GetInterface);
    install_.AddComponent("decoder/155mrf22", tts_kx_qsmc_155mrf22_GetInterface);
    install_.AddData("abc", "");
    const ObjectInterface* found = nullptr;
    EXPECT_OK(kGetInterface(1, found));
    table_ = InterfaceCast<I>(found);
  }

  ErrorCode Open(const datakit::Bytes& file) {
    lookup_ = {};
    install_.AddData("abc", file);
    return Open(lookup_, install_.rsrc(), nullptr);
  }

  ErrorCode Open(OwnedObject<I>& lookup, const ResourceBundle& rsrc, const ResourceBundle* owner) {
    return lookup.OpenWith(table_, &I::ObjOpen, rsrc.handle(), owner, "abc");
  }

  // Whatever byte of the file is damaged, opening and `use` do no harm, and nothing leaks.
  template <class Use>
  void DamageEveryByte(const datakit::Bytes& file, Use use) {
    for (size_t at = 0; at < file.size(); ++at) {
      for (const u8 flipped : {0x01, 0xf8}) {
        datakit::Bytes damaged = file;
        damaged[at] ^= flipped;
        if (Open(damaged).ok()) use();
      }
    }
  }

  TestInstall install_;
  const I* table_ = nullptr;
  OwnedObject<I> lookup_;
};

}  // namespace kx::test
