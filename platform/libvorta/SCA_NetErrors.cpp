/*
 * Maps the numeric codes of the control connection to fixed English texts with one switch; the
 * texts are string literals, so a caller may keep the pointer for the life of the process and must
 * not free it.
 */
#include "SCA_NetErrors.h"

const char* SCA_GetNetErrorText(SCA_ULONG error)
{
    switch (error) {
    case SCA_NET_ERR_NOT_CONNECTED: return "Not connected to the server";
    case SCA_NET_ERR_TIMEOUT: return "The server did not answer in time";
    case SCA_NET_ERR_CLOSED: return "The connection was closed";
    case SCA_NET_ERR_PROTOCOL: return "Invalid data on the connection";
    case SCA_NET_ERR_TOO_LARGE: return "A message exceeds the size limit";
    case SCA_NET_ERR_TLS: return "The secure connection could not be set up";
    case SCA_NET_ERR_CERT_CHANGED: return "The server certificate has changed";
    case SCA_NET_ERR_BUSY: return "The server is busy: too many connections";
    case SCA_NET_ERR_PIN_FILE: return "The file of known server certificates is damaged";
    case SCA_NET_ERR_REFUSED: return "The server refused the file transfer";
    case SCA_NET_ERR_TRANSFER: return "The file transfer failed";
    case SCA_NET_ERR_HOST: return "The server host name cannot be resolved";
    case SCA_NET_ERR_STALLED: return "The transfer stalled";
    case SCA_NET_ERR_STOPPED: return "The server is stopping";
    case SCA_NET_ERR_IDENTITY: return "The server certificate or key cannot be used";
    // An errno value, 0 or a code outside the list ends here, and null tells the caller to look
    // for the text elsewhere.
    default: return nullptr;
    }
}
