// The numbered parameters of the public API.
#pragma once

#include "core/api/api_instance.h"

namespace kx {

ErrorCode SetParamList(ApiInstanceRecord& instance, std::span<const KX_PARAM> entries);
ErrorCode GetParamList(ApiInstanceRecord& instance, std::span<KX_PARAM> entries);

}  // namespace kx
