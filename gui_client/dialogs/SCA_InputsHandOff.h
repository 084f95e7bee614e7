// How the network and server windows hand the inputs a user chose to the
// main window's one-off search or add-command path: the window collects the
// inputs (saying itself why there are none), and the handler the main
// window set takes them.
#pragma once

#include "SCA_List.h"
#include "SCA_Types.h"

#include <functional>

using SCA_InputsHandler = std::function<void(SCA_List<SCA_ULONG>* inputs)>;

// Collects the inputs and hands them over when collecting succeeded and a
// handler is set. 1 when handed over.
inline int SCA_HandInputs(const std::function<int(SCA_List<SCA_ULONG>*)>& collect, const SCA_InputsHandler& handler)
{
    SCA_List<SCA_ULONG> inputs;
    if (!collect(&inputs) || !handler)
        return 0;
    handler(&inputs);
    return 1;
}
