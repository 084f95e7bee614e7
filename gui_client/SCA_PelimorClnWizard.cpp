// The wizard presets: what each searches for and its icon.
#include "SCA_PelimorCln.h"

namespace {

// One wizard entry. Both texts are string literals, so the pointers handed out by the getters stay
// valid for the whole run.
struct Preset {
    const char* description;
    const char* icon;
};

// The position is the preset number, from 0 to 22, so inserting or reordering entries changes what
// existing numbers mean; a new preset belongs at the end.
const Preset kPresets[] = {
    {"All Duplicate Files on the Computer", "dupset_16px.png"},
    {"Duplicate Images, Graphics and Picture Files", "image_16px.png"},
    {"Duplicate Music, Sound and Audio Files", "sound_16px.png"},
    {"Duplicate Documents, Presentations and Help Files", "file_pdf_16px.png"},
    {"Duplicate Archives, Backup and Disk Image Files", "gzip_file_16px.png"},
    {"Duplicate Files Created During This Week", "date_16px.png"},
    {"Duplicate Files Created During This Month", "date_16px.png"},
    {"Duplicate Files Created During This Year", "date_16px.png"},
    {"Duplicate Files Modified During This Week", "time_16px.png"},
    {"Duplicate Files Modified During This Month", "time_16px.png"},
    {"Duplicate Files Modified During This Year", "time_16px.png"},
    {"Duplicate Files Accessed More Than 1 Year Ago", "year_16px.png"},
    {"Duplicate Files Accessed More Than 3 Years Ago", "year_16px.png"},
    {"Duplicate Files Accessed More Than 5 Years Ago", "year_16px.png"},
    {"Duplicate Files With Long File Names", "top_files_16px.png"},
    {"Large Duplicate Files Created Long Time Ago", "select_16px.png"},
    {"Large Duplicate Files Modified Long Time Ago", "select_16px.png"},
    {"Large Duplicate Files Accessed Long Time Ago", "select_16px.png"},
    {"Duplicate Files Owned By a Specfic User", "user_16px.png"},
    {"Duplicate Files Owned By a Specfic Group", "user_16px.png"},
    {"Duplicate Files Created Today", "date_16px.png"},
    {"Duplicate Files Modified Today", "time_16px.png"},
    {"Duplicate Files Accessed Today", "year_16px.png"},
};

}  // namespace

// The bound comes from the table itself and follows its growth. Preset 5 gives the files created
// during this week, while 23 is past the end and gets the general text. The type is unsigned, so
// one comparison covers both ends.
const char* SCA_PelimorCln::GetWizardFilesDescription(SCA_ULONG preset)
{
    return preset < sizeof(kPresets) / sizeof(kPresets[0]) ? kPresets[preset].description
                                                            : "All Types of Duplicate Files";
}

// Returns the bare file name without a resource path, which the caller has to add. An unknown
// preset gets the same icon as preset 0, so the result is never null.
const char* SCA_PelimorCln::GetWizardIconName(SCA_ULONG preset)
{
    return preset < sizeof(kPresets) / sizeof(kPresets[0]) ? kPresets[preset].icon : "dupset_16px.png";
}

// The wizard's searches come with the command operations.
void SCA_PelimorCln::WizardActionTriggered(QAction*) { CheckConnected(1); }
