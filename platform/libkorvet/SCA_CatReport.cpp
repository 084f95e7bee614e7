/*
 * Maps a numeric classification mode to a fixed English label with a single switch. Each result is
 * a string literal, so a caller may keep the pointer for the life of the program and must not free
 * it.
 */
#include "SCA_CatReport.h"

// A mode without a case of its own, such as 113 or 120, gets "Category", so the result is never
// null and can go straight into a format string.
const char* SPP_GetClsModeDescription(SCA_ULONG mode)
{
    switch (mode) {
    case 100: return "File Extension";
    case 101: return "File Type";
    case 102: return "File Size";
    case 103: return "User";
    case 104: return "Creation Time";
    case 105: return "Modification Time";
    case 106: return "Last Access Time";
    case 107: return "Creation Date";
    case 108: return "Modification Date";
    case 109: return "Last Access Date";
    case 110: return "Creation Days";
    case 111: return "Modification Days";
    case 112: return "Last Access Days";
    case 114: return "Change Type";
    case 115: return "File Attribute";
    case 116: return "Directory";
    case 117: return "Creation Year";
    case 118: return "Modification Year";
    case 119: return "Last Access Year";
    case 121: return "Creation Hour";
    case 122: return "Change Hour";
    case 123: return "Last Access Hour";
    case 124: return "User Group";
    case 125: return "User Domain";
    case 126: return "Group Domain";
    case 133: return "Host";
    case 134: return "Share";
    default: return "Category";
    }
}
