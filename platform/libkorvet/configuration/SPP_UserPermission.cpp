/*
 * Turns a set of permission bits into one display name by scanning a table ordered from the lowest
 * bit up.
 */
#include "SPP_UserPermission.h"

const char* SPP_GetUserPermissionName(SCA_ULONG bits)
{
    static const struct {
        SCA_ULONG bit;
        const char* name;
    } names[] = {{1, "View Reports"},    {2, "Add Reports"},       {4, "Delete Reports"},  {8, "Process Reports"},
                 {16, "Configuration"},  {32, "Server Settings"},  {64, "Manage Users"},   {128, "Add Commands"},
                 {256, "Edit Commands"}, {512, "Delete Commands"}, {1024, "Run Commands"}, {2048, "Add Jobs"},
                 {4096, "Edit Jobs"},    {8192, "Delete Jobs"}};
    // The first match wins, so 6 (bits 2 and 4) gives "Add Reports".
    for (const auto& n : names)
        if (bits & n.bit)
            return n.name;
    return "Unknown";
}
