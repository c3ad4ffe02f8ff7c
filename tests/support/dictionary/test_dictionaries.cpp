/*
 * Puts a dictionary service on test data and registers it with one function replaced, so that a
 * chosen look-up can fail. Stages reach the replacement through the registered table; it finds its
 * TestDictionaries by service handle in a shared list and otherwise forwards to the real service.
 */
#include "tests/support/dictionary/test_dictionaries.h"

#include <vector>

#include "fe/dictionary/fe_dctlkp.h"
#include "fe/support/data_names.h"

namespace kx::test {

void InstallDictionary(TestInstall& install, const datakit::DictionaryWriter& language) {
  // The language must be set before DataNames reads the parameters, since it becomes part of the
  // file name.
  if (!install.params().Has(kLangCodeParameter)) {
    ASSERT_OK(install.params().ParamSetStr(kLangCodeParameter, "enu"));
  }
  const DataNames names(install.params());
  mrblstring name(install.rsrc().heap);
  ASSERT_OK(names.Build(name, {"dct/", names.language()}, {DataPrefix::kByConfiguration}));
  install.AddData(name, language.Finish());
  install.AddComponent("fe/fe_dctlkp", tts_kx_fe_dctlkp_GetInterface);
}

namespace {
// Those open now, to find a look-up's own by the service's handle.
std::vector<TestDictionaries*> open_dictionaries;
}  // namespace

TestDictionaries::TestDictionaries(TestInstall& install,
                                   const datakit::DictionaryWriter& language) {
  InstallDictionary(install, language);
  EXPECT_OK(install.broker().OpenComponent("fe/fe_dctlkp", install.rsrc(), object_));
  if (object_.table() != nullptr) table_ = *object_.table();
  table_.LookupUtf = FailingLookup;
  // The replacement is a static function without an object, so this entry must exist before
  // anything can look up through the registration.
  open_dictionaries.push_back(this);
  // The handle is the real service's own, so the functions left in the copied table work on it
  // directly.
  EXPECT_OK(
      registration_.Open(install.rsrc(), IFeDctLkp::kObjectName, {1, &table_, object_.handle()}));
  EXPECT_OK(view_.Open(install.rsrc()));
}

TestDictionaries::~TestDictionaries() { std::erase(open_dictionaries, this); }

void TestDictionaries::FailLookup(std::string dictionary, std::string key, ErrorCode code) {
  failing_dictionary_ = std::move(dictionary);
  failing_key_ = std::move(key);
  failure_ = code;
}

ErrorCode TestDictionaries::FailingLookup(SafeHandle service, std::string_view name,
                                          std::string_view key, DctLkpResult& result) {
  for (const TestDictionaries* dictionaries : open_dictionaries) {
    if (dictionaries->object_.handle() != service) continue;
    // With failure_ at its initial kOk nothing is intercepted. A later FailLookup replaces the
    // earlier one.
    if (dictionaries->failure_.failed() && name == dictionaries->failing_dictionary_ &&
        key == dictionaries->failing_key_)
      return dictionaries->failure_;
    // This goes through the service's original table; table_ would lead back here without end.
    return dictionaries->object_.table()->LookupUtf(service, name, key, result);
  }
  return kDctLkpModule.Error(Reason::kBadHandle);
}

}  // namespace kx::test
