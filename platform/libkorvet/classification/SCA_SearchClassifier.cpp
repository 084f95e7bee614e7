/*
 * Turns a classifier's numeric mode into display text by searching a fixed table of mode and text
 * pairs.
 */
#include "SCA_SearchClassifier.h"

namespace {

struct ModeText {
    SCA_ULONG mode;
    const char* text;
};

const ModeText kModes[] = {
    {100, "File Extension"},
    {102, "File Size"},
    {103, "User"},
    {104, "Creation Time"},
    {105, "Modification Time"},
    {106, "Last Access Time"},
    {107, "Creation Date"},
    {108, "Modification Date"},
    {109, "Last Access Date"},
    {110, "Creation Days"},
    {111, "Modification Days"},
    {112, "Last Access Days"},
    {115, "File Attribute"},
    {116, "Directory"},
    {117, "Creation Year"},
    {118, "Modification Year"},
    {119, "Last Access Year"},
    {121, "Creation Hour"},
    {122, "Modification Hour"},
    {123, "Last Access Hour"},
    {124, "User Group"},
    {125, "User Domain"},
    {126, "Group Domain"},
    {133, "Host"},
    {134, "Share"},
};

} // namespace

const char* SCA_SearchClassifier::GetClsModeDescription() const
{
    // The codes have gaps, so the table is searched by value and not indexed. Mode 102 gives "File
    // Size", while 113 or the initial mode 0 matches no row and gets the fallback.
    for (const ModeText& m : kModes)
        if (m.mode == m_clsMode)
            return m.text;
    return "Category";
}
