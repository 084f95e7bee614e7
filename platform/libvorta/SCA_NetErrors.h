// Error codes of the control connection (besides errno values) and their
// texts, which SCA_GetErrorDescr gives.
#pragma once

#include "SCA_Types.h"

constexpr SCA_ULONG SCA_NET_ERR_NOT_CONNECTED = 100201;
constexpr SCA_ULONG SCA_NET_ERR_TIMEOUT = 100202;
constexpr SCA_ULONG SCA_NET_ERR_CLOSED = 100203;
constexpr SCA_ULONG SCA_NET_ERR_PROTOCOL = 100204;
constexpr SCA_ULONG SCA_NET_ERR_TOO_LARGE = 100205;
constexpr SCA_ULONG SCA_NET_ERR_TLS = 100206;
constexpr SCA_ULONG SCA_NET_ERR_CERT_CHANGED = 100207;
constexpr SCA_ULONG SCA_NET_ERR_BUSY = 100208;
constexpr SCA_ULONG SCA_NET_ERR_PIN_FILE = 100209;
constexpr SCA_ULONG SCA_NET_ERR_REFUSED = 100210;
constexpr SCA_ULONG SCA_NET_ERR_TRANSFER = 100211;
constexpr SCA_ULONG SCA_NET_ERR_HOST = 100212;
constexpr SCA_ULONG SCA_NET_ERR_STALLED = 100213;
constexpr SCA_ULONG SCA_NET_ERR_STOPPED = 100214;
constexpr SCA_ULONG SCA_NET_ERR_IDENTITY = 100215;

// The text of a control-connection code, or nullptr for any other code.
const char* SCA_GetNetErrorText(SCA_ULONG error);
