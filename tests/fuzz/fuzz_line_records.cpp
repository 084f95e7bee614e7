// The line-store forms of the records in a report file, each read on its
// own: the owner list, the path table and a duplicate set of each version.
#include "FuzzSupport.h"
#include "SCA_DupReport.h"
#include "SCA_DupSet.h"
#include "SCA_UserList.h"
#include "SPP_PathHash.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the record; the rest is its lines.
    SCA_StringStor store;
    if (!store.OpenMemory(reinterpret_cast<const char*>(data + 1), size - 1))
        return 0;
    static const char* const kVersions[] = {"1.0", "2.0", "3.0", "4.0"};
    switch (data[0] % 6) {
    case 0: {
        SCA_UserList users;
        if (users.Deserialize(&store)) {
            SCA_ConfigObj obj("UserList");
            users.Serialize(&obj);
        }
        break;
    }
    case 1: {
        SPP_PathHash paths;
        if (paths.Deserialize(&store)) {
            SCA_ConfigObj obj("PathHash");
            paths.Serialize(&obj);
        }
        break;
    }
    default: {
        SCA_DupReport report(nullptr, nullptr, nullptr);
        auto* set = new SCA_DupSet;
        if (set->Deserialize(&store, &report, kVersions[data[0] % 6 - 2]) && report.AppendSet(set)) {
            report.UpdateSelectedCounters();
            SCA_ConfigObj obj("Set");
            set->Serialize(&obj);
        } else {
            delete set;
        }
        break;
    }
    }
    return 0;
}
